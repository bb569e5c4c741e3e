#!/usr/bin/env bash
# Draws the monitor's artwork at 1x and 2x. The PNGs are checked in; run this
# again only after changing a drawing. The tray images are white with a dark
# outline, so that they read on dark and light panels alike.
set -euo pipefail
cd "$(dirname "$0")"
convert=/usr/bin/convert   # /usr/local/bin/convert may be something else

# draw NAME SIZE(1x) DRAWING...   (coordinates for the 1x size; 2x is scaled)
draw() {
    local name=$1 size=$2; shift 2
    for scale in 1 2; do
        local out="$name.png"; [[ $scale == 2 ]] && out="$name@2x.png"
        local px=$((size * scale))
        "$convert" -size "${px}x${px}" xc:none -strokewidth 1 \
            -draw "scale $scale,$scale $*" -strip "PNG32:$out"
    done
}

# The idle icon: a disk with its light.
disk='stroke #202020 fill white roundrectangle 2,6 19,16 2,2 fill #202020 circle 15.5,11 16.8,11'
draw vx 22 "$disk"
# While a backup runs: the disk with a filled arrow above it.
draw running 22 "stroke #202020 fill white roundrectangle 2,10 19,19 2,2 \
  fill #202020 circle 15.5,14.5 16.8,14.5 \
  stroke #202020 fill white polygon 7,1 14,1 14,4 17,4 10.5,9 4,4 7,4"
# Result images of the status line.
draw complete 16 "stroke #1a7f37 fill none stroke-width 2.2 polyline 3,8.5 6.5,12 13,4"
draw caution_small 16 "stroke #7a5a00 fill #f2c230 polygon 8,1.5 15,14.5 1,14.5 \
  stroke none fill #202020 rectangle 7.3,5.5 8.7,10.5 rectangle 7.3,11.7 8.7,13"
