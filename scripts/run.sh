#!/usr/bin/env bash
# The run command: prints the sample document as a user would, and shows
# what the printer received.
#
# Builds the project, then for each model, Tessel_C620 and Tessel_H840:
# starts the simulated printer (tests/printer-sim) on a loopback port and a
# private CUPS scheduler (tests/cupsd/run-job.sh) with a queue for the model
# on it (the driver writes the queue's PPD from resources/ppd/base/), prints
# resources/samples/sample.pdf with lp, shows the job's progress and the
# driver's status lines while it prints, then decodes the bytes the printer
# received under build/run/<model>/ and reports the files, pages,
# resolution, bytes, and the driver's CPU time and peak memory (from the
# usage block the driver logs at its end).  The C620 prints contone rows:
# one PNG per page.  The H840 reads its printer's status (a two-way link),
# so it halftones: one bitmap per page and ink plane, with each plane's ink
# density.  Then it scans with orv-scan from the simulated scanner and
# SANE's test backend ("Color pattern") to TIFF, PNG and a 2-page PDF under
# build/run/scan-sim/ and build/run/scan-sane/, and runs Scanwise itself on
# a private Xvfb (scripts/lib/scanwise.sh): Scan, a drag, Accept and the save
# panel on the simulated scanner at 100 dpi into build/run/scanwise/scan.tif,
# and the screen's picture of its window, build/run/scanwise/scanwise.png.
# Last it writes 1 x 5
# generated JPEG tiles of 1600 x 1200 under build/run/stitch/tiles/ with
# orv-stitchtiles and stitches them with orv-stitch into
# build/run/stitch/panorama.jpg, with its report; then runs the sample
# photo workflow (stitch, save, notify) with orv-stitch --workflow on a copy
# of the set whose first tile is stored turned (EXIF orientation 6), the
# save answered with build/run/stitch/workflow.jpg, the save sheet's picture
# in build/screens/stitch/save-sheet.png.  It leaves nothing running.  The scheduler part needs root: without it, it runs
# through sudo.  ORV_JOBS, when set, is the number of parallel jobs of the
# build (default: every processor), as for the test command.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/xvfb.sh
source scripts/lib/scanwise.sh
bash scripts/setup.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "${ORV_JOBS:-$(nproc)}"

if [ -x build/tools/modelcheck/orv-modelcheck ]; then
  ORV_ROOT="$PWD/build/root" build/tools/modelcheck/orv-modelcheck
fi

bundle=$PWD/build/root/Library/Printers/orv/cups/Tessel1.driver
sim=$PWD/build/tests/printer-sim/printer-sim
decoder=$PWD/build/tools/pcldecode/orv-pcldecode
document=$PWD/resources/samples/sample.pdf
runs=$PWD/build/run
rm -rf "$runs"
mkdir -p "$runs"

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  echo "run: the private scheduler runs filters as lp and needs root: using sudo"
  sudo="sudo"
fi

printer=""
job=""
cleanup() {
  local pid
  for pid in $job $printer; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# Prints the sample on a queue for model $1 and reports what the printer
# received, under build/run/$1/.
print_on() {
  local model=$1 run=$runs/$1 port uri shown line status state bytes pages resolution
  local usage user system rss
  mkdir -p "$run"
  echo
  echo "run: === $model ==="
  # The simulated printer: records every byte it receives.
  echo '<plist version="1.0"><array/></plist>' > "$run/printer.plist"
  "$sim" appsocket --script "$run/printer.plist" --record "$run/received.prn" \
    --port-file "$run/printer.port" > "$run/printer.log" 2>&1 &
  printer=$!
  for _ in $(seq 1 100); do [ -s "$run/printer.port" ] && break; sleep 0.05; done
  port=$(cat "$run/printer.port" 2>/dev/null || true)
  [ -n "$port" ] || { echo "run: the simulated printer did not start" >&2; cat "$run/printer.log" >&2; return 1; }
  uri="socket://127.0.0.1:$port/?snmp=false"
  echo "run: simulated printer on $uri"
  echo "run: printing $document on a $model queue (its PPD written by the driver)"

  $sudo bash tests/cupsd/run-job.sh --bundle "$bundle" --out "$run/cupsd" --model "$model" \
    --device "$uri" --document "$document" --timeout 120 --watch > "$run/run-job.log" 2>&1 &
  job=$!
  # The job's progress and the driver's status lines, as the queue shows
  # them while the job prints (one line for each change).
  shown=""
  while kill -0 "$job" 2>/dev/null; do
    if [ -f "$run/cupsd/watch" ]; then
      while IFS=$'\t' read -r ms reasons message state _; do
        line="${state#job=}  ${message#message=}  (${reasons#reasons=})"
        [ "$line" = "$shown" ] && continue
        printf '  %6s ms  %s\n' "$ms" "$line"
        shown=$line
      done < <(tail -n 1 "$run/cupsd/watch" 2>/dev/null)
    fi
    sleep 0.2
  done
  set +e
  wait "$job"
  status=$?
  set -e
  job=""
  kill "$printer" 2>/dev/null || true
  wait "$printer" 2>/dev/null || true
  printer=""
  if [ "$status" -ne 0 ]; then
    echo "run: the print job could not be run (status $status):" >&2
    cat "$run/run-job.log" >&2
    return 1
  fi
  $sudo chown -R "$(id -u):$(id -g)" "$run/cupsd" 2>/dev/null || true

  state=$(cat "$run/cupsd/job-state")
  echo "run: job state: $state"
  grep -E '\] (ERROR|WARNING): ' "$run/cupsd/job-log" | sed 's/^[A-Z] \[[^]]*\] \[Job [0-9]*\] /  driver: /' || true
  [ "$state" = completed ] || { echo "run: the job did not complete; see $run/cupsd/job-log" >&2; return 1; }

  bytes=$(stat -c %s "$run/received.prn" 2>/dev/null || echo 0)
  echo "run: the printer received $bytes bytes: $run/received.prn"
  # Pages are numbered below in the order the printer received them.
  if grep -q '^\*DefaultOutputOrder: Reverse' "$run/cupsd/queue.ppd" 2>/dev/null; then
    echo "run: the model stacks its pages face up, so the driver sent them last page first:" \
      "page 1 below is the document's last page"
  fi
  local files
  if grep -aq PVSL "$run/received.prn"; then
    # The halftoning road: its resource packets head the job.
    echo "run: the driver halftoned the job (a two-way link to the printer)"
    "$decoder" --planes "$run" "$run/received.prn" | tee "$run/pages.txt"
    pages=$(sed -n 's|.*/page-\([0-9]*\)-plane-[0-9]*\.pbm:.*|\1|p' "$run/pages.txt" | sort -u | wc -l)
    # A plane without a dot on its page has no width in the stream.
    resolution=$(sed -n 's/.*: \([0-9]*x[0-9]*\) pixels.*/\1/p' "$run/pages.txt" | sort -n | tail -n 1)
    local dpi
    dpi=$(sed -n 's/^\*DefaultResolution: *//p' "$run/cupsd/queue.ppd" 2>/dev/null | head -n 1)
    echo "run: $pages pages, planes of up to ${resolution:-no} pixels at ${dpi:-the queue resolution};" \
      "each plane's ink density (planes in the order sent: K, C, M, Y):"
    set +e
    "$decoder" --stats --halftoned "$run/received.prn" > "$run/stats.txt"
    set -e
    grep -E '^page [0-9]+ plane [0-9]+ size' "$run/stats.txt" |
      sed -e 's/^page \([0-9]*\) plane \([0-9]*\) size 0x.*$/  page \1 plane \2: empty, no dots sent/' -e t \
        -e 's/^page \([0-9]*\) plane \([0-9]*\) size \([^ ]*\) tile.*density \(.*\)$/  page \1 plane \2: density \4/'
    files="$run/page-*-plane-*.pbm (their statistics per tile: $run/stats.txt)"
  else
    echo "run: the driver sent contone rows"
    "$decoder" --png "$run" "$run/received.prn" | tee "$run/pages.txt"
    pages=$(grep -c 'page-[0-9]*\.png' "$run/pages.txt" || true)
    resolution=$(sed -n 's/.*pixels, \(.*\)$/\1/p' "$run/pages.txt" | sort -u | paste -sd, -)
    echo "run: $pages pages at ${resolution:-unknown resolution}"
    files="$run/page-*.png"
  fi

  # The driver's own usage block, logged at its end.
  usage=$(grep -A3 'Tessel1) used, without its children:' "$run/cupsd/job-log" || true)
  user=$(echo "$usage" | sed -n 's/.*user   time    used: \([0-9]*\)\\*" \([0-9]*\).*/\1.\2/p')
  system=$(echo "$usage" | sed -n 's/.*system time    used: \([0-9]*\)\\*" \([0-9]*\).*/\1.\2/p')
  rss=$(echo "$usage" | sed -n 's/.*max  resident  size: \([0-9]*\).*/\1/p')
  if [ -n "$user" ] && [ -n "$system" ] && [ -n "$rss" ]; then
    awk -v u="$user" -v s="$system" -v r="$rss" 'BEGIN {
      split(u, a, "."); split(s, b, ".");
      printf "run: driver CPU %.3f s (user %.3f, system %.3f), peak memory %.1f MiB\n",
        a[1] + a[2] / 1e6 + b[1] + b[2] / 1e6, a[1] + a[2] / 1e6, b[1] + b[2] / 1e6, r / 1024 }'
  else
    echo "run: the driver logged no usage block" >&2
    return 1
  fi
  [ "$pages" -gt 0 ] || { echo "run: no page was decoded" >&2; return 1; }
  echo "run: files: $files, the job's log $run/cupsd/job-log"
}

# Scans with orv-scan, as the scanning application does without its window,
# from scanner $1 ("sim" or "sane") into build/run/scan-$1/: a preview and a
# TIFF, a PNG, and a 2-page PDF. The simulated scanner runs from its own
# installation (build/sim-root); SANE's test backend from the build root,
# enabled only in a private SANE configuration folder.
scan_with() {
  local which=$1 run=$runs/scan-$1 root label file
  local -a env
  mkdir -p "$run"
  if [ "$which" = sim ]; then
    root=$PWD/build/sim-root
    label="the simulated scanner (tests/scanner-sim)"
    # The simulator's first product with the convolution and dither entries
    # its model class sends before each scan.
    cat > "$run/scanner.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>connected</key><array><integer>1025</integer></array>
<key>products</key><dict><key>1025</key><dict><key>entries</key>
<dict><key>convolution</key><dict/><key>dither</key><dict/></dict></dict></dict></dict></plist>
PLIST
    env=(ORV_ROOT="$root" ORV_SCANNER_SIM_SCRIPT="$run/scanner.plist"
      ORV_SCANNER_SIM_RECORD="$run/journal.txt")
  else
    root=$PWD/build/root
    label="SANE's test backend, \"Color pattern\" (private SANE_CONFIG_DIR $run/sane.d)"
    mkdir -p "$run/sane.d"
    echo test > "$run/sane.d/dll.conf"
    printf '%s\n' 'number_of_devices 1' 'test-picture "Color pattern"' > "$run/sane.d/test.conf"
    env=(ORV_ROOT="$root" SANE_CONFIG_DIR="$run/sane.d" SANE_DEFAULT_DEVICE=test:0)
  fi
  echo
  echo "run: === scanning from $label ==="
  for file in scan.tif scan.png scan.pdf; do
    local -a options=(--preview --resolution 100)
    [ "$file" = scan.pdf ] && options+=(--pages 2)
    echo "run: orv-scan ${options[*]} --save $run/$file"
    if ! env "${env[@]}" "$scan" "${options[@]}" --save "$run/$file" > "$run/$file.log" 2>&1; then
      sed 's/^/  /' "$run/$file.log" >&2
      echo "run: the scan to $file failed" >&2
      return 1
    fi
    sed 's/^orv-scan: /  /' "$run/$file.log"
    [ -s "$run/$file" ] || { echo "run: orv-scan wrote no $file" >&2; return 1; }
  done
  echo "run: files: $run/scan.tif, $run/scan.png, $run/scan.pdf ($(stat -c %s "$run/scan.tif")," \
    "$(stat -c %s "$run/scan.png") and $(stat -c %s "$run/scan.pdf") bytes)"
}

# Scanwise on the simulated scanner under a private X server, its own
# temporary, home and preferences folders, into build/run/scanwise/.
scanwise_on_x() {
  echo
  echo "run: === Scanwise on the simulated scanner, on a private X server ==="
  orv_scanwise_run "$PWD/build" "$runs/scanwise"
}

# Writes 1 x 5 generated JPEG tiles and stitches them into a panorama under
# build/run/stitch/.
stitch_tiles() {
  local run=$runs/stitch
  local stitcher="$PWD/build/root/Library/Application Support/Orvane/orvAutomation.app/Contents/MacOS/orv-stitch"
  mkdir -p "$run"
  echo
  echo "run: === stitching a panorama ==="
  build/tools/stitchtiles/orv-stitchtiles --cols 5 --width 1600 --height 1200 --jitter-y 20 \
    --gain-low 0.95 --gain-high 1.05 --out "$run/tiles" | sed 's/^orv-stitchtiles: /  /'
  echo "run: orv-stitch --out $run/panorama.jpg $run/tiles/tile_*.jpg"
  if ! "$stitcher" --out "$run/panorama.jpg" "$run"/tiles/tile_*.jpg > "$run/stitch.log" 2>&1; then
    sed 's/^/  /' "$run/stitch.log" >&2
    echo "run: the stitch failed" >&2
    return 1
  fi
  echo "run: $(grep -c '^orv-stitch: progress ' "$run/stitch.log") progress lines"
  grep -v '^orv-stitch: progress ' "$run/stitch.log" | sed 's/^orv-stitch: /  /'
  [ -s "$run/panorama.jpg" ] || { echo "run: orv-stitch wrote no panorama" >&2; return 1; }
  echo "run: files: $run/panorama.jpg, the tiles and their truth in $run/tiles/"
}

# Makes a three-photo bed (8 x 6 in at 150 dpi, seed 1: the lid the
# simulated Z907's support folder holds), previews it on the simulator with
# automatic crop and multi-photo, prints the photos found and the truth's
# (orv-vardeen's scores of the same bed), and saves the first photo
# straightened under build/run/photos/.
find_photos() {
  local run=$runs/photos
  local -a env
  mkdir -p "$run"
  echo
  echo "run: === finding photos on the simulated scanner's bed ==="
  build/tools/scanbed/orv-scanbed photos "$run/bed.png" --resolution 150 --size 8,6 \
    --photo 3.5,2.5,2,1.6,3 --photo 3.5,2.5,6,1.6,-7 --photo 4,2.5,4,4.4,0 > /dev/null
  cat > "$run/scanner.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>connected</key><array><integer>1028</integer></array>
<key>products</key><dict><key>1028</key><dict><key>entries</key>
<dict><key>convolution</key><dict/><key>dither</key><dict/></dict>
<key>device-info</key><dict><key>model</key><string>Z907</string></dict>
<key>image</key><dict><key>kind</key><string>file</string><key>path</key><string>$run/bed.png</string></dict>
</dict></dict></dict></plist>
PLIST
  env=(ORV_ROOT="$PWD/build/sim-root" ORV_SCANNER_SIM_SCRIPT="$run/scanner.plist")
  echo "run: orv-scan --preview --auto-crop 1 --multi-photo 1 --analysis-mode 1"
  if ! env "${env[@]}" "$scan" --preview --auto-crop 1 --multi-photo 1 --analysis-mode 1 \
    > "$run/photos.log" 2>&1; then
    sed 's/^/  /' "$run/photos.log" >&2
    echo "run: the preview failed" >&2
    return 1
  fi
  grep -E '^orv-scan: ([0-9]+ photos|photo )' "$run/photos.log" | sed 's/^orv-scan: /  /'
  echo "run: the truth's photos against the finder's (orv-vardeen --truth, 150 dpi pixels)"
  build/tools/vardeen/orv-vardeen "$run/bed.png" --multi-photo 1 \
    --truth "$run/bed.png.truth.plist" | grep -E '^(region|truth)' | sed 's/^/  /'
  echo "run: orv-scan --preview --auto-crop 1 --straighten 1 --analysis-mode 0" \
    "--resolution 100 --save $run/photo.tif"
  if ! env "${env[@]}" "$scan" --preview --auto-crop 1 --straighten 1 --analysis-mode 0 \
    --resolution 100 --save "$run/photo.tif" > "$run/photo.log" 2>&1; then
    sed 's/^/  /' "$run/photo.log" >&2
    echo "run: the straightened save failed" >&2
    return 1
  fi
  grep -E '^orv-scan: (page 1 final|saved)' "$run/photo.log" | sed 's/^orv-scan: /  /'
  [ -s "$run/photo.tif" ] || { echo "run: orv-scan wrote no photo.tif" >&2; return 1; }
  echo "run: files: $run/bed.png and its truth, $run/photo.tif"
}

# The sample workflow on a copy of the tiles, the first stored turned.
stitch_workflow() {
  local run=$runs/stitch
  local stitcher="$PWD/build/root/Library/Application Support/Orvane/orvAutomation.app/Contents/MacOS/orv-stitch"
  local sample=resources/actions/workflows/StitchSaveNotify.plist
  echo "run: === the photo workflow: stitch, save, notify ==="
  rm -rf "$run/workflow" "$run/workflow.jpg"
  build/tools/stitchtiles/orv-stitchtiles --cols 5 --width 1600 --height 1200 --jitter-y 20 \
    --gain-low 0.95 --gain-high 1.05 --orientations --out "$run/workflow" > /dev/null
  mv "$run/workflow/turned_6.jpg" "$run/workflow/tile_00.jpg"
  local sheet=build/screens/stitch/save-sheet.png
  mkdir -p build/screens/stitch
  rm -f "$sheet"
  echo "run: orv-stitch --workflow $sample --out $run/workflow.jpg --save-sheet-png $sheet $run/workflow/tile_*.jpg"
  ORV_ROOT=$PWD/build/root QT_QPA_PLATFORM=offscreen \
    "$stitcher" --workflow "$sample" --out "$run/workflow.jpg" --save-sheet-png "$sheet" \
    "$run"/workflow/tile_*.jpg > "$run/workflow.log" 2>&1 || true
  grep '^orv-stitch: ' "$run/workflow.log" | sed 's/^orv-stitch: /  /'
  grep -q '^orv-stitch: actionDidEnd StitchAction' "$run/workflow.log" ||
    { echo "run: the workflow's stitch did not run" >&2; return 1; }
  grep -q '^orv-stitch: actionDidEnd StudioNotice' "$run/workflow.log" ||
    { echo "run: the workflow did not reach its notice step" >&2; return 1; }
  if [ -s "$run/workflow.jpg" ]; then
    echo "run: files: $run/workflow.jpg, the save sheet $sheet"
  else
    echo "run: the sample saved nothing" >&2
    return 1
  fi
}

scan=$PWD/build/root/Applications/Orvane/Scanwise.app/Contents/MacOS/orv-scan

print_on Tessel_C620
print_on Tessel_H840
scan_with sim
scan_with sane
scanwise_on_x
stitch_tiles
stitch_workflow
find_photos
echo
echo "run: done; everything is under $runs"
