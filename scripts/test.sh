#!/usr/bin/env bash
# Installs what is missing (the test libraries, servers and readers too),
# builds, and runs every test. The module folders must stay layers: an
# include against the order fails the run first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --test
BUILD_DIR=${QB_BUILD_DIR:-build}
# A build folder configured before GoogleTest was installed (by the example
# run) has no tests yet: configure it again, which finds it now.
if [ -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" >/dev/null
fi
bash scripts/build.sh
python3 scripts/check_layers.py
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" "$@"
