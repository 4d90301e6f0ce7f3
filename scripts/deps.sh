#!/usr/bin/env bash
# Installs the Debian packages Quillbarrow needs to build, run and test.
# Idempotent: only missing packages are installed.
#   --checked  also what the checked build needs (scripts/sanitize.sh): clang
#              with its sanitizer and libFuzzer runtimes, and llvm-symbolizer
#              for the reports' stack traces.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev libgl-dev
  sqlite3
  libpcre2-dev libssl-dev
  libminizip-dev zlib1g-dev libexpat1-dev
  libssh-dev openssh-server
  libgtest-dev libgmock-dev
  python3 python3-openpyxl python3-xlrd
  locales
  postgresql mariadb-server
)

if [ "${1:-}" = "--checked" ]; then
  PACKAGES+=(clang-14 libclang-rt-14-dev llvm-14)
fi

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
