#!/bin/sh
# Exports the `orders` table of the benchmark database to CSV twice in one
# run: through a Quillbarrow session run by the program itself, and with the
# sqlite3 shell. Prints both times, their ratio and the peak memory of each.
#
# Usage: bench/export_csv.sh [BUILD_DIR] [ROWS]
#   BUILD_DIR  folder holding the built quillbarrow (default: build)
#   ROWS       rows of the database made when /tmp/bench.db is missing or
#              holds another number of rows (default 1000000)
# Run by hand; not part of the tests.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-build}
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
ROWS=${2:-1000000}
DB=/tmp/bench.db

. "$ROOT/bench/common.sh"

cat > "$WORK/orders.uld" <<SESSION
[Unload]
SourceType=Table
DestType=Csv
SourceTable=orders
DestFile=$WORK/qb.csv
DestDelimiter=,
DestQuotedBy="
DestHeader=1
DestQuotedNumber=0
DestReplaceCRLF=0
Encoding=UTF-8
SESSION

# Warm the page cache so both runs read the same way.
cat "$DB" > /dev/null

/usr/bin/time -f "%e %M" -o "$WORK/qb.time" \
  "$PROGRAM" sqlite_database="$DB" session="$WORK/orders.uld" logfile="$WORK/qb.log" || {
  echo "quillbarrow failed:" >&2; cat "$WORK/qb.log" >&2; exit 1; }
/usr/bin/time -f "%e %M" -o "$WORK/sqlite.time" \
  sh -c "sqlite3 -csv -header '$DB' 'select * from orders' > '$WORK/sqlite.csv'"

read -r qbSeconds qbKb < "$WORK/qb.time"
read -r sqSeconds sqKb < "$WORK/sqlite.time"
qbLines=$(grep -c '' "$WORK/qb.csv" || true)
sqLines=$(grep -c '' "$WORK/sqlite.csv" || true)
echo "rows:             $ROWS"
echo "quillbarrow:      ${qbSeconds} s, peak ${qbKb} KB, $(stat -c %s "$WORK/qb.csv") bytes, $qbLines lines"
echo "sqlite3 -csv:     ${sqSeconds} s, peak ${sqKb} KB, $(stat -c %s "$WORK/sqlite.csv") bytes, $sqLines lines"
awk -v a="$qbSeconds" -v b="$sqSeconds" -v m="$qbKb" 'BEGIN {
  printf "ratio:            %.2f (target <= 1.20)\n", (b > 0 ? a / b : 0)
  printf "peak memory:      %.1f MB (target < 64 MB)\n", m / 1024 }'
grep -E "records|Total Convert Records" "$WORK/qb.log" | sed 's/^/log: /'
