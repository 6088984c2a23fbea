#!/usr/bin/env bash
# Draws the pictures of data/ui_img with the draw_pictures tool of the build in build/ and assembles the
# loading and working animations with ImageMagick. Run after changing app/tools/draw_pictures.cpp; the pictures are
# committed.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
TOOL=$ROOT/build/bin/draw_pictures
cmake --build "$ROOT/build" --target draw_pictures
frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT
"$TOOL" "$ROOT/data/ui_img" "$frames"
convert -delay 10 -loop 0 -dispose background "$frames"/loading_*.png "$ROOT/data/ui_img/로딩.gif"
convert -delay 12 -loop 0 -dispose background "$frames"/working_*.png "$ROOT/data/ui_img/ke.gif"
echo "pictures written to data/ui_img"
