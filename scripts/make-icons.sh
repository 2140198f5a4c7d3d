#!/bin/sh
# Development-time only: regenerates the listing icons. Both the SVG sources
# (resources/icons/icons*/) and the GIFs (dist/htdocs/icons*/) are committed,
# so a build never runs this.
#
# Needs python3, rsvg-convert (Debian: librsvg2-bin) and ImageMagick's convert.
#   scripts/make-icons.sh            regenerate the SVGs, then render the GIFs
#   scripts/make-icons.sh --no-gen   only render the SVGs as they are (after a hand edit)
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
src="$root/resources/icons"
dst="$root/dist/htdocs"

for tool in rsvg-convert convert; do
    command -v "$tool" >/dev/null 2>&1 || { echo "make-icons: $tool is missing" >&2; exit 1; }
done

if [ "${1:-}" != "--no-gen" ]; then
    python3 "$src/generate.py" "$src"
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

for set in icons icons2; do
    mkdir -p "$dst/$set"
    for svg in "$src/$set"/*.svg; do
        name=$(basename "$svg" .svg)
        # The sources sit on the pixel grid with crisp edges, so a 32x32 render
        # has no half-covered pixels; the alpha threshold only guards hand edits
        # (a GIF has one-bit transparency).
        rsvg-convert -w 32 -h 32 -o "$tmp/$name.png" "$svg"
        convert "$tmp/$name.png" -channel A -threshold 50% +channel \
            +dither -colors 255 "$dst/$set/$name.gif"
    done
done
echo "make-icons: $(ls "$dst/icons" | wc -l) + $(ls "$dst/icons2" | wc -l) icons written"
