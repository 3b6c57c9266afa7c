#!/usr/bin/env bash
# Draws the two caution notices of the sample disc (480 x 272, a handful of
# flat colours, no antialiasing, so every picture format keeps them exact).
# Run by hand after changing a text; the PNGs are committed.
set -euo pipefail
cd "$(dirname "$0")"
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
bold=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf

notice() {  # out background band title line1 line2 line3 line4
  convert -size 480x272 "xc:$2" +antialias \
    -fill "$3" -draw 'rectangle 0,0 479,15' -draw 'rectangle 0,256 479,271' \
    -draw 'rectangle 24,64 455,67' \
    -font "$bold" -pointsize 26 -fill white -annotate +24+52 "$4" \
    -font "$font" -pointsize 15 -fill white \
    -annotate +24+100 "$5" -annotate +24+124 "$6" -annotate +24+148 "$7" \
    -fill "$3" -annotate +24+216 "$8" \
    -type Palette -define png:color-type=2 "$1"
}

notice caution0.png '#14284e' '#f0b81e' 'VOSK SAMPLE DISC' \
  'This disc was built by the vosk project from' \
  'its own sources. It holds no game data: only' \
  'two notices, their font and the game flow script.' \
  'Press START to go on.'
notice caution1.png '#123d24' '#5ad2f0' 'RUN A DISC OF YOUR OWN' \
  'vosk --disc PATH boots a disc image (.iso)' \
  'or a disc folder that holds PSP_GAME/USRDIR/' \
  'with the archive REZOZIZ.ODO.' \
  'Notice 2 of 2. The notices repeat.'
