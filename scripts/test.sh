#!/bin/sh
# Installs what is missing, builds, and runs the whole test suite. The test suite
# starts its own PostgreSQL server on loopback (a CTest fixture).
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
cd build
ctest --no-tests=error --output-on-failure -j2 --timeout 600
