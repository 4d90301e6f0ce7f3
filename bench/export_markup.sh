#!/bin/sh
# Exports the `orders` table of the benchmark database through Quillbarrow
# sessions run by the program itself, in one run: JSON side by side with the
# sqlite3 shell's -json output, and XML (both node types) side by side with
# our own CSV export of the same table. Prints the times, their ratios and the
# peak memory of each run. Ratios are given for the elapsed time and for the
# processor time (user + system), which a busy machine disturbs less.
#
# Usage: bench/export_markup.sh [BUILD_DIR] [ROWS] [DB] [RUNS]
#   BUILD_DIR  folder holding the built quillbarrow (default: build)
#   ROWS       rows of the database made when DB is missing or holds another
#              number of rows (default 1000000)
#   DB         the benchmark database (default /tmp/bench.db)
#   RUNS       rounds of all exports; each keeps its fastest (default 3)
# Run by hand; not part of the tests.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-build}
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
ROWS=${2:-1000000}
DB=${3:-/tmp/bench.db}
RUNS=${4:-3}

. "$ROOT/bench/common.sh"

# session NAME DESTTYPE FILE KEY=VALUE...
session() {
  name=$1 type=$2 file=$3
  shift 3
  {
    echo "[Unload]"
    echo "SourceType=Table"
    echo "DestType=$type"
    echo "SourceTable=orders"
    echo "DestFile=$file"
    echo "Encoding=UTF-8"
    for line in "$@"; do echo "$line"; done
  } > "$WORK/$name.uld"
}
session json Json "$WORK/qb.json" "JsonFormat=Array With Name"
session lines Json "$WORK/qb.lines.json" "JsonFormat=JSON Lines"
session child Xml "$WORK/qb.child.xml" "FieldNodeType=Child Element"
session attr Xml "$WORK/qb.attr.xml" "FieldNodeType=Attribute"
session csv Csv "$WORK/qb.csv" "DestDelimiter=," 'DestQuotedBy="' "DestHeader=1" "DestQuotedNumber=0" \
  "DestReplaceCRLF=0"

# Warm the page cache so every run reads the same way.
cat "$DB" > /dev/null

# timed NAME COMMAND...: runs the command, keeps the fastest run's figures in
# NAME.time ("elapsed peak-KB user system").
timed() {
  name=$1
  shift
  /usr/bin/time -f "%e %M %U %S" -o "$WORK/$name.now" "$@" || return 1
  if [ ! -f "$WORK/$name.time" ] ||
    awk -v a="$(cut -d' ' -f1 "$WORK/$name.now")" -v b="$(cut -d' ' -f1 "$WORK/$name.time")" 'BEGIN { exit !(a < b) }'; then
    mv "$WORK/$name.now" "$WORK/$name.time"
  fi
}
run() {
  timed "$1" "$PROGRAM" sqlite_database="$DB" session="$WORK/$1.uld" logfile="$WORK/$1.log" || {
    echo "quillbarrow failed:" >&2; cat "$WORK/$1.log" >&2; exit 1; }
}
round=0
while [ "$round" -lt "$RUNS" ]; do
  run json
  run lines
  timed sqlite sh -c "sqlite3 -json '$DB' 'select * from orders' > '$WORK/sqlite.json'"
  run csv
  run child
  run attr
  round=$((round + 1))
done

line() {
  read -r seconds kb user system < "$WORK/$2.time"
  cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')
  printf "%-26s %6s s (cpu %5s s), peak %6s KB, %10s bytes\n" "$1" "$seconds" "$cpu" "$kb" "$(stat -c %s "$3")"
}
echo "rows: $ROWS"
line "quillbarrow JSON (named)" json "$WORK/qb.json"
line "quillbarrow JSON Lines" lines "$WORK/qb.lines.json"
line "sqlite3 -json" sqlite "$WORK/sqlite.json"
line "quillbarrow CSV" csv "$WORK/qb.csv"
line "quillbarrow XML child" child "$WORK/qb.child.xml"
line "quillbarrow XML attribute" attr "$WORK/qb.attr.xml"
ratio() {
  read -r a ka ua sa < "$WORK/$1.time"
  read -r b kb ub sb < "$WORK/$2.time"
  awk -v a="$a" -v b="$b" -v ca="$ua $sa" -v cb="$ub $sb" -v t="$3" -v n="$4" 'BEGIN {
    split(ca, x, " "); split(cb, y, " "); c = x[1] + x[2]; d = y[1] + y[2]
    printf "%-32s %.2f elapsed, %.2f cpu (target <= %s)\n", n, (b > 0 ? a / b : 0), (d > 0 ? c / d : 0), t }'
}
ratio json sqlite 1.20 "JSON (named) / sqlite3 -json:"
ratio lines sqlite 1.20 "JSON Lines / sqlite3 -json:"
ratio child csv 1.50 "XML child / CSV:"
ratio attr csv 1.50 "XML attribute / CSV:"
grep -h "Total Convert Records" "$WORK"/*.log | sed 's/^/log: /' || true
