#!/bin/sh
# Regenerates the version blocks that an independent resource compiler writes from the
# .rc files here (binutils-mingw-w64-x86-64), and one Windows program carrying a block.
set -e
cd "$(dirname "$0")"
for rc in *.rc; do
    x86_64-w64-mingw32-windres --preprocessor=cpp -i "$rc" -O res -o "${rc%.rc}.res"
done
x86_64-w64-mingw32-windres --preprocessor=cpp -i all-strings.rc -O coff -o all-strings.o
x86_64-w64-mingw32-ld -e 0 --subsystem windows all-strings.o -o all-strings.exe
rm all-strings.o
