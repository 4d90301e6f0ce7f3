#!/usr/bin/env bash
# Installs what is missing, builds, and runs Quillbarrow from the command line.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
BUILD_DIR=${QB_BUILD_DIR:-build}
"$BUILD_DIR/quillbarrow" --version
