#!/usr/bin/env bash
# Installs what is missing, builds, and exports the bundled example database:
# each example session (one table, one query, similar tables into one file,
# every table into its own file) runs from the command line as a cron job
# would run it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
BUILD_DIR=${QB_BUILD_DIR:-build}
PROGRAM="$(pwd)/$BUILD_DIR/quillbarrow"
SESSIONS="$(pwd)/examples/sessions"
WORK="$(pwd)/$BUILD_DIR/example"

rm -rf "$WORK"
mkdir -p "$WORK"
python3 examples/make_example_db.py "$WORK/shop.db"
cd "$WORK"
status=0
for session in "$SESSIONS"/*.uld "$SESSIONS"/*.ulq "$SESSIONS"/*.uls "$SESSIONS"/*.ula; do
  if "$PROGRAM" sqlite_database=shop.db session="$session" logfile=export.log; then
    echo "exported: $(basename "$session")"
  else
    echo "FAILED: $(basename "$session") (see $WORK/export.log)" >&2
    status=1
  fi
done
echo
echo "Output files in $WORK/output:"
find output -type f | sort | while read -r f; do printf '  %-28s %6d bytes\n' "$f" "$(stat -c %s "$f")"; done
echo "Run log: $WORK/export.log"
exit $status
