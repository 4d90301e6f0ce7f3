#!/bin/sh
# Exports the `orders` table of the benchmark database to CSV three ways in
# one run: plain, gzip-compressed (".csv.gz") and zstd-compressed
# (".csv.zst"), each through a Quillbarrow session run by the program. Prints
# the times and sizes, the time of each compressed export against the plain
# one, and checks that both read back as the plain export.
#
# Usage: bench/export_compressed.sh [BUILD_DIR] [ROWS]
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

# Warm the page cache so every run reads the same way.
cat "$DB" > /dev/null

# One export into the file named $1; its seconds and peak KB into $2.
run() {
  /usr/bin/time -f "%e %M" -o "$2" \
    "$PROGRAM" sqlite_database="$DB" session="$WORK/orders.uld" dest_file="$1" logfile="$WORK/qb.log" || {
    echo "quillbarrow failed:" >&2; cat "$WORK/qb.log" >&2; exit 1; }
}

run "$WORK/qb.csv" "$WORK/plain.time"
run "$WORK/qb.csv.gz" "$WORK/gz.time"
run "$WORK/qb.csv.zst" "$WORK/zst.time"

gzip -dc "$WORK/qb.csv.gz" | cmp -s - "$WORK/qb.csv" && gzOk=yes || gzOk=NO
zstd -dcq "$WORK/qb.csv.zst" | cmp -s - "$WORK/qb.csv" && zstOk=yes || zstOk=NO

read -r plainSeconds plainKb < "$WORK/plain.time"
read -r gzSeconds gzKb < "$WORK/gz.time"
read -r zstSeconds zstKb < "$WORK/zst.time"
plainBytes=$(stat -c %s "$WORK/qb.csv")
gzBytes=$(stat -c %s "$WORK/qb.csv.gz")
zstBytes=$(stat -c %s "$WORK/qb.csv.zst")
echo "rows:             $ROWS"
echo "plain .csv:       ${plainSeconds} s, peak ${plainKb} KB, $plainBytes bytes"
echo ".csv.gz (zlib 6): ${gzSeconds} s, peak ${gzKb} KB, $gzBytes bytes, reads back equal: $gzOk"
echo ".csv.zst (zstd 3):${zstSeconds} s, peak ${zstKb} KB, $zstBytes bytes, reads back equal: $zstOk"
awk -v p="$plainSeconds" -v g="$gzSeconds" -v z="$zstSeconds" -v pb="$plainBytes" -v gb="$gzBytes" -v zb="$zstBytes" 'BEGIN {
  printf "time ratio:       gzip %.2f, zstd %.2f (against plain)\n", (p > 0 ? g / p : 0), (p > 0 ? z / p : 0)
  printf "size ratio:       gzip %.3f, zstd %.3f (against plain)\n", gb / pb, zb / pb }'
[ "$gzOk" = yes ] && [ "$zstOk" = yes ]
