#!/bin/sh
# Exports one very large value in every format and prints the peak memory of
# each run against the size of the value: a 100 MB text (with quotes, markup
# characters, line breaks and non-ASCII letters, so every format has to
# escape it) and a 50 MB BLOB. The target is a peak of at most three times
# the value. Workbooks cannot hold such a cell: the record is rejected and
# goes to the bad-record file, which is measured the same way.
#
# Usage: bench/export_large_value.sh [BUILD_DIR] [FORMATS]
#   BUILD_DIR  folder holding the built quillbarrow (default: build)
#   FORMATS    the formats to run (default: "txt csv tsv xml json html sql xlsx xls")
# Makes /tmp/bench_large.db when it is missing. Run by hand; not part of the tests.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-build}
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
FORMATS=${2:-"txt csv tsv xml json html sql xlsx xls"}
PROGRAM="$BUILD/quillbarrow"
[ -x "$PROGRAM" ] || { echo "no program at $PROGRAM" >&2; exit 1; }
DB=/tmp/bench_large.db
TEXT_BYTES=100000000
BLOB_BYTES=50000000

if [ "$(sqlite3 "$DB" "select length(cast(v as blob)) from text_value" 2>/dev/null)" != "$TEXT_BYTES" ] ||
   [ "$(sqlite3 "$DB" "select length(v) from blob_value" 2>/dev/null)" != "$BLOB_BYTES" ]; then
  echo "making $DB"
  rm -f "$DB"
  # Ten bytes, ten million times: a quote, markup, a tab, a line break and a
  # two-byte letter in each piece.
  sqlite3 "$DB" "create table text_value(id integer primary key, v text);
    create table blob_value(id integer primary key, v blob);
    insert into text_value values (1, replace(hex(zeroblob(10000000)), '00', 'a\"<&' || char(9) || char(10) || 'é,z'));
    insert into blob_value values (1, randomblob($BLOB_BYTES));"
fi

WORK=$(mktemp -d /tmp/qbbench.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
export HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/.local/share" XDG_CONFIG_HOME="$WORK/home/.config" \
  XDG_DOCUMENTS_DIR="$WORK/home/Documents"
mkdir -p "$HOME"

session_lines() {
  case "$1" in
    txt) printf 'DestType=Txt\nDestDelimiter=;\nDestQuotedBy="\nEncoding=UTF-8\n' ;;
    csv) printf 'DestType=Csv\nDestDelimiter=,\nDestQuotedBy="\nEncoding=UTF-8\n' ;;
    tsv) printf 'DestType=Tsv\nDestDelimiter=TAB\nDestQuotedBy="\nEncoding=UTF-8\n' ;;
    xml) printf 'DestType=Xml\nEncoding=UTF-8\n' ;;
    json) printf 'DestType=Json\nEncoding=UTF-8\n' ;;
    html) printf 'DestType=Html\nEncoding=UTF-8\n' ;;
    sql) printf 'DestType=Sql\nEncoding=UTF-8\nDestDBType=Sqlite\nDestTable=t\nDestMode=Insert\n' ;;
    xlsx|xls) printf 'DestType=Excel\nSheetName=t\nRecordLimit=0\nReplaceExistFile=-1\nErrorsToAllow=1\n' ;;
  esac
}

printf '%-6s %-6s %10s %10s %8s  %s\n' format value "value MB" "peak MB" ratio "output"
for format in $FORMATS; do
  for table in text_value blob_value; do
    [ "$table" = text_value ] && bytes=$TEXT_BYTES || bytes=$BLOB_BYTES
    out="$WORK/out.$format"
    rm -f "$out" "$out.bak"
    { printf '[Unload]\nSourceType=Table\nSourceTable=%s\nDestFile=%s\n' "$table" "$out"; session_lines "$format"; } \
      > "$WORK/s.uld"
    status=0
    /usr/bin/time -f "%M" -o "$WORK/time" "$PROGRAM" sqlite_database="$DB" session="$WORK/s.uld" \
      logfile="$WORK/run.log" > /dev/null 2>&1 || status=$?
    kb=$(tail -n 1 "$WORK/time")
    size=$( [ -f "$out" ] && stat -c %s "$out" || echo 0)
    bad=$(grep -o 'Please see the Bad File: .*' "$WORK/run.log" | head -n 1 || true)
    awk -v f="$format" -v t="${table%_value}" -v b="$bytes" -v k="$kb" -v s="$size" -v st="$status" -v bad="$bad" 'BEGIN {
      printf "%-6s %-6s %10.1f %10.1f %8.2f  %d bytes, exit %d%s\n", f, t, b / 1e6, k * 1024 / 1e6, k * 1024 / b, s, st,
        (bad != "" ? ", record rejected" : "") }'
    rm -rf "$HOME/Documents"
  done
done
echo "target: peak <= 3.00 x the value"
