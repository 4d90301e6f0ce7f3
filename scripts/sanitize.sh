#!/usr/bin/env bash
# The checked build: the program and every test built with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer (cmake/Sanitize.cmake) in a
# folder of its own (build-asan; QB_SANITIZE_BUILD_DIR chooses another), the
# whole test suite run there, then every fuzz target for a bounded time
# (scripts/fuzz.sh).
#   bash scripts/sanitize.sh [ARGS]        build, test, fuzz; ARGS go to ctest
#   bash scripts/sanitize.sh build         build only
#   bash scripts/sanitize.sh test [ARGS]   test and fuzz what was built
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${QB_SANITIZE_BUILD_DIR:-build-asan}
MAIN_BUILD_DIR=${QB_BUILD_DIR:-build}
phase=all
case "${1:-}" in
  build|test) phase=$1; shift ;;
esac

if [ "$phase" != test ]; then
  bash scripts/deps.sh --test --checked
  if [ ! -f "$BUILD_DIR/build.ninja" ]; then
    # The SQLite engine's package, when the main build fetched and checked it
    # already, is not fetched again (its checksum is checked again all the same).
    tarball=$(ls "$MAIN_BUILD_DIR"/_deps/sqlite3mc/*.tgz 2>/dev/null | head -n 1 || true)
    if [ -n "$tarball" ]; then
      mkdir -p "$BUILD_DIR/_deps/sqlite3mc"
      cp "$tarball" "$BUILD_DIR/_deps/sqlite3mc/"
    fi
    # The engine itself, uninstrumented, is the main build's library of it.
    prebuilt=""
    if [ -f "$MAIN_BUILD_DIR/libsqlite3mc.a" ]; then prebuilt="$(cd "$MAIN_BUILD_DIR" && pwd)/libsqlite3mc.a"; fi
    CC=clang-14 CXX=clang++-14 cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DQB_SANITIZE=ON -DQB_FUZZ=ON -DQB_SQLITE3MC_PREBUILT="$prebuilt"
  fi
  cmake --build "$BUILD_DIR"
fi

if [ "$phase" != build ]; then
  source scripts/sanitize-env.sh
  export QT_QPA_PLATFORM=offscreen
  ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" "$@"
  QB_FUZZ_BUILD_DIR="$BUILD_DIR" bash scripts/fuzz.sh
fi
