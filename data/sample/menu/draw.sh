#!/usr/bin/env bash
# Draws the menu-mode pictures of the sample disc into OUTDIR (the build runs
# it), in the order of the texture pack "dvdtest/MainMenu_usa.tex": the
# window manager puts them after its two font pictures, so they are pictures
# 2 to 5 of the menu part table (graphics/UiPartTables.cpp, table 1), and
# every record of that table is drawn here at its rectangle:
#   0-panels  256 x 256: entry window, labels, icons, small panels (picture 2)
#   1-bars    256 x 68:  header bar, caps, footer bar and caption (picture 3)
#   2-rings   392 x 242: the two smaller turning rings (picture 4)
#   3-wheel   392 x 392: the large turning wheel (picture 5)
# Flat colours without antialiasing, so the indexed pictures keep them exact.
set -euo pipefail
out=${1:?usage: draw.sh OUTDIR}
mkdir -p "$out"
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
bold=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf

# One record: fill, a one-pixel frame and, when given, a caption.
# box LEFT TOP RIGHT BOTTOM FILL FRAME [TEXT TEXTCOLOUR SIZE]
args=()
box() {
  local l=$1 t=$2 r=$(($3 - 1)) b=$(($4 - 1))
  args+=(-fill "$5" -draw "rectangle $l,$t $r,$b" -fill none -stroke "$6" -draw "rectangle $l,$t $r,$b" -stroke none)
  if [ $# -gt 6 ]; then
    args+=(-font "$bold" -pointsize "$9" -fill "$8" -annotate +$((l + 4))+$((b - ($4 - $2 - $9) / 2)) "$7")
  fi
}

# Picture 2: records 0 to 12, 19 to 26, 29 and 30. Labels 2 to 9 name the
# page groups the command menu's plates open (status 1, element 2, items 3,
# condition 4, skills 5, messages 6, map 7, system 8).
box 0 0 211 41 '#283c78' '#8cb4ff'                          # 0 entry window
box 129 78 201 103 '#503070' '#c0a0e0' 'OK' '#ffffff' 12     # 1
box 0 42 121 65 '#304060' '#90a8d0' 'STATUS' '#ffffff' 12    # 2
box 0 67 126 90 '#304060' '#90a8d0' 'ELEMENT' '#ffffff' 12   # 3
box 0 118 102 141 '#304060' '#90a8d0' 'CONDITION' '#ffffff' 12 # 4
box 0 143 100 166 '#304060' '#90a8d0' 'SKILLS' '#ffffff' 12  # 5
box 0 168 107 191 '#304060' '#90a8d0' 'MESSAGES' '#ffffff' 12 # 6
box 0 194 100 217 '#304060' '#90a8d0' 'MAP' '#ffffff' 12     # 7
box 0 219 98 242 '#304060' '#90a8d0' 'SYSTEM' '#ffffff' 12   # 8
box 0 92 102 115 '#304060' '#90a8d0' 'ITEMS' '#ffffff' 12    # 9
box 132 129 250 153 '#1c2c58' '#1c2c58' 'VERSUS' '#ffffff' 14   # 10 entry label
box 124 105 251 128 '#1c2c58' '#1c2c58' 'EXCHANGE' '#ffffff' 14 # 11 entry label
box 110 154 255 177 '#405020' '#c0e080' 'WIRELESS' '#ffffff' 12 # 12
box 131 42 150 60 '#c04040' '#ffc0c0'                       # 19 button icons
box 151 42 169 60 '#40a040' '#c0ffc0'                       # 20
box 169 42 188 60 '#4060c0' '#c0d0ff'                       # 21
box 188 42 208 60 '#c0a040' '#fff0c0'                       # 22
box 203 78 244 98 '#603040' '#e0a0b0' 'YES' '#ffffff' 11    # 23
# 24 and 25 as the Western editions lay them out (SetupLanguageLayout): 24
# widened to x 248, 25 the tab at the top right.
box 162 61 248 77 '#306050' '#a0e0d0' 'NO' '#ffffff' 10     # 24
box 224 0 256 16 '#505050' '#d0d0d0'                        # 25
box 208 41 249 61 '#603040' '#e0a0b0' 'BACK' '#ffffff' 10   # 26
box 110 197 237 216 '#204848' '#80d0d0' 'NO MEMORY STICK' '#ffffff' 9 # 29
box 246 241 256 255 '#e0e0e0' '#ffffff'                     # 30 corner notice
convert -size 256x256 xc:none +antialias "${args[@]}" "$out/0-panels.png"

# Picture 3: records 13, 17, 18, 27 and 28 of the bars.
args=()
box 0 0 256 21 '#1a2850' '#5a78c0' 'MENU' '#e8f0ff' 13 # 13 header bar: the pause, data and wireless menus all show it
box 29 22 213 37 '#22346a' '#22346a'                             # 27 left cap
box 213 22 256 39 '#22346a' '#5a78c0'                            # 28 right cap
box 118 39 190 68 '#1a2850' '#5a78c0'                            # 17 footer bar
box 191 39 256 68 '#1a2850' '#1a2850' 'VOSK' '#e8c040' 14        # 18 footer caption
convert -size 256x68 xc:none +antialias "${args[@]}" "$out/1-bars.png"

# Picture 4: records 15 and 16, two rings.
convert -size 392x242 xc:none +antialias -fill none -strokewidth 10 \
  -stroke '#ffffff' -draw 'circle 121,121 121,6' -strokewidth 4 -draw 'line 121,6 121,236' \
  -draw 'line 6,121 236,121' -strokewidth 8 -draw 'circle 318,74 318,6' -strokewidth 3 \
  -draw 'line 250,74 386,74' "$out/2-rings.png"

# Picture 5: record 14, a wheel with six spokes.
convert -size 392x392 xc:none +antialias -fill none -stroke '#ffffff' -strokewidth 12 \
  -draw 'circle 196,196 196,10' -strokewidth 6 -draw 'circle 196,196 196,120' \
  -draw 'line 196,10 196,382' -draw 'line 35,103 357,289' -draw 'line 35,289 357,103' \
  "$out/3-wheel.png"
