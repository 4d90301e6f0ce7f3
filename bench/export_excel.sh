#!/bin/sh
# Exports the `orders` table of the benchmark database in one run:
#   - to ".xlsx" through a Quillbarrow session, and with Python's xlsxwriter in
#     constant-memory mode (Debian's python3-xlsxwriter, installed when
#     missing);
#   - to HTML through a Quillbarrow session, and with `sqlite3 -html`.
# Each pair runs ROUNDS times in turn (ours, the reference, ours, ...), so a
# change in the machine's speed during the run touches both alike; prints every
# run's time and peak memory, and the median of the ratios of the pairs.
#
# Usage: bench/export_excel.sh [BUILD_DIR] [ROWS] [ROUNDS]
#   BUILD_DIR  folder holding the built quillbarrow (default: build)
#   ROWS       rows of the database made when /tmp/bench.db is missing or
#              holds another number of rows (default 1000000)
#   ROUNDS     runs of each command (default 3)
# Run by hand; not part of the tests.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-build}
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
ROWS=${2:-1000000}
ROUNDS=${3:-3}
DB=/tmp/bench.db

if ! /usr/bin/python3 -c "import xlsxwriter" 2>/dev/null; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends python3-xlsxwriter
fi

. "$ROOT/bench/common.sh"

cat > "$WORK/xlsx.uld" <<SESSION
[Unload]
SourceType=Table
DestType=Excel
SourceTable=orders
DestFile=$WORK/qb.xlsx
SheetName=orders
SaveType=Replace
RecordLimit=0
SESSION

cat > "$WORK/html.uld" <<SESSION
[Unload]
SourceType=Table
DestType=Html
SourceTable=orders
DestFile=$WORK/qb.html
Encoding=UTF-8
SESSION

cat > "$WORK/bench_xlsxwriter.py" <<'PY'
import sqlite3, sys, xlsxwriter
db, out = sys.argv[1], sys.argv[2]
cur = sqlite3.connect(db).execute("select * from orders")
book = xlsxwriter.Workbook(out, {"constant_memory": True, "strings_to_numbers": False,
                                 "strings_to_formulas": False, "strings_to_urls": False})
sheet = book.add_worksheet("orders")
sheet.write_row(0, 0, [d[0] for d in cur.description])
r = 1
for row in cur:
    for c, v in enumerate(row):
        if v is None:
            continue
        if isinstance(v, (bytes, bytearray)):
            v = v.hex()
        sheet.write(r, c, v)
    r += 1
    if r == 1048576:
        r = 1
        sheet = book.add_worksheet("orders_%d" % (len(book.worksheets()) + 1))
book.close()
PY

cat "$DB" > /dev/null

run() { # name, command...
  name=$1; shift
  /usr/bin/time -f "%e %M" -o "$WORK/$name.time" "$@" || { echo "$name failed" >&2; cat "$WORK"/*.log >&2 2>/dev/null; exit 1; }
}
report() { # label, name, file
  read -r s kb < "$WORK/$2.time"
  printf "  %-22s %8s s  peak %8s KB  %12s bytes\n" "$1" "$s" "$kb" "$(stat -c %s "$3")"
}
# The median of the numbers on standard input, one a line.
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print 0; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "rows: $ROWS, rounds: $ROUNDS"
: > "$WORK/xlsx.ratios"; : > "$WORK/html.ratios"; : > "$WORK/xlsx.peaks"
i=1
while [ "$i" -le "$ROUNDS" ]; do
  run qbxlsx "$PROGRAM" sqlite_database="$DB" session="$WORK/xlsx.uld" logfile="$WORK/xlsx.log"
  run pyxlsx /usr/bin/python3 "$WORK/bench_xlsxwriter.py" "$DB" "$WORK/py.xlsx"
  run qbhtml "$PROGRAM" sqlite_database="$DB" session="$WORK/html.uld" logfile="$WORK/html.log"
  run sqhtml sh -c "sqlite3 -html -header '$DB' 'select * from orders' > '$WORK/sqlite.html'"
  echo "round $i"
  report "quillbarrow xlsx" qbxlsx "$WORK/qb.xlsx"
  report "xlsxwriter (const mem)" pyxlsx "$WORK/py.xlsx"
  report "quillbarrow html" qbhtml "$WORK/qb.html"
  report "sqlite3 -html" sqhtml "$WORK/sqlite.html"
  read -r a am < "$WORK/qbxlsx.time"; read -r b bm < "$WORK/pyxlsx.time"
  read -r c cm < "$WORK/qbhtml.time"; read -r d dm < "$WORK/sqhtml.time"
  awk -v a="$a" -v b="$b" 'BEGIN { print (b > 0 ? a / b : 0) }' >> "$WORK/xlsx.ratios"
  awk -v c="$c" -v d="$d" 'BEGIN { print (d > 0 ? c / d : 0) }' >> "$WORK/html.ratios"
  echo "$am" >> "$WORK/xlsx.peaks"
  i=$((i + 1))
done
xr=$(median < "$WORK/xlsx.ratios"); hr=$(median < "$WORK/html.ratios"); xm=$(sort -n "$WORK/xlsx.peaks" | tail -1)
awk -v xr="$xr" -v hr="$hr" -v xm="$xm" 'BEGIN {
  printf "xlsx ratio:  %.3f median of the pairs (target <= 0.06), largest peak %.1f MB (target < 32 MB at 10,000,000 rows)\n", xr, xm / 1024
  printf "html ratio:  %.3f median of the pairs (target <= 1.20)\n", hr }'
grep -hE "Total Convert Records|records" "$WORK/xlsx.log" "$WORK/html.log" | sed 's/^/log: /' || true
