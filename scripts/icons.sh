#!/usr/bin/env bash
# Renders the program's icon, packaging/icons/quillbarrow.svg, into the PNG
# sizes the desktop asks for (packaging/icons/quillbarrow-SIZE.png). The PNG
# files are kept in the source tree, so neither the build nor the package
# needs the renderer; run this again after changing the SVG.
#
# Installs librsvg2-bin (rsvg-convert) when missing (apt-get -y, through sudo
# when not root); the program does not need it.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! dpkg-query -W -f='${Status}' librsvg2-bin 2>/dev/null | grep -q "install ok installed"; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -y
  $SUDO apt-get install -y --no-install-recommends librsvg2-bin
fi

for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" --keep-aspect-ratio \
    --output "packaging/icons/quillbarrow-$size.png" packaging/icons/quillbarrow.svg
  echo "packaging/icons/quillbarrow-$size.png"
done
