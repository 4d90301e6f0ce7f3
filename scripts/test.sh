#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. The module folders
# must stay layers: an include against the order fails the run first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
python3 scripts/check_layers.py
BUILD_DIR=${QB_BUILD_DIR:-build}
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" "$@"
