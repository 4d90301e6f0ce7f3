#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. The module folders
# must stay layers: an include against the order fails the run first.
# Then the checked build (scripts/sanitize.sh): every test again under
# AddressSanitizer and UndefinedBehaviorSanitizer, and every fuzz target for a
# bounded time. QB_CHECKED=0 leaves the checked build out (a quick local run).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
python3 scripts/check_layers.py
BUILD_DIR=${QB_BUILD_DIR:-build}
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" "$@"
if [ "${QB_CHECKED:-1}" != 0 ]; then
  bash scripts/sanitize.sh "$@"
fi
