#!/bin/bash
# Writes the print benchmark's pages into OUTDIR, from the PostScript below,
# with ghostscript:
#   dense-text.pdf   one Letter page of 10-point text in two columns, edge to
#                    edge of the margins
#   noisy-photo.pdf  one Letter page of a photo-like colour picture under
#                    grain at 600 dpi (every device pixel its own)
#   mix.pdf          ten pages: the text page and the photo page in turn
# The same pages every time (a fixed seed).
#
#   make-pages.sh OUTDIR
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: make-pages.sh OUTDIR" >&2; exit 1; }
out=$1
command -v gs > /dev/null || { echo "make-pages.sh: gs (ghostscript) is needed" >&2; exit 1; }
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/text.ps" <<'PS'
%!PS-Adobe-3.0
%%BoundingBox: 0 0 612 792
%%Pages: 1
%%EndComments
%%Page: 1 1
/seed 271828 def
/rnd { /seed seed 1103515245 mul 12345 add 2147483647 and def seed -8 bitshift } def
/words [(the) (printer) (driver) (renders) (each) (band) (of) (rows) (into) (commands)
  (while) (a) (page) (of) (dense) (text) (fills) (both) (columns) (with) (words) (and)
  (numbers) (1997) (42) (resolution) (halftone) (colour) (black) (is) (sent) (to) (the)
  (device) (quickly) (enough) (that) (nobody) (waits) (for) (it) (Letter) (paper)] def
/Times-Roman findfont 10 scalefont setfont
/space ( ) stringwidth pop def
/column { % x -> fills one column 261 pt wide from the top margin down
  /left exch def
  /y 756 def
  { y 36 lt { exit } if
    left y moveto
    /used 0 def
    { /w words rnd words length mod get def
      /ww w stringwidth pop def
      used ww add 261 gt { exit } if
      w show space 0 rmoveto
      /used used ww add space add def } loop
    /y y 11.5 sub def } loop
} def
36 column
315 column
showpage
%%EOF
PS

# The picture: smooth fields (sky, hills, a sun) as a small image the
# rasteriser interpolates to the page, then twice again, a little lighter
# and a little darker, each through a mask of random dots at device
# resolution: grain of a few levels on every device pixel.
cat > "$work/photo.ps" <<'PS'
%!PS-Adobe-3.0
%%BoundingBox: 0 0 612 792
%%Pages: 1
%%EndComments
%%Page: 1 1
/seed 314159 def
/rnd { /seed seed 1103515245 mul 12345 add 2147483647 and def seed -16 bitshift 255 and } def
/w 204 def /h 264 def
/max { 2 copy lt { exch } if pop } def
/min { 2 copy gt { exch } if pop } def
/clamp { dup 0 lt { pop 0 } if dup 255 gt { pop 255 } if cvi } def
% The picture's samples, computed once.
/picture w h mul 3 mul string def
0 1 h 1 sub { /y exch def
  0 1 w 1 sub { /x exch def
    /yy h 1 sub y sub def
    /hill x 2.5 mul sin 30 mul 110 add x 1.1 mul cos 20 mul add def
    yy hill lt
    { /t yy hill div def
      40 t 80 mul add  90 t 90 mul add x 7 mul sin 20 mul add  30 t 40 mul add }
    { /t yy h div def
      /d x 150 sub dup mul yy 220 sub dup mul add sqrt def
      /sun 30 d sub 7 mul 0 max 180 min def
      80 t 130 mul add sun add  140 t 90 mul add sun 0.7 mul add  225 t 25 mul add }
    ifelse
    /o y w mul x add 3 mul def
    clamp picture o 2 add 3 -1 roll put
    clamp picture o 1 add 3 -1 roll put
    clamp picture o 3 -1 roll put
  } for
} for
/DeviceRGB setcolorspace
/picturedict { % decode -> image dictionary
  /dec exch def
  << /ImageType 1 /Width w /Height h /BitsPerComponent 8 /Decode dec
     /ImageMatrix [w 0 0 h neg 0 h] /DataSource picture /Interpolate true >>
} def
% A pool of random bytes (a prime length); each mask row is a slice of it
% at an offset that moves by another prime, so no two neighbouring rows
% are alike.  Two bytes ANDed: a quarter of the bits set.
/pool 65521 string def
0 1 65520 { pool exch rnd rnd and put } for
/mw 5100 def /mh 6600 def /mrow mw 7 add 8 idiv def
/grain { % decode offset -> the picture so decoded where the mask is set
  /off exch def
  picturedict /data exch def
  << /ImageType 3 /InterleaveType 3
     /DataDict data
     /MaskDict << /ImageType 1 /Width mw /Height mh /BitsPerComponent 1 /Decode [1 0]
                  /ImageMatrix [mw 0 0 mh neg 0 mh]
                  /DataSource { pool off mrow getinterval
                                /off off 7919 add 65521 mrow sub mod def } >>
  >> image
} def
gsave 612 792 scale
[0 1 0 1 0 1] picturedict image
[0.04 1 0.04 1 0.04 1] 0 grain
[0 0.95 0 0.95 0 0.95] 30011 grain
grestore
showpage
%%EOF
PS

pdf() { gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=pdfwrite -sPAPERSIZE=letter -o "$@"; }
pdf "$out/dense-text.pdf" "$work/text.ps"
pdf "$out/noisy-photo.pdf" "$work/photo.ps"
mix=()
for _ in 1 2 3 4 5; do mix+=("$out/dense-text.pdf" "$out/noisy-photo.pdf"); done
pdf "$out/mix.pdf" "${mix[@]}"
