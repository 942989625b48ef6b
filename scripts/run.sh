#!/bin/sh
# Installs what is missing, builds, and starts the tool on its embedded default: a demo
# SQLite database (generated on the first run) reached through the data link "Demo",
# which is the default data provider. The demo keeps its settings and data links in
# build/demo/, so the user's own settings are never read or changed.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
demo="$PWD/build/demo"
mkdir -p "$demo"
export XDG_CONFIG_HOME="$demo/config" XDG_CONFIG_DIRS="$demo/etc-xdg" XDG_DATA_HOME="$demo/data"
# The settings branch follows the start folder: the data link is stored as the default
# for the folder the tool then starts in.
cd "$demo"
../bin/qmtool demo-database "$demo/licenselogg.sqlite" --data-link Demo >/dev/null
exec ../bin/qmconcurrentusers
