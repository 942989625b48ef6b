#!/bin/sh
# Takes the README's screenshots from the real windows: builds qmscreenshots and runs it in
# a private Xvfb display with a window manager (openbox), so windows have their title bars
# and are active as on a desktop; it writes docs/screenshots/*.png, the overview report's
# first page among them, and the last page of the large site's report. The demo database, settings and data links live in a temporary
# folder, so the user's own are never read or changed.
#   scripts/screenshots.sh            builds in build/
#   QM_BUILD_DIR=build-x scripts/screenshots.sh
set -eu
cd "$(dirname "$0")/.."
root="$PWD"
build="$root/${QM_BUILD_DIR:-build}"
cmake -S "$root" -B "$build" -G Ninja -DQM_WERROR=ON >/dev/null
cmake --build "$build" -j2 --target qmscreenshots
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT INT TERM
for folder in home config etc-xdg data tmp runtime; do
    mkdir -p "$work/$folder"
done
chmod 700 "$work/runtime"
# openbox in its Clearlooks theme without the resize handle along a window's bottom edge,
# which would run as a thin strip under every picture: a part of the window manager, not of
# the tool.
theme="$work/data/themes/Screenshots/openbox-3"
mkdir -p "$theme" "$work/config/openbox"
{ cat /usr/share/themes/Clearlooks/openbox-3/themerc; echo 'window.handle.width: 0'; } >"$theme/themerc"
sed 's|<name>Clearlooks</name>|<name>Screenshots</name>|' /etc/xdg/openbox/rc.xml >"$work/config/openbox/rc.xml"
# The settings branch follows the start folder, as in scripts/run.sh.
cd "$work"
env HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CONFIG_DIRS="$work/etc-xdg" \
    XDG_DATA_HOME="$work/data" TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/runtime" \
    LANG=sv_SE.UTF-8 LC_ALL=sv_SE.UTF-8 QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1280x800x24" sh -c '
        openbox >/dev/null 2>&1 &
        wm=$!
        sleep 1
        "$1" "$2"
        status=$?
        kill "$wm"
        exit "$status"' screenshots "$build/bin/qmscreenshots" "$root/docs/screenshots"
# The report's first page as a reader of the PDF sees it.
pdftoppm -png -r 72 -f 1 -l 1 -singlefile "$work/licensoversikt.pdf" "$root/docs/screenshots/overview-report"
echo "$root/docs/screenshots/overview-report.png"
# The last page of the large site's report, where its page numbers end.
pages="$(pdfinfo "$work/licensoversikt-40.pdf" | sed -n 's/^Pages: *//p')"
pdftoppm -png -r 72 -f "$pages" -l "$pages" -singlefile "$work/licensoversikt-40.pdf" \
    "$root/docs/screenshots/overview-report-last-page"
echo "$root/docs/screenshots/overview-report-last-page.png"
