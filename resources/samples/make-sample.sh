#!/bin/bash
# Writes sample.pdf beside this script: two Letter pages, page 1 text and
# page 2 a synthetic photo-like colour image (a sky, hills, a sun and a
# lake, drawn as smooth colour fields with some grain), from the PostScript
# below, with ghostscript's ps2pdf.  The result is committed; run this again
# only to change it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
command -v ps2pdf > /dev/null || { echo "make-sample.sh: ps2pdf (ghostscript) is needed" >&2; exit 1; }
ps=$(mktemp --suffix=.ps)
trap 'rm -f "$ps"' EXIT
cat > "$ps" <<'PS'
%!PS-Adobe-3.0
%%Pages: 2
%%BoundingBox: 0 0 612 792
%%EndComments
%%Page: 1 1
/Times-Bold findfont 28 scalefont setfont
72 700 moveto (Orv Tessel sample page) show
/Times-Roman findfont 12 scalefont setfont
/line 660 def
/say { 72 line moveto show /line line 16 sub def } def
(This page is text: a heading, body lines and a small table, printed by the Tessel1) say
(driver through the CUPS scheduler.  Page 2 holds a photo-like colour image.) say
() say
(The quick brown fox jumps over the lazy dog.  0123456789) say
(ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz) say
() say
/Courier findfont 10 scalefont setfont
(resolution   600 x 600 dpi) say
(media        US Letter, 8.5 x 11 in) say
(colour       RGB and black, 8 bits a sample) say
0.5 setlinewidth
72 400 468 100 rectstroke
/Helvetica findfont 9 scalefont setfont
0 1 9 { /i exch def 72 i 46.8 mul add 380 moveto i 10 mul 3 string cvs show } for
showpage
%%Page: 2 2
% A 480 x 360 image, computed sample by sample.
/w 480 def /h 360 def
/row w 3 mul string def
/seed 12345 def
/grain { /seed seed 1103515245 mul 12345 add 2147483647 and def seed 16 idiv 13 mod 6 sub } def
/clamp { dup 0 lt { pop 0 } if dup 255 gt { pop 255 } if cvi } def
/pixel { % x y -> r g b (0..255, reals)
  /py exch def /px exch def
  /hill px 2.2 mul sin 40 mul 130 add px 0.9 mul cos 25 mul add def
  py hill lt {
    py 80 lt
    { % the lake: the sky mirrored, darker, with ripples
      /k py 9 mul px 0.5 mul add sin 12 mul def
      60 k add  110 k add  170 py 0.3 mul add k add }
    { % the hills: greens, lighter towards the top
      /t py hill div def
      40 t 70 mul add px 3 mul sin 15 mul add
      100 t 80 mul add py 7 mul sin 10 mul add
      30 t 30 mul add }
    ifelse
  } {
    % the sky: blue to pale, with the sun at (360, 290)
    /t py h div def
    /d px 360 sub dup mul py 290 sub dup mul add sqrt def
    /sun 40 d sub 6 mul 0 max 200 min def
    90 t 120 mul add sun add  150 t 80 mul add sun 0.8 mul add  230 t 20 mul add
  } ifelse
} def
/max { 2 copy lt { exch } if pop } def
/min { 2 copy gt { exch } if pop } def
/y h def
/nextrow {
  /y y 1 sub def
  0 1 w 1 sub {
    /x exch def
    x y pixel
    grain add clamp row x 3 mul 2 add 3 -1 roll put
    grain add clamp row x 3 mul 1 add 3 -1 roll put
    grain add clamp row x 3 mul 3 -1 roll put
  } for
  row
} def
gsave
36 126 translate 540 405 scale
w h 8 [w 0 0 h neg 0 h] /nextrow load false 3 colorimage
grestore
/Helvetica findfont 12 scalefont setfont
36 100 moveto (A synthetic photo: smooth colour fields, a soft light source and grain.) show
showpage
%%EOF
PS
ps2pdf -dPDFSETTINGS=/prepress -sPAPERSIZE=letter -dAutoFilterColorImages=false \
  -dColorImageFilter=/FlateEncode "$ps" "$here/sample.pdf"
echo "make-sample.sh: wrote $here/sample.pdf"
