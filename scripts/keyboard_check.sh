#!/usr/bin/env bash
# Drives the windowed program from the keyboard alone under a virtual display,
# as a fresh user: logon, "Export From Table" from the start dialog into a CSV
# file, Save Session, then File > Open Session with that session and a second
# run of it. Fails when a window does not come or a file is missing.
#
#   bash scripts/keyboard_check.sh                 # 100 %
#   QB_SCALE=2 bash scripts/keyboard_check.sh      # 200 %
#
# Needs xvfb and xdotool (scripts/screenshots.sh installs them); with
# QB_SHOTS=folder it keeps a picture of each step there.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD_DIR=${QB_BUILD_DIR:-build}
PROGRAM="$ROOT/$BUILD_DIR/quillbarrow"
[ -x "$PROGRAM" ] || { echo "build $PROGRAM first" >&2; exit 2; }

WORK=$(mktemp -d /tmp/quillbarrow-keys.XXXXXX)
XVFB_PID=""
APP_PID=""
cleanup() {
  # The program ends before its display does.
  if [ -n "$APP_PID" ]; then
    kill "$APP_PID" 2>/dev/null || true
    wait "$APP_PID" 2>/dev/null || true
  fi
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

export HOME="$WORK/user"
export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config" XDG_DOCUMENTS_DIR="$HOME/Documents"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_DOCUMENTS_DIR"
python3 examples/make_example_db.py "$WORK/shop.db" >/dev/null

DISPLAY_NUMBER=${QB_DISPLAY:-98}
Xvfb ":$DISPLAY_NUMBER" -screen 0 1400x1000x24 -nolisten tcp >/dev/null 2>&1 &
XVFB_PID=$!
export DISPLAY=":$DISPLAY_NUMBER" QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=${QB_SCALE:-1}
sleep 1

fail() {
  echo "FAILED: $*" >&2
  exit 1
}
# Waits for the visible window whose title matches and gives it the focus
# (there is no window manager to do it).
focus() {
  id=$(timeout 20 xdotool search --sync --onlyvisible --name "$1" | head -n 1) || true
  [ -n "$id" ] || fail "no window \"$1\""
  xdotool windowfocus --sync "$id" 2>/dev/null || true
  sleep 0.3
  if [ -n "${QB_SHOTS:-}" ]; then
    mkdir -p "$QB_SHOTS"
    step=$((${step:-0} + 1))
    import -window "$id" "$QB_SHOTS/$(printf %02d "$step").png" 2>/dev/null || true
  fi
}
keys() {
  for k in "$@"; do
    xdotool key --clearmodifiers "$k"
    sleep 0.4
  done
}

"$PROGRAM" 2>"$WORK/stderr" &
APP_PID=$!

focus '^Logon - Quillbarrow$'
xdotool type --delay 5 "$WORK/shop.db"
keys Return
# The start dialog opens with the focus on its first entry, "Export From Table".
focus '^Start a task - Quillbarrow$'
keys Return
# The format: SQL, TXT, CSV.
focus '^Select Convert Type$'
keys Right Right Return
focus '^Source$'
xdotool type --delay 80 "orders"
keys Return
focus '^Target$'
keys Return
focus '^Summary$'
keys Return
focus '^Convert$'
sleep 2
CSV="$XDG_DOCUMENTS_DIR/orders.csv"
[ -s "$CSV" ] || fail "the export wrote no $CSV"
lines=$(wc -l <"$CSV")
# Save Session (Alt+I) into a file of the work folder.
keys alt+i
focus '^Save Session$'
xdotool type --delay 5 "$WORK/orders.uld"
keys Return
focus '^Convert$'
keys alt+c
sleep 1
[ -s "$WORK/orders.uld" ] || fail "no session file"
grep -q '^SourceTable=orders' "$WORK/orders.uld" || fail "the session does not name the table"

# File > Open Session > Export Table To File Session, then run it.
rm -f "$CSV"
focus '^Quillbarrow'
keys alt+f Up Up Right Return
focus '^Open Session$'
xdotool type --delay 5 "$WORK/orders.uld"
keys Return
focus '^Summary$'
keys Return
focus '^Convert$'
sleep 2
[ -s "$CSV" ] || fail "the saved session wrote no $CSV"
[ "$(wc -l <"$CSV")" = "$lines" ] || fail "the saved session wrote $(wc -l <"$CSV") lines, the first run $lines"
keys alt+c
echo "keyboard check passed: $lines lines, twice"
