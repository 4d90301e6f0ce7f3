#!/bin/sh
# Exports the result of a grouped query of the benchmark database to CSV: a
# query session (.ulq) run by the program itself against the sqlite3 shell
# running the same statement. A query whose every row needs the whole table
# (GROUP BY) shows how often the program runs the statement: each run costs
# about the shell's whole time. Prints wall and CPU seconds of each, their
# ratio, and how many times the program ran the statement (CPU of the program
# over CPU of one shell run).
#
# Usage: bench/export_query.sh [BUILD_DIR] [ROWS] [ROUNDS]
#   BUILD_DIR  folder holding the built quillbarrow (default: build)
#   ROWS       rows of the database made when /tmp/bench.db is missing or
#              holds another number of rows (default 1000000)
#   ROUNDS     runs of each, the fastest counted (default 3)
# Run by hand; not part of the tests.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-build}
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
ROWS=${2:-1000000}
ROUNDS=${3:-3}
DB=/tmp/bench.db
SQL="select customer_id, count(*) as orders, sum(quantity * price) as amount, max(order_date) as last_order from orders group by customer_id"

. "$ROOT/bench/common.sh"

cat > "$WORK/grouped.ulq" <<SESSION
[Unload]
SourceType=Query
DestType=Csv
Sql=$SQL
DestFile=$WORK/qb.csv
DestDelimiter=,
DestQuotedBy="
DestHeader=1
DestQuotedNumber=0
DestReplaceCRLF=0
Encoding=UTF-8
SESSION

# Warm the page cache so both read the same way.
cat "$DB" > /dev/null

# Fastest of ROUNDS runs: "wall cpu" seconds.
best() {
  label=$1
  shift
  bestWall=""
  bestCpu=""
  i=0
  while [ "$i" -lt "$ROUNDS" ]; do
    /usr/bin/time -f "%e %U %S" -o "$WORK/$label.time" "$@" || {
      echo "$label failed" >&2; cat "$WORK/qb.log" >&2 2>/dev/null; exit 1; }
    read -r wall user system < "$WORK/$label.time"
    cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')
    if [ -z "$bestCpu" ] || awk -v a="$cpu" -v b="$bestCpu" 'BEGIN { exit !(a < b) }'; then
      bestWall=$wall
      bestCpu=$cpu
    fi
    i=$((i + 1))
  done
  echo "$bestWall $bestCpu"
}

set -- $(best qb "$PROGRAM" sqlite_database="$DB" session="$WORK/grouped.ulq" logfile="$WORK/qb.log")
qbWall=$1 qbCpu=$2
set -- $(best sqlite sh -c "sqlite3 -csv -header '$DB' '$SQL' > '$WORK/sqlite.csv'")
sqWall=$1 sqCpu=$2

qbLines=$(grep -c '' "$WORK/qb.csv" || true)
sqLines=$(grep -c '' "$WORK/sqlite.csv" || true)
echo "rows:             $ROWS (grouped into $((sqLines - 1)) result rows)"
echo "quillbarrow:      ${qbWall} s wall, ${qbCpu} s CPU, $qbLines lines"
echo "sqlite3 -csv:     ${sqWall} s wall, ${sqCpu} s CPU, $sqLines lines"
awk -v a="$qbWall" -v b="$sqWall" -v c="$qbCpu" -v d="$sqCpu" 'BEGIN {
  printf "ratio:            %.2f wall, %.2f CPU (about the statement runs of one export)\n",
         (b > 0 ? a / b : 0), (d > 0 ? c / d : 0) }'
grep -E "records|Total Convert Records" "$WORK/qb.log" | tail -2 | sed 's/^/log: /'
