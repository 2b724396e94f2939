# Scanwise under a private X server for the run command, sourced by it
# (with xvfb.sh beside it).
#
# orv_scanwise_run BUILD OUT: Scanwise from BUILD's root on the simulated
# scanner (BUILD/sim-root), on Qt's xcb platform on a private Xvfb, with a
# temporary folder, home and preferences folder of its own (the automatics
# off, the saved file's folder not opened), removed at the end: 100 dpi,
# Scan, Clear All (the photo the preview found goes, as a person removes it
# before selecting their own), a drag over the whole preview, Accept, the
# save panel answered with OUT/scan.tif (the drag's rectangle, the one
# file saved), then OUT/scanwise.png, the X server's picture of the
# window's region once the preview is back after the save (the window's
# pass after Accept ends). Prints the steps, the TIFF's and the picture's
# pixel sizes, the files' sizes and the seconds. The X server is stopped and nothing it started is
# left running; another Scanwise of the user keeps its own folder and goes
# on. Returns 1 saying why when a step fails.

orv_scanwise_run() {
  local build=$1 out=$2 app private started status width height file
  app=$build/root/Applications/Orvane/Scanwise.app/Contents/MacOS/Scanwise
  mkdir -p "$out"
  rm -f "$out"/scan*.tif "$out/scanwise.png" "$out/scanwise.log"
  private=$(mktemp -d "${TMPDIR:-/tmp}/orv-scanwise.XXXXXX") || return 1
  mkdir -p "$private/tmp" "$private/config"
  cat > "$private/config/com.orv.scanwise.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>AutoType</key><integer>0</integer>
<key>AutoExpose</key><integer>0</integer><key>AutoColor</key><integer>0</integer>
<key>EnhancedColor</key><integer>0</integer><key>OpenFolder</key><integer>0</integer></dict></plist>
PLIST
  # The simulator's first product with the convolution and dither entries
  # its model class sends before each scan, showing its coordinates image.
  cat > "$private/scanner.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>connected</key><array><integer>1025</integer></array>
<key>products</key><dict><key>1025</key><dict><key>entries</key>
<dict><key>convolution</key><dict/><key>dither</key><dict/></dict>
<key>image</key><dict><key>kind</key><string>coordinates</string></dict></dict></dict></dict></plist>
PLIST
  cat > "$private/script.txt" <<SCRIPT
set mResolutionMenu 100
choose 100
wait ScanEndedNotification 60
photos
choose 307
drag -1000,-1000 10000,10000
selection
save $out/scan.tif
click mAcceptButton
wait-file $out/scan.tif 60
wait ScanEndedNotification 60
photos
grab-screen $out/scanwise.png
quit
SCRIPT
  if ! orv_xvfb_start; then
    rm -rf "$private"
    return 1
  fi
  echo "run: Scanwise on $ORV_XVFB_DISPLAY (Xvfb $ORV_XVFB_PID), its script:"
  sed 's/^/  /' "$private/script.txt"
  started=$(date +%s.%N)
  status=0
  env -i PATH=/usr/bin:/bin HOME="$private" TMPDIR="$private/tmp" \
    XDG_CONFIG_HOME="$private/config" ORV_ROOT="$build/sim-root" \
    ORV_SCANNER_SIM_SCRIPT="$private/scanner.plist" QT_QPA_PLATFORM=xcb \
    DISPLAY="$ORV_XVFB_DISPLAY" timeout -s KILL 300 \
    "$app" --script "$private/script.txt" > "$out/scanwise.log" 2>&1 || status=$?
  orv_xvfb_stop
  # Whatever still has the run's temporary folder in its environment was
  # started by it.
  local left
  left=$(grep -lzx "TMPDIR=$private/tmp" /proc/[0-9]*/environ 2>/dev/null || true)
  rm -rf "$private"
  if [ -n "$left" ]; then
    echo "run: Scanwise left processes running: $left" >&2
    return 1
  fi
  echo "run: Scanwise's steps, as it printed them:"
  grep -v '^QStandardPaths:' "$out/scanwise.log" | sed 's/^/  /'
  if [ "$status" -ne 0 ]; then
    echo "run: Scanwise ended with status $status" >&2
    return 1
  fi
  for file in "$out/scan.tif" "$out/scanwise.png"; do
    [ -s "$file" ] || { echo "run: Scanwise wrote no $file" >&2; return 1; }
  done
  # Saved once: the drag's rectangle alone.
  for file in "$out"/scan?*.tif; do
    [ -e "$file" ] || continue
    echo "run: Scanwise saved more than the drag's rectangle: $file" >&2
    return 1
  done
  read -r width height < <(tiffinfo "$out/scan.tif" 2>/dev/null |
    sed -n 's/.*Image Width: \([0-9]*\) Image Length: \([0-9]*\).*/\1 \2/p' | head -n 1)
  echo "run: the drag's rectangle: $out/scan.tif, $width x $height pixels"
  # The PNG's header: width and height, big-endian, at bytes 16 and 20.
  read -r width height < <(od -An -tu4 --endian=big -j16 -N8 "$out/scanwise.png")
  echo "run: the screen's picture of the window: $out/scanwise.png, $width x $height pixels"
  echo "run: files: $out/scan.tif ($(stat -c %s "$out/scan.tif") bytes)," \
    "$out/scanwise.png ($(stat -c %s "$out/scanwise.png") bytes)"
  awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "run: Scanwise took %.2f s\n", b - a }'
}
