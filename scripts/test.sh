#!/usr/bin/env bash
# Installs what is missing (the test libraries, servers and readers too),
# builds, and runs every test. The module folders must stay layers: an
# include against the order fails the run first.
# Then the checked build (scripts/sanitize.sh): every test again under
# AddressSanitizer and UndefinedBehaviorSanitizer, and every fuzz target for a
# bounded time. It is compiled while the main suite runs (which leaves the
# processors mostly idle), at a lower priority. QB_CHECKED=0 leaves it out (a
# quick local run).
set -euo pipefail
cd "$(dirname "$0")/.."
checked=${QB_CHECKED:-1}
if [ "$checked" != 0 ]; then
  bash scripts/deps.sh --test --checked
else
  bash scripts/deps.sh --test
fi
BUILD_DIR=${QB_BUILD_DIR:-build}
# A build folder configured before GoogleTest was installed (by the example
# run) has no tests yet: configure it again, which finds it now.
if [ -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" >/dev/null
fi
bash scripts/build.sh
python3 scripts/check_layers.py
export QT_QPA_PLATFORM=offscreen

checked_log=""
checked_pid=""
if [ "$checked" != 0 ]; then
  mkdir -p "$BUILD_DIR"
  checked_log="$BUILD_DIR/checked-build.log"
  nice -n 10 bash scripts/sanitize.sh build >"$checked_log" 2>&1 &
  checked_pid=$!
fi
status=0
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" "$@" || status=$?
if [ -n "$checked_pid" ]; then
  built=0
  wait "$checked_pid" || built=$?
  tail -n 3 "$checked_log"
  if [ "$built" != 0 ]; then
    cat "$checked_log" >&2
    echo "The checked build failed." >&2
    exit 1
  fi
fi
[ "$status" = 0 ] || exit "$status"
if [ "$checked" != 0 ]; then
  bash scripts/sanitize.sh test "$@"
fi
