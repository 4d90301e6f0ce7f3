#!/usr/bin/env bash
# Installs the Debian packages Quillbarrow needs, only those missing
# (idempotent; apt-get -y, through sudo when not root).
#
#   bash scripts/deps.sh          # what the program needs to build and run
#   bash scripts/deps.sh --test   # that, and the test libraries, servers and readers
#   bash scripts/deps.sh --checked  # also the checked build's clang with its sanitizer
#                                   # and libFuzzer runtimes, and llvm-symbolizer
#                                   # for the reports' stack traces (scripts/sanitize.sh)
# The flags may be given together.
set -euo pipefail

# Building and running the program (and making the example database).
PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev libgl-dev
  libpcre2-dev libssl-dev
  libminizip-dev zlib1g-dev libzstd-dev libexpat1-dev
  # ISA-L deflates the workbooks' sheets; libdeflate only for bench/DeflateBench
  libisal-dev libdeflate-dev
  libssh-dev
  python3
  # the crontab command of the scheduled tasks
  cron
)

# The tests alone: GoogleTest, the standard readers the exports are read back
# with (sqlite3 shell, openpyxl, xlrd), the servers the SQL files and the SSH
# tunnel are tried against, a second locale, and the checkers of the package
# and its desktop files.
TEST_PACKAGES=(
  libgtest-dev libgmock-dev
  sqlite3 zstd
  python3-openpyxl python3-xlrd
  openssh-server
  postgresql mariadb-server
  locales
  desktop-file-utils shared-mime-info man-db
)

# The checked build alone.
CHECKED_PACKAGES=(clang-14 libclang-rt-14-dev llvm-14)

for flag in "$@"; do
  case "$flag" in
    --test) PACKAGES+=("${TEST_PACKAGES[@]}") ;;
    --checked) PACKAGES+=("${CHECKED_PACKAGES[@]}") ;;
    *) echo "usage: $0 [--test] [--checked]" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# npm fetches the SQLite engine's source at configure time (cmake/Sqlite3mc.cmake).
# Any npm will do; Debian's package only when none is installed.
if ! command -v npm >/dev/null 2>&1; then
  missing+=(npm)
fi

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -y
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
