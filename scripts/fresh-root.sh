#!/bin/sh
# Proves that a new machine can follow the README: builds a fresh Debian 12 minbase root
# with debootstrap, copies this working tree into it (committed, changed and new files, no
# build folders), and runs the README's test command there, as root. Run it before a
# change that adds a dependency; CI runs it first. Needs root and Debian's mirror.
#   scripts/fresh-root.sh [COMMAND]     default: scripts/test.sh
# Between runs it keeps, under $QM_FRESH_ROOT_CACHE (default .cache/fresh-root), the
# pristine root as a tarball and the downloaded .deb files; the compiler cache is
# $CCACHE_DIR (default .cache/ccache), shared with builds outside the root. None of them
# changes what the root starts with: apt still decides what to install.
set -eu
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || exec sudo -E "$0" "$@"
command -v debootstrap >/dev/null || scripts/install-deps.sh

suite=bookworm
mirror=${QM_DEBIAN_MIRROR:-http://deb.debian.org/debian}
cache=$(mkdir -p "${QM_FRESH_ROOT_CACHE:-.cache/fresh-root}" && cd "${QM_FRESH_ROOT_CACHE:-.cache/fresh-root}" && pwd)
ccache_dir=$(mkdir -p "${CCACHE_DIR:-.cache/ccache}" && cd "${CCACHE_DIR:-.cache/ccache}" && pwd)
pristine="$cache/$suite-minbase.tar"
debs="$cache/debs"
mkdir -p "$debs/partial"
work=$(mktemp -d /var/tmp/qm-fresh-root.XXXXXX)
root="$work/root"
# The root's mounts live in a mount namespace of their own (below), so they vanish with
# it; removing the folder then never reaches into the machine's /dev or /proc.
trap 'rm -rf --one-file-system "$work"' EXIT INT TERM
step() { echo "fresh-root: $1 ($(date +%T))"; }

if [ ! -f "$pristine" ]; then
    step "debootstrap --variant=minbase $suite"
    debootstrap --variant=minbase "$suite" "$work/bootstrap" "$mirror" >"$work/debootstrap.log" 2>&1 ||
        { tail -30 "$work/debootstrap.log"; exit 1; }
    tar -C "$work/bootstrap" -cf "$pristine.part" . && mv "$pristine.part" "$pristine"
    rm -rf --one-file-system "$work/bootstrap"
fi
step "unpacking the pristine root"
mkdir "$root"
tar -C "$root" -xf "$pristine"
cp /etc/resolv.conf "$root/etc/resolv.conf"

# The tree as the developer has it: tracked and new files that git does not ignore.
step "copying the tree"
mkdir -p "$root/src"
git ls-files -z --cached --others --exclude-standard |
    xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
    tar --null -T - -cf - | tar -C "$root/src" -xf -

command=${1:-scripts/test.sh}
step "running $command in the fresh root"
start=$(date +%s)
# shellcheck disable=SC2016
unshare --mount --propagation private sh -eu -c '
    root=$1 debs=$2 ccache_dir=$3 command=$4
    mount -t proc proc "$root/proc"
    mount --rbind /sys "$root/sys"
    mount --rbind /dev "$root/dev"
    mkdir -p "$root/ccache"
    mount --bind "$debs" "$root/var/cache/apt/archives"
    mount --bind "$ccache_dir" "$root/ccache"
    # Objects built outside the root are reused when their sources and compiler match:
    # paths below the tree are hashed relative to it, the compiler by its contents.
    exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
        TERM=dumb CI=true LANG=C.UTF-8 CCACHE_DIR=/ccache CCACHE_BASEDIR=/src \
        CCACHE_NOHASHDIR=1 CCACHE_COMPILERCHECK=content \
        sh -c "cd /src && $command"
' sh "$root" "$debs" "$ccache_dir" "$command"
step "passed in $(($(date +%s) - start)) s"
