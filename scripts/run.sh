#!/usr/bin/env bash
# The run command: prints the sample document as a user would, and shows
# what the printer received.
#
# Builds the project, starts the simulated printer (tests/printer-sim) on a
# loopback port and a private CUPS scheduler (tests/cupsd/run-job.sh) with
# a Tessel_C620 queue on it (the driver writes the queue's PPD from
# resources/ppd/base/Tessel_C620.ppd), prints resources/samples/sample.pdf with lp,
# shows the job's progress and the driver's status lines while it prints,
# then decodes the bytes the printer received into one PNG per page under
# build/run/ and reports the files, pages, resolution, bytes, and the
# driver's CPU time and peak memory (from the usage block the driver logs
# at its end).  It leaves nothing running.  The scheduler part needs root:
# without it, it runs through sudo.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)"

if [ -x build/tools/modelcheck/orv-modelcheck ]; then
  ORV_ROOT="$PWD/build/root" build/tools/modelcheck/orv-modelcheck
fi

bundle=$PWD/build/root/Library/Printers/orv/cups/Tessel1.driver
sim=$PWD/build/tests/printer-sim/printer-sim
decoder=$PWD/build/tools/pcldecode/orv-pcldecode
document=$PWD/resources/samples/sample.pdf
run=$PWD/build/run
rm -rf "$run"
mkdir -p "$run"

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

# The simulated printer: records every byte it receives.
echo '<plist version="1.0"><array/></plist>' > "$run/printer.plist"
"$sim" appsocket --script "$run/printer.plist" --record "$run/received.prn" \
  --port-file "$run/printer.port" > "$run/printer.log" 2>&1 &
printer=$!
for _ in $(seq 1 100); do [ -s "$run/printer.port" ] && break; sleep 0.05; done
port=$(cat "$run/printer.port" 2>/dev/null || true)
[ -n "$port" ] || { echo "run: the simulated printer did not start" >&2; cat "$run/printer.log" >&2; exit 1; }
uri="socket://127.0.0.1:$port/?snmp=false"
echo "run: simulated printer on $uri"
echo "run: printing $document on a Tessel_C620 queue (its PPD written by the driver)"

$sudo bash tests/cupsd/run-job.sh --bundle "$bundle" --out "$run/cupsd" --model Tessel_C620 \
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
  exit 1
fi
$sudo chown -R "$(id -u):$(id -g)" "$run/cupsd" 2>/dev/null || true

state=$(cat "$run/cupsd/job-state")
echo "run: job state: $state"
grep -E '\] (ERROR|WARNING): ' "$run/cupsd/job-log" | sed 's/^[A-Z] \[[^]]*\] \[Job [0-9]*\] /  driver: /' || true
[ "$state" = completed ] || { echo "run: the job did not complete; see $run/cupsd/job-log" >&2; exit 1; }

bytes=$(stat -c %s "$run/received.prn" 2>/dev/null || echo 0)
echo "run: the printer received $bytes bytes: $run/received.prn"
"$decoder" --png "$run" "$run/received.prn" | tee "$run/pages.txt"
pages=$(grep -c 'page-[0-9]*\.png' "$run/pages.txt" || true)
resolution=$(sed -n 's/.*pixels, \(.*\)$/\1/p' "$run/pages.txt" | sort -u | paste -sd, -)
echo "run: $pages pages at ${resolution:-unknown resolution}"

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
  exit 1
fi
[ "$pages" -gt 0 ] || { echo "run: no page was decoded" >&2; exit 1; }
echo "run: files: $run/page-*.png, the job's log $run/cupsd/job-log"
