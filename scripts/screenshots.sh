#!/usr/bin/env bash
# Starts the windowed program under a virtual display as a fresh user, walks
# through its windows with the keyboard and takes a screenshot of each into
# docs/help/images/ (the pictures of the user guide).
#
#   bash scripts/screenshots.sh              # 100 %
#   QB_SCALE=2 QB_SHOTS=/tmp/shots200 bash scripts/screenshots.sh   # 200 %, elsewhere
#
# Installs xvfb, imagemagick, xdotool and fonts with CJK and emoji glyphs
# (so that the example data shows as text, not as empty boxes) when missing
# (apt-get -y, through sudo when not root); they are not needed to run the
# program.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

missing=()
for p in xvfb imagemagick xdotool fonts-noto-cjk fonts-noto-color-emoji; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then missing+=("$p"); fi
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -y
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

BUILD_DIR=${QB_BUILD_DIR:-build}
bash scripts/build.sh --target quillbarrow
cmake --build "$BUILD_DIR" --target ui_preview
PROGRAM="$ROOT/$BUILD_DIR/quillbarrow"
PREVIEW="$ROOT/$BUILD_DIR/ui_preview"
OUT=${QB_SHOTS:-$ROOT/docs/help/images}
mkdir -p "$OUT"

# A fixed folder, so that the paths in the pictures stay the same.
WORK=${QB_SHOTS_WORK:-/tmp/quillbarrow-guide}
rm -rf "$WORK"
mkdir -p "$WORK"
XVFB_PID=""
APP_PID=""
cleanup() {
  if [ -n "$APP_PID" ]; then kill "$APP_PID" 2>/dev/null || true; fi
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

# A fresh user: nothing remembered yet.
export HOME="$WORK/user"
export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config" XDG_DOCUMENTS_DIR="$HOME/Documents"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_DOCUMENTS_DIR"
DATA="$XDG_DOCUMENTS_DIR"
python3 examples/make_example_db.py "$DATA/shop.db"
printf '[Unload]\nConvertType=TableToSelectFile\nSourceType=Table\nDestType=NoSuchFormat\n' > "$DATA/broken.uld"
cat > "$DATA/customers.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<!-- customers of the example shop -->
<customers>
  <customer id="1" country="DE">
    <name>Anna Sch&#246;n</name>
    <since>2021-03-04</since>
  </customer>
  <customer id="2" country="FR">
    <name><![CDATA[Bob & Co]]></name>
    <since>2022-11-30</since>
  </customer>
</customers>
XML

# A saved session, and the recent sessions the session menus list.
printf '[Unload]\nConvertType=TableToSelectFile\nSourceType=Table\nDestType=Csv\nSourceTable=orders\nDestFile=%s/orders.csv\n' \
  "$DATA" > "$DATA/orders.uld"
printf 'ALL=1\n' > "$DATA/all_tables.ula"
mkdir -p "$XDG_CONFIG_HOME/Larkmoor"
printf '[Software\\Larkmoor\\Quillbarrow\\TableSessions]\n1=%s\n2=%s\n[Software\\Larkmoor\\Quillbarrow\\AllSessions]\n1=%s\n' \
  "$DATA/orders.uld" "$DATA/customers by country.uld" "$DATA/all_tables.ula" > "$XDG_CONFIG_HOME/Larkmoor/registry.ini"
chmod 600 "$XDG_CONFIG_HOME/Larkmoor/registry.ini"
# The task list's crontab: a file of its own, never the user's crontab.
cat > "$WORK/crontab" <<CRON
MAILTO=""
*/10 * * * * /usr/local/bin/backup-mail >/dev/null 2>&1
# Quillbarrow task: nightly orders
30 2 * * * '$DATA/orders.sh'
# Quillbarrow task: all tables on Mondays
#0 6 * * 1 '$DATA/all tables.sh'
CRON
printf '#!/bin/sh\n' > "$DATA/orders.sh"
chmod 700 "$DATA/orders.sh"

DISPLAY_NUMBER=${QB_DISPLAY:-97}
Xvfb ":$DISPLAY_NUMBER" -screen 0 1400x1000x24 -nolisten tcp >/dev/null 2>&1 &
XVFB_PID=$!
export DISPLAY=":$DISPLAY_NUMBER" QT_QPA_PLATFORM=xcb
export QT_SCALE_FACTOR=${QB_SCALE:-1}
sleep 1

# The id of the visible window whose title matches, waiting for it.
window() { timeout 30 xdotool search --sync --onlyvisible --name "$1" | head -n 1; }
# A picture of one window once it has painted.
shot() {
  sleep 0.8
  import -window "$2" "$OUT/$1.png"
  echo "screenshot: $OUT/$1.png"
}
keys() {
  for k in "$@"; do
    xdotool key --clearmodifiers "$k"
    sleep 0.3
  done
}
# Without a window manager the focus does not come back to the main window
# when a dialog closes: give it back before typing there.
main_keys() {
  main=$(window '^Quillbarrow')
  xdotool windowfocus --sync "$main" || true
  keys "$@"
}

"$PROGRAM" &
APP_PID=$!

# The logon dialog opens over the main window.
id=$(window '^Logon - Quillbarrow$')
xdotool windowfocus --sync "$id" || true
shot logon "$id"
xdotool type --delay 5 "$DATA/shop.db"
keys Return

# After the logon, the start dialog.
id=$(window '^Start a task - Quillbarrow$')
shot start_task "$id"
keys Escape

# The main window with the tree and an SQL tab.
# The tree has the focus and "Tables" is open: select the third table.
main_keys Down Down Down Down

# The tree's menu: View Table Structure of the selected table, in SQL too.
keys Menu Down Down Down Down Return
id=$(window '^View Table Structure$')
xdotool windowfocus --sync "$id" || true
shot table_struct "$id"
keys ctrl+shift+s
shot table_struct_sql "$id"
keys Escape

# Create Table: a name, a key column and a text column.
main_keys Menu Down Down Return
id=$(window '^Create Table$')
xdotool windowfocus --sync "$id" || true
xdotool type --delay 5 "people"
keys alt+Insert
xdotool type --delay 5 "id"
keys Tab
xdotool type --delay 5 "INTEGER"
keys Tab Tab space Tab space Tab space alt+Insert
xdotool type --delay 5 "name"
keys Tab Tab
xdotool type --delay 5 "unknown"
keys Tab
shot create_table "$id"
keys ctrl+shift+s
shot create_table_sql "$id"
keys Escape

main_keys ctrl+n
shot main_window "$main"

# The SQL window of that tab with a query and its rows; a statement with
# its affected rows and an error in red.
xdotool type --delay 5 "select o.id, c.first_name, c.last_name, o.order_date, o.shipped, o.note from orders o join customers c on c.id = o.customer_id order by o.id"
keys F8
shot sql_query "$main"
keys ctrl+a
xdotool type --delay 5 "update products set price = price where price > 0; update nosuch set x = 1;"
keys F8
shot sql_messages "$main"

# Database > Database Information (the last item of the menu).
main_keys alt+d Up Return
id=$(window '^Database Information$')
shot database_information "$id"
keys Escape

# The logon dialog with the saved logon.
main_keys ctrl+shift+l ctrl+l
id=$(window '^Logon - Quillbarrow$')
xdotool windowfocus --sync "$id" || true
shot logon_recent "$id"
# Its SSH tunnel fields, shown while ticked.
keys alt+t
shot logon_tunnel "$id"
keys alt+t Return

# File > Open Session > Export Table To File Session with a session file
# that cannot be loaded: the error-report window.
main_keys Escape alt+f Up Up Right Return
id=$(window '^Open Session$')
xdotool windowfocus --sync "$id" || true
xdotool type --delay 5 "$DATA/broken.uld"
keys Return
id=$(window '^Error - Quillbarrow$')
xdotool windowfocus --sync "$id" || true
shot error_report "$id"
keys Escape

# Help > Show Log.
main_keys alt+h Down Return
id=$(window '^Log$')
shot log "$id"
keys Escape

# File > Open Session: the four kinds, then the recent sessions of each.
main_keys alt+f Up Up Right
sleep 0.8
import -window root "$OUT/main_open_session_recent.png"
echo "screenshot: $OUT/main_open_session_recent.png"
keys Escape Escape Escape

# Tools > Create Shell Script, for the saved session.
main_keys alt+t Return
id=$(window '^Create Shell Script$')
xdotool windowfocus --sync "$id" || true
xdotool type --delay 5 "$DATA/orders.uld"
shot batch_file "$id"
keys Escape

kill "$APP_PID" 2>/dev/null || true
wait "$APP_PID" 2>/dev/null || true
APP_PID=""

# Windows the main window does not open by itself yet.
"$PREVIEW" FileViewer "$DATA/customers.xml" &
APP_PID=$!
id=$(window 'customers.xml$')
shot file_viewer "$id"
kill "$APP_PID" 2>/dev/null || true
wait "$APP_PID" 2>/dev/null || true

"$PREVIEW" TabRename " Query" &
APP_PID=$!
id=$(window '^Rename Tab$')
shot tab_rename "$id"
kill "$APP_PID" 2>/dev/null || true
wait "$APP_PID" 2>/dev/null || true
APP_PID=""

# The data window of the map page ("..." of a table).
"$PREVIEW" ViewData "$DATA/shop.db" orders &
APP_PID=$!
id=$(window '^View Data$')
shot view_data "$id"
kill "$APP_PID" 2>/dev/null || true
wait "$APP_PID" 2>/dev/null || true
APP_PID=""

# The task list over its own crontab file, and a new task for a script.
"$PREVIEW" TaskList "$WORK/crontab" &
APP_PID=$!
id=$(window '^Task Scheduler$')
shot task_list "$id"
kill "$APP_PID" 2>/dev/null || true
wait "$APP_PID" 2>/dev/null || true
"$PREVIEW" TaskList "$WORK/crontab" "$DATA/orders.sh" &
APP_PID=$!
id=$(window '^New Task$')
shot task_new "$id"
kill "$APP_PID" 2>/dev/null || true
wait "$APP_PID" 2>/dev/null || true
APP_PID=""

# The export wizards on the example database, page by page, from the
# keyboard: the format dialog, then a table, a query and the tables of the
# database into CSV files.
"$PREVIEW" SelectType &
APP_PID=$!
id=$(window '^Select Convert Type$')
shot wizard_select_convert_type "$id"
kill "$APP_PID" 2>/dev/null || true
wait "$APP_PID" 2>/dev/null || true

wizard_focus() {
  id=$(window "$1")
  xdotool windowfocus --sync "$id" || true
  sleep 0.3
}
"$PREVIEW" Wizard "$DATA/shop.db" TableToSelectFile Csv &
APP_PID=$!
wizard_focus '^Source$'
xdotool type --delay 80 "orders"
shot wizard_source_table "$id"
keys Return
wizard_focus '^Target$'
shot wizard_target_csv "$id"
keys Return
wizard_focus '^Summary$'
shot wizard_summary "$id"
keys Return
wizard_focus '^Convert$'
shot wizard_convert "$id"
# Save Session on the execution page, once the run has ended.
sleep 1
keys alt+i
save=$(window '^Save Session$')
xdotool windowfocus --sync "$save" || true
shot save_session "$save"
keys Escape
kill "$APP_PID" 2>/dev/null || true
wait "$APP_PID" 2>/dev/null || true

"$PREVIEW" Wizard "$DATA/shop.db" QueryToSelectFile Txt &
APP_PID=$!
wizard_focus '^Source$'
xdotool type --delay 60 "select c.first_name, c.last_name, o.id from customers c join orders o on o.customer_id = c.id"
keys Tab space
shot wizard_source_query "$id"
kill "$APP_PID" 2>/dev/null || true
wait "$APP_PID" 2>/dev/null || true

"$PREVIEW" Wizard "$DATA/shop.db" TableSetToSelectFileSet Csv &
APP_PID=$!
wizard_focus '^Open Source$'
shot wizard_source_tables "$id"
keys Return
wizard_focus '^Target$'
shot wizard_target_csv_set "$id"
keys Return
wizard_focus '^Map$'
shot wizard_map "$id"
keys Return
wizard_focus '^Summary$'
keys Return
wizard_focus '^Convert$'
shot wizard_convert_all "$id"
kill "$APP_PID" 2>/dev/null || true
wait "$APP_PID" 2>/dev/null || true
APP_PID=""

# The destination page of every format, with its area bound: one table into
# one file, and the tables into a file each.
for format in Txt Tsv Excel Xml Json Html Sql; do
  lower=$(echo "$format" | tr '[:upper:]' '[:lower:]')
  "$PREVIEW" Wizard "$DATA/shop.db" TableToSelectFile "$format" &
  APP_PID=$!
  wizard_focus '^Source$'
  xdotool type --delay 80 "orders"
  keys Return
  wizard_focus '^Target$'
  shot "wizard_target_$lower" "$id"
  kill "$APP_PID" 2>/dev/null || true
  wait "$APP_PID" 2>/dev/null || true
done
for format in Excel Xml Json Html Sql; do
  lower=$(echo "$format" | tr '[:upper:]' '[:lower:]')
  "$PREVIEW" Wizard "$DATA/shop.db" TableSetToSelectFileSet "$format" &
  APP_PID=$!
  wizard_focus '^Open Source$'
  keys Return
  wizard_focus '^Target$'
  shot "wizard_target_${lower}_set" "$id"
  kill "$APP_PID" 2>/dev/null || true
  wait "$APP_PID" 2>/dev/null || true
done
APP_PID=""

# Saved sessions opened on their summary page, Back to their destination
# page: SQL updates with their key, and a workbook that exists, whose sheets
# are listed.
printf '[Unload]\nConvertType=TableToSelectFile\nSourceType=Table\nDestType=Excel\nSourceTable=customers\nDestFile=%s\nSheetName=Data\nSaveType=Replace\nReplaceExistFile=0\nRecordLimit=65536\n' \
  "$DATA/book.xlsx" > "$DATA/book.uld"
"$PROGRAM" sqlite_database="$DATA/shop.db" session="$DATA/book.uld" logfile="$WORK/book.log"
printf '[Unload]\nConvertType=TableToSelectFile\nSourceType=Table\nDestType=Excel\nSourceTable=products\nDestFile=%s\nSheetName=products\nSaveType=Replace\nReplaceExistFile=0\nRecordLimit=65536\n' \
  "$DATA/book.xlsx" > "$DATA/products.uld"
"$PROGRAM" sqlite_database="$DATA/shop.db" session="$DATA/products.uld" logfile="$WORK/book.log"
printf '[Unload]\nConvertType=TableToSelectFile\nSourceType=Table\nDestType=Sql\nSourceTable=orders\nDestFile=%s\nEncoding=UTF-8\nDestDBType=MySQL\nDestTable=orders\nDestMode=Update\nDestUpdateKey=id\n' \
  "$DATA/orders.sql" > "$DATA/orders_update.uld"
for session in products:excel_workbook orders_update:sql_update; do
  "$PREVIEW" Session "$DATA/shop.db" TableToSelectFile "$DATA/${session%%:*}.uld" &
  APP_PID=$!
  wizard_focus '^Summary$'
  keys alt+b
  wizard_focus '^Target$'
  shot "wizard_target_${session#*:}" "$id"
  kill "$APP_PID" 2>/dev/null || true
  wait "$APP_PID" 2>/dev/null || true
done
APP_PID=""
