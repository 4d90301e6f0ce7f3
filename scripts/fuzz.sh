#!/usr/bin/env bash
# Runs every fuzz target of the checked build for a bounded time on its seed
# corpus (fuzz/corpus/<target>/), which is only read: what a run finds new
# goes to a scratch folder. A crash, a hang (one input longer than
# QB_FUZZ_TIMEOUT seconds), a leak or a failed check stops the run; the input
# is kept in the build folder's fuzz-findings/ and its path printed, to be
# turned into a test.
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
FINDINGS="$(pwd)/$BUILD_DIR/fuzz-findings"
case "$BUILD_DIR" in /*) FINDINGS="$BUILD_DIR/fuzz-findings" ;; esac
mkdir -p "$FINDINGS"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
summary=""
for target in $TARGETS; do
  binary="$BUILD_DIR/fuzz/fuzz_$target"
  corpus="fuzz/corpus/$target"
  if [ ! -x "$binary" ]; then
    echo "fuzz: $binary is missing (build the checked build: scripts/sanitize.sh)" >&2
    exit 1
  fi
  mkdir -p "$scratch/$target"
  # The command-line target prints the program's own warnings: not wanted here.
  mask=0
  [ "$target" = cmdline ] && mask=2
  log="$scratch/$target.log"
  if "$binary" -max_total_time="$SECONDS_EACH" -timeout="$TIMEOUT" -rss_limit_mb=2048 -max_len=8192 \
       -close_fd_mask=$mask -print_final_stats=1 -artifact_prefix="$FINDINGS/$target-" \
       "$scratch/$target" "$corpus" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    summary+="fuzz_$target: ${runs:-?} runs in ${SECONDS_EACH}s, no finding"$'\n'
  else
    failed=1
    tail -n 60 "$log" >&2
    summary+="fuzz_$target: FINDING, input kept in $FINDINGS/"$'\n'
  fi
done
printf '%s' "$summary"
exit $failed
