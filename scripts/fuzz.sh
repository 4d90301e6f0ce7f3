#!/usr/bin/env bash
# Runs every fuzz target of the checked build for a bounded time on its seed
# corpus (fuzz/corpus/<target>/), which is only read: what a run finds new
# goes to a scratch folder. As many targets run at once as there are
# processors. A crash, a hang (one input longer than QB_FUZZ_TIMEOUT
# seconds), a leak or a failed check fails the run; the input is kept in the
# build folder's fuzz-findings/ and its path printed, to be turned into a test.
#   QB_FUZZ_SECONDS   seconds per target (default 15)
#   QB_FUZZ_TARGETS   the targets to run (default: all)
#   QB_FUZZ_BUILD_DIR the checked build (default build-asan; scripts/sanitize.sh builds it)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${QB_FUZZ_BUILD_DIR:-build-asan}
SECONDS_EACH=${QB_FUZZ_SECONDS:-15}
TIMEOUT=${QB_FUZZ_TIMEOUT:-10}
TARGETS=${QB_FUZZ_TARGETS:-"ini session date number sql cmdline xlsx xls"}
source scripts/sanitize-env.sh
# The targets write their inputs to files (the readers read files) and the
# INI layer syncs what it writes: in memory that costs nothing.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
case "$BUILD_DIR" in
  /*) FINDINGS="$BUILD_DIR/fuzz-findings" ;;
  *) FINDINGS="$(pwd)/$BUILD_DIR/fuzz-findings" ;;
esac
mkdir -p "$FINDINGS"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The targets' own folders go with the scratch folder.
mkdir -p "$scratch/tmp"
export TMPDIR="$scratch/tmp"

for target in $TARGETS; do
  if [ ! -x "$BUILD_DIR/fuzz/fuzz_$target" ]; then
    echo "fuzz: $BUILD_DIR/fuzz/fuzz_$target is missing (build the checked build: scripts/sanitize.sh)" >&2
    exit 1
  fi
done

run_target() {
  local target=$1
  mkdir -p "$scratch/$target"
  # The command-line target prints the program's own warnings: not wanted here.
  local mask=0
  [ "$target" = cmdline ] && mask=2
  if "$BUILD_DIR/fuzz/fuzz_$target" -max_total_time="$SECONDS_EACH" -timeout="$TIMEOUT" -rss_limit_mb=2048 \
       -max_len=8192 -close_fd_mask=$mask -print_final_stats=1 -artifact_prefix="$FINDINGS/$target-" \
       "$scratch/$target" "fuzz/corpus/$target" >"$scratch/$target.log" 2>&1; then
    echo ok >"$scratch/$target.status"
  else
    echo failed >"$scratch/$target.status"
  fi
}

running=0
for target in $TARGETS; do
  run_target "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$(nproc)" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

failed=0
for target in $TARGETS; do
  log="$scratch/$target.log"
  if [ "$(cat "$scratch/$target.status" 2>/dev/null)" = ok ]; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    echo "fuzz_$target: ${runs:-?} runs in ${SECONDS_EACH}s, no finding"
  else
    failed=1
    tail -n 60 "$log" >&2
    echo "fuzz_$target: FINDING, input kept in $FINDINGS/"
  fi
done
exit $failed
