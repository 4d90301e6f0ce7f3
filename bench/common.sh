# Shared set-up of the benchmark scripts (sourced, not run). Expects ROOT,
# BUILD (absolute), ROWS and DB to be set; checks the program, makes the
# benchmark database when it is missing or holds another number of rows, and
# points the per-user folders at a temporary work folder $WORK, removed at exit.
PROGRAM="$BUILD/quillbarrow"
[ -x "$PROGRAM" ] || { echo "no program at $PROGRAM" >&2; exit 1; }

have=$( [ -f "$DB" ] && sqlite3 "$DB" "select count(*) from orders" 2>/dev/null || echo 0)
if [ "$have" != "$ROWS" ]; then
  echo "making $DB with $ROWS rows"
  python3 "$ROOT/../shared/bench/make_db.py" "$DB" "$ROWS"
fi

WORK=$(mktemp -d /tmp/qbbench.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
# The program's per-user files go to the work folder, never to the user's.
export HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/.local/share" XDG_CONFIG_HOME="$WORK/home/.config" \
  XDG_DOCUMENTS_DIR="$WORK/home/Documents"
mkdir -p "$HOME"
