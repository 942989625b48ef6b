#!/bin/sh
# Builds the Debian package from a build folder and checks it as a clean system would see
# it: the package is unpacked with dpkg-deb into a fresh folder (nothing is installed),
# its files and declared dependencies are checked, and the unpacked programs are run.
#   scripts/check-package.sh [BUILD_FOLDER]      default: build
set -eu
cd "$(dirname "$0")/.."
build="$(cd "${1:-build}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT INT TERM
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

cmake --build "$build" -j2
(cd "$build" && cpack -G DEB -B "$work/cpack" >/dev/null)
deb="$(ls "$work"/cpack/qmconcurrentusers_*.deb)"
echo "Package: $(basename "$deb")"

root="$work/root"
dpkg-deb -x "$deb" "$root"
for file in usr/bin/qmconcurrentusers usr/bin/qmdatalink usr/bin/qmtool \
    usr/share/applications/qmconcurrentusers.desktop usr/share/applications/qmdatalink.desktop \
    usr/share/mime/packages/qmconcurrentusers.xml \
    usr/share/icons/hicolor/scalable/apps/qmconcurrentusers.svg \
    usr/lib/systemd/user/qmconcurrentusers-report.service usr/lib/systemd/user/qmconcurrentusers-report.timer; do
    [ -e "$root/$file" ] || fail "$file is missing"
done

# What Qt loads at run time is invisible to dpkg-shlibdeps and must be declared; the
# libraries the programs link come from dpkg-shlibdeps.
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for package in libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-odbc unixodbc xdg-utils shared-mime-info \
    libqt6widgets6 libqt6charts6 libqt6network6 libqt6sql6 zlib1g; do
    echo "$depends" | grep -Eq "(^|, )$package( |,|$)" || fail "Depends lacks $package"
done
dpkg-deb -f "$deb" Recommends | grep -Eq '(^|, )msmtp-mta( |,|$)' || fail "Recommends lacks msmtp-mta"
# apt accepts the package and finds every dependency installed or installable.
apt-get install --simulate -q "$deb" >/dev/null || fail "apt would not install the package"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$root"/usr/share/applications/*.desktop || fail "desktop entries are not valid"
fi

# A private home, settings and temporary folder for the programs, and only the package's
# own share folder for the desktop's file associations.
for folder in home config etc-xdg data tmp runtime; do
    mkdir -p "$work/$folder"
done
chmod 700 "$work/runtime"
run() {
    env HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CONFIG_DIRS="$work/etc-xdg" \
        XDG_DATA_HOME="$work/data" XDG_DATA_DIRS="$root/usr/share" TMPDIR="$work/tmp" \
        XDG_RUNTIME_DIR="$work/runtime" LANG=sv_SE.UTF-8 LC_ALL=sv_SE.UTF-8 QT_QPA_PLATFORM=offscreen "$@"
}

run QM_EXIT_WHEN_SHOWN=1 timeout 60 "$root/usr/bin/qmconcurrentusers" ||
    fail "the unpacked tool did not start and show its window"
run "$root/usr/bin/qmtool" --help >/dev/null || fail "qmtool --help failed"
run "$root/usr/bin/qmdatalink" --help >/dev/null || fail "qmdatalink --help failed"

update-mime-database "$root/usr/share/mime" >/dev/null 2>&1
grep -q '^application/x-udl-data-link:\*\.udl$' "$root/usr/share/mime/globs" || fail "*.udl has no MIME type"
grep -q '^application/x-quellmar-statistics:\*\.qmz$' "$root/usr/share/mime/globs" || fail "*.qmz has no MIME type"
# The user units as systemd reads them. verify needs ExecStart's program on disk, so a
# copy of the service names the unpacked qmtool; any remark fails, since verify passes
# an unknown key with only a warning. No running systemd is needed.
units="$work/units"
mkdir -p "$units"
cp "$root/usr/lib/systemd/user/qmconcurrentusers-report.timer" "$units/"
sed "s|^ExecStart=qmtool |ExecStart=$root/usr/bin/qmtool |" \
    "$root/usr/lib/systemd/user/qmconcurrentusers-report.service" >"$units/qmconcurrentusers-report.service"
remarks="$(run systemd-analyze verify --user "$units/qmconcurrentusers-report.timer" \
    "$units/qmconcurrentusers-report.service" 2>&1)" || fail "systemd-analyze verify refuses the units"
[ -z "$remarks" ] || fail "systemd-analyze verify: $remarks"
# A oneshot service without a start limit waits for a hung run for ever.
grep -q '^TimeoutStartSec=' "$units/qmconcurrentusers-report.service" ||
    fail "the report service has no TimeoutStartSec: a hung run would block every later one"
# The service's command is one qmtool accepts: with a configuration naming a data link
# that is not there it fails for that reason (1), not for its options (2).
mkdir -p "$work/config/Quellmar"
echo "udl = $work/none.udl" >"$work/config/Quellmar/report.conf"
# shellcheck disable=SC2046 # the command's words, as systemd splits them (no quotes in it)
set -- $(sed -n "s|^ExecStart=||p" "$units/qmconcurrentusers-report.service" |
    sed "s|%E|$work/config|g")
status=0
report="$(run "$@" 2>&1)" || status=$?
[ "$status" -eq 1 ] && echo "$report" | grep -q 'Datalänken finns inte' ||
    fail "the report service's command does not run as configured: $report"

udl_default="$(run xdg-mime query default application/x-udl-data-link)"
[ "$udl_default" = qmdatalink.desktop ] || fail ".udl files open in '$udl_default', not qmdatalink.desktop"
qmz_default="$(run xdg-mime query default application/x-quellmar-statistics)"
[ "$qmz_default" = qmconcurrentusers.desktop ] || fail ".qmz files open in '$qmz_default', not qmconcurrentusers.desktop"
grep -q '^Exec=qmconcurrentusers %f$' "$root/usr/share/applications/qmconcurrentusers.desktop" ||
    fail "the desktop entry does not hand a .qmz file to the tool"

if [ "$failures" -ne 0 ]; then
    echo "check-package: $failures failure(s)" >&2
    exit 1
fi
echo "check-package: the package is sound"
