#!/bin/sh
# Installs the Debian 12 packages that building, running, testing, the sanitizer run, the
# package check and the fresh-root check need, and only
# those that are missing. Uses sudo when not run as root.
set -eu
packages="
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev libqt6opengl6-dev qt6-charts-dev qt6-translations-l10n qt6-l10n-tools
  libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-odbc
  zlib1g-dev libsqlite3-dev
  unixodbc unixodbc-dev tdsodbc odbc-postgresql postgresql libpq-dev
  xdg-utils xvfb xauth imagemagick openbox locales systemd poppler-utils
  googletest libgtest-dev libbenchmark-dev
  binutils-mingw-w64-x86-64 clang libclang-rt-14-dev libfuzzer-14-dev
  dpkg-dev file debootstrap
"
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ -n "$missing" ]; then
    echo "Installing:$missing"
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    # shellcheck disable=SC2086
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
fi
# The tests run under Swedish, English and German regional settings, and write data files
# under those of the other languages the tool's users and vendors meet.
need_locales=""
for l in sv_SE en_US de_DE nb_NO da_DK fi_FI en_GB fr_FR nl_NL; do
    locale -a 2>/dev/null | grep -qi "^$l\.utf-\?8$" || need_locales="$need_locales $l"
done
if [ -n "$need_locales" ]; then
    for l in $need_locales; do
        $sudo sed -i "s/^# *\($l\.UTF-8 UTF-8\)/\1/" /etc/locale.gen
    done
    $sudo locale-gen
fi
