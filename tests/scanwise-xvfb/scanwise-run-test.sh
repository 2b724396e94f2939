#!/usr/bin/env bash
# The run command's Scanwise step (scripts/lib/scanwise.sh) while another
# Scanwise of the same user is open (offscreen, in the same TMPDIR): the
# step succeeds, scan.tif (the one file saved) is the drag's rectangle, the
# files and the picture have the sizes it printed, its
# Xvfb and everything it started are gone, and the other Scanwise is still
# running.
#
# Usage: scanwise-run-test.sh SCRIPTS_LIB BUILD
set -euo pipefail
lib=$1
build=$2
# shellcheck source=/dev/null
source "$lib/xvfb.sh"
# shellcheck source=/dev/null
source "$lib/scanwise.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/orv-scanwise-run-test.XXXXXX")
other=""
cleanup() {
  if [ -n "$other" ]; then
    kill -KILL "$other" 2>/dev/null || true
    wait "$other" 2>/dev/null || true
  fi
  exec 3<&- 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "scanwise-run-test: $*" >&2
  exit 1
}

app=$build/root/Applications/Orvane/Scanwise.app/Contents/MacOS/Scanwise
mkdir -p "$work/tmp" "$work/config"
cat > "$work/scanner.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>connected</key><array><integer>1025</integer></array>
<key>products</key><dict><key>1025</key><dict><key>entries</key>
<dict><key>convolution</key><dict/><key>dither</key><dict/></dict></dict></dict></dict></plist>
PLIST
printf 'grab window %s\nwait NoSuchNotification 600\n' "$work/other.png" > "$work/other.txt"
mkfifo "$work/said"
# The user's other Scanwise: its first step's line says its window is up.
env -i PATH=/usr/bin:/bin HOME="$work" TMPDIR="$work/tmp" XDG_CONFIG_HOME="$work/config" \
  ORV_ROOT="$build/sim-root" ORV_SCANNER_SIM_SCRIPT="$work/scanner.plist" \
  QT_QPA_PLATFORM=offscreen "$app" --script "$work/other.txt" > "$work/said" 2> "$work/other.err" &
other=$!
exec 3< "$work/said"
read -r line <&3 || fail "the other Scanwise did not come up: $(cat "$work/other.err")"
[[ "$line" == "grab window "* ]] || fail "the other Scanwise said: $line"

out=$work/out
status=0
TMPDIR=$work/tmp orv_scanwise_run "$build" "$out" > "$work/run.log" 2>&1 || status=$?
cat "$work/run.log"
[ "$status" -eq 0 ] || fail "the step failed (status $status)"

# The sizes it printed are the files'.
for file in scan.tif scanwise.png; do
  printed=$(sed -n "s|.*$out/$file (\([0-9]*\) bytes).*|\1|p" "$work/run.log")
  [ -n "$printed" ] || fail "no size printed for $file"
  [ "$printed" -eq "$(stat -c %s "$out/$file")" ] || fail "$file: printed $printed bytes"
done
read -r width height < <(od -An -tu4 --endian=big -j16 -N8 "$out/scanwise.png")
grep -q "scanwise.png, $width x $height pixels" "$work/run.log" ||
  fail "the picture is $width x $height pixels, not what the step printed"
[ "$width" -gt 100 ] && [ "$height" -gt 100 ] || fail "the picture is only $width x $height"

# scan.tif is the drag's rectangle (the selection printed after the drag, in
# 1/300 inch at its resolution), the one file saved.
[ ! -e "$out/scan01.tif" ] || fail "a second file was saved: the found photo was kept"
read -r left top right bottom dpi < <(sed -n \
  's/^  selection \([0-9]*\),\([0-9]*\),\([0-9]*\),\([0-9]*\) resolution \([0-9]*\)$/\1 \2 \3 \4 \5/p' \
  "$work/run.log" | tail -n 1)
[ -n "$dpi" ] && [ "$right" -gt "$left" ] || fail "no selection printed after the drag"
read -r width height < <(tiffinfo "$out/scan.tif" 2>/dev/null |
  sed -n 's/.*Image Width: \([0-9]*\) Image Length: \([0-9]*\).*/\1 \2/p' | head -n 1)
grep -q "scan.tif, $width x $height pixels" "$work/run.log" ||
  fail "scan.tif is $width x $height pixels, not what the step printed"
for pair in "$width $((right - left))" "$height $((bottom - top))"; do
  read -r pixels units <<< "$pair"
  # The rectangle at its resolution, to a pixel.
  distance=$((pixels * 300 - units * dpi))
  [ "${distance#-}" -le 300 ] ||
    fail "scan.tif is $width x $height pixels, not the selection $left,$top,$right,$bottom at $dpi dpi"
done

# Its X server is gone; the other Scanwise is still there and never failed.
server=$(sed -n 's/.*(Xvfb \([0-9]*\)).*/\1/p' "$work/run.log")
[ -n "$server" ] || fail "no Xvfb pid printed"
if kill -0 "$server" 2>/dev/null; then fail "its Xvfb $server still runs"; fi
kill -0 "$other" 2>/dev/null || fail "the other Scanwise ended: $(cat "$work/other.err")"
if grep -q "Scanwise script:" "$work/other.err"; then fail "the other failed: $(cat "$work/other.err")"; fi
kill -TERM "$other"
wait "$other" 2>/dev/null || true
other=""
echo "scanwise-run-test: passed"
