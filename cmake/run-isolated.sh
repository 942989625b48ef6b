#!/bin/sh
# Runs one test in a fresh private home: every XDG folder, HOME and TMPDIR point into a
# temporary folder that is removed afterwards. The machine-wide hive lives there too.
set -u
root=$(mktemp -d "${TMPDIR:-/tmp}/qmtest.XXXXXX") || exit 1
chmod 700 "$root"
mkdir -p "$root/home" "$root/config" "$root/etc-xdg" "$root/data" "$root/cache" "$root/runtime" "$root/tmp"
chmod 700 "$root/runtime" "$root/tmp"
cd "$root/home" || exit 1
HOME="$root/home" XDG_CONFIG_HOME="$root/config" XDG_CONFIG_DIRS="$root/etc-xdg" \
XDG_DATA_HOME="$root/data" XDG_CACHE_HOME="$root/cache" XDG_RUNTIME_DIR="$root/runtime" \
TMPDIR="$root/tmp" QM_TEST_ROOT="$root" "$@"
status=$?
rm -rf "$root"
exit $status
