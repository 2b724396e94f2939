#!/bin/bash
# Runs one print job through the driver under a private CUPS scheduler.
#
#   run-job.sh --bundle DIR --out DIR [--document FILE] [--option NAME=VALUE]...
#              [--setenv NAME=VALUE]... [--timeout SECONDS] [--keep]
#              [--ppd FILE | --model NAME | --base-ppd FILE] [--device URI]
#              [--watch] [--device-bytes FILE] [--cancel-after-page N]
#              [--cancel-on-reason KEYWORD] [--raster-queue DPI[,DPI]...]...
#              [--no-job] [--run PROGRAM [ARG]...]
#
# Starts cupsd on a free loopback port with its own folders (the machine's
# /etc/cups is never touched), copies the driver bundle into a private
# root-owned tree that is the driver's ORV_ROOT (passed by SetEnv in
# cups-files.conf), adds a queue whose PPD names the driver as its filter,
# submits the document, waits for the job to end and stops cupsd.
#
# --ppd gives the queue's PPD (it must name Tessel1 in *cupsFilter2; the
# default is a small PPD of the script's own); --model NAME instead writes
# it with the installed copy of the driver in its PPD mode from the base PPD
# resources/ppd/base/NAME.ppd (the model's OrvProductName and cupsVersion;
# the generator gets no device URI, so it never contacts the printer);
# --base-ppd FILE does the same from any base PPD (a copy with another
# cupsVersion, say).  --device gives its device URI (the default is
# file:///dev/null).  --watch samples the queue and the job every 0.2 s
# while the job runs; --device-bytes names the file whose size the samples
# show as the bytes the device received (a simulated printer's record).
# --cancel-after-page cancels the job (the cancel command) once the driver
# has announced page N; --cancel-on-reason once the queue's state reasons
# hold KEYWORD.
#
# --raster-queue adds a queue orvrasterN (N = 1, 2 … in the order given) on
# Letter paper (margins 0.25 in left, 0.5 in right and top, 1 in bottom)
# listing the resolutions given (the first the default) whose PPD passes
# "image/pwg-raster" through gziptoany to the device file:OUT/orvrasterN.pwg
# (a FIFO the caller made there is written like a file). Without a job the
# driver bundle is not needed.
#
# With --run, PROGRAM (and the arguments after it, which end the command
# line) runs while cupsd is up, after the job, with CUPS_SERVER naming the
# scheduler's socket, ORV_CUPSD_HOST its loopback address (127.0.0.1:PORT),
# PRINTER the queue, PPD the queue's PPD and JOB_ID the job's id (empty
# without a job); --no-job skips the job.
#
# Results in the --out folder:
#   job-state    the job's final state (completed, aborted, canceled or
#                processing-stopped)
#   job-log      every error_log line of the job
#   error_log    the whole scheduler log
#   live-log     while the script runs: a link to the scheduler's log as it
#                is written (for a simulated printer that waits on a line)
#   page_log     the scheduler's page log (one line per page it counted)
#   spool-tmp    the files left in the scheduler's temporary folder
#   queue.ppd, ppd-generator   with --model, the PPD the driver wrote and
#                what it said on stderr
#   cancel-ms    with --cancel-after-page, the milliseconds from the cancel
#                to the job's end state
#   run-output, run-status   what PROGRAM wrote on stdout and stderr, and its
#                exit status
#   watch        with --watch, one line per sample, tab-separated:
#                  <ms since submission> reasons=<the queue's state reasons>
#                  message=<printer-state-message> job=<job-state>
#                  bytes=<size of --device-bytes or of a file: device, else ->
#   queue-reasons, queue-message   the queue's state reasons (lpstat -l -p:
#                the keywords of its "Alerts:" line, blank-separated, or
#                none) and its printer-state-message (IPP), once the job has
#                ended
# Exit status 0 when the job reached an end state, 2 when not root, 1 on a
# set-up failure, a bad command line or time-out.
#
# The scheduler never outlives the script: it is stopped on every exit, on
# SIGTERM, SIGINT and SIGHUP, and it runs under a time limit
# (ORV_CUPSD_LIFETIME seconds, by default three times the job's time-out
# plus a minute) that ends it even when the script is killed outright.
set -u

usage() {
  echo "usage: run-job.sh --bundle DIR --out DIR [--document FILE] [--option NAME=VALUE]..." >&2
  echo "                  [--setenv NAME=VALUE]... [--timeout SECONDS] [--keep]" >&2
  echo "                  [--ppd FILE | --model NAME | --base-ppd FILE] [--device URI]" >&2
  echo "                  [--watch] [--device-bytes FILE] [--cancel-after-page N]" >&2
  echo "                  [--cancel-on-reason KEYWORD] [--raster-queue DPI[,DPI]...]..." >&2
  echo "                  [--no-job] [--run PROGRAM [ARG]...]" >&2
  exit 1
}
# An option that takes a value must have one.
value_of() {
  [ $# -ge 2 ] || { echo "run-job.sh: $1 needs a value" >&2; usage; }
}

bundle=""
out=""
document=""
timeout=${ORV_CUPSD_TIMEOUT:-30}
keep=0
options=()
setenvs=()
run=()
job_wanted=1
ppd=""
device=file:///dev/null
watch=0
cancel_page=""
cancel_reason=""
model=""
base_ppd=""
device_bytes=""
raster_queues=()
while [ $# -gt 0 ]; do
  case "$1" in
    --bundle|--out|--document|--option|--setenv|--timeout|--ppd|--model|--device|\
    --cancel-after-page|--cancel-on-reason|--base-ppd|--device-bytes|--raster-queue)
      value_of "$@" ;;
  esac
  case "$1" in
    --run) shift; [ $# -gt 0 ] || { echo "run-job.sh: --run needs a program" >&2; usage; }
      run=("$@"); break ;;
    --no-job) job_wanted=0; shift ;;
    --bundle) bundle=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --document) document=$2; shift 2 ;;
    --option) options+=(-o "$2"); shift 2 ;;
    --setenv) setenvs+=("$2"); shift 2 ;;
    --timeout) timeout=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --ppd) ppd=$2; shift 2 ;;
    --model) model=$2; shift 2 ;;
    --device) device=$2; shift 2 ;;
    --watch) watch=1; shift ;;
    --cancel-after-page) cancel_page=$2; shift 2 ;;
    --cancel-on-reason) cancel_reason=$2; shift 2 ;;
    --base-ppd) base_ppd=$2; shift 2 ;;
    --device-bytes) device_bytes=$2; shift 2 ;;
    --raster-queue)
      case "$2" in
        ''|,*|*,|*,,*|*[!0-9,]*) echo "run-job.sh: --raster-queue needs resolutions in dpi" >&2; usage ;;
      esac
      raster_queues+=("$2"); shift 2 ;;
    *) echo "run-job.sh: unknown argument $1" >&2; usage ;;
  esac
done
case "$timeout" in
  ''|*[!0-9]*) echo "run-job.sh: --timeout needs a number of seconds" >&2; usage ;;
esac
given=${ppd:+x}${model:+x}${base_ppd:+x}
if [ ${#given} -gt 1 ]; then
  echo "run-job.sh: --ppd, --model and --base-ppd exclude each other" >&2; usage
fi
case "$model" in
  */*|.*) echo "run-job.sh: --model needs a model name" >&2; usage ;;
esac
case "$cancel_page" in
  *[!0-9]*) echo "run-job.sh: --cancel-after-page needs a page number" >&2; usage ;;
esac
lifetime=${ORV_CUPSD_LIFETIME:-$((timeout * 3 + 60))}
if [ "$(id -u)" != 0 ]; then
  echo "run-job.sh: cupsd needs root to run filters as lp; skipped" >&2
  exit 2
fi
if [ -z "$out" ] || { { [ "$job_wanted" = 1 ] || [ -n "$bundle" ]; } &&
                       [ ! -x "$bundle/Contents/MacOS/Tessel1" ]; }; then
  echo "run-job.sh: --bundle (with Contents/MacOS/Tessel1) and --out are required" >&2
  usage
fi
mkdir -p "$out"
out=$(cd "$out" && pwd)

base=$(mktemp -d /tmp/orv-cupsd.XXXXXX) || exit 1
chmod 755 "$base"
ln -sfn "$base/log/error_log" "$out/live-log"
pid=""
run_pid=""
cleanup() {
  [ -n "$run_pid" ] && kill "$run_pid" 2>/dev/null
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null
  fi
  rm -f "$out/live-log"
  [ -f "$base/log/error_log" ] && cp "$base/log/error_log" "$out/error_log"
  [ "$keep" = 1 ] || rm -rf "$base"
}
trap cleanup EXIT
# A signal ends the script through its exit path, and so stops the
# scheduler.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# The driver's root: a root-owned copy of the bundle at its installed place.
driver_root=$base/root
bundle_dir=$driver_root/Library/Printers/orv/cups
mkdir -p "$bundle_dir" "$driver_root/Library/Caches"
[ -n "$bundle" ] && cp -R "$bundle" "$bundle_dir/Tessel1.driver"
chown -R root:root "$driver_root"
chmod -R go-w "$driver_root"
chmod 755 "$driver_root" "$driver_root/Library" "$driver_root/Library/Printers"
# The driver runs as lp and keeps its caches there.
chown lp "$driver_root/Library/Caches"
chmod 700 "$driver_root/Library/Caches"
driver=$bundle_dir/Tessel1.driver/Contents/MacOS/Tessel1

mkdir -p "$base/etc/ppd" "$base/serverbin/filter" "$base/spool/tmp" "$base/cache" \
         "$base/state" "$base/log"
chmod 755 "$base/etc" "$base/serverbin" "$base/serverbin/filter"
for d in backend cgi-bin daemon driver monitor notifier; do
  ln -sfn "/usr/lib/cups/$d" "$base/serverbin/$d"
done
for f in /usr/lib/cups/filter/*; do ln -sf "$f" "$base/serverbin/filter/"; done
[ -n "$bundle" ] && ln -sf "$driver" "$base/serverbin/filter/Tessel1"

# A free loopback port: nothing answers there.  It is taken below the
# kernel's range of ephemeral ports, so no socket another program opens
# meanwhile (a simulated printer's listener, a client's own end) can take it
# before cupsd binds it.
ephemeral=$(awk '{print $1}' /proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || echo 32768)
[ "$ephemeral" -gt 12000 ] 2>/dev/null || ephemeral=32768
port=""
for _ in $(seq 1 50); do
  candidate=$((10000 + RANDOM % (ephemeral - 10000)))
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then
    port=$candidate
    break
  fi
done
[ -n "$port" ] || { echo "run-job.sh: no free port" >&2; exit 1; }
host=127.0.0.1:$port
# The clients talk to this scheduler through its own socket, so a port taken
# by another scheduler meanwhile can never mix two of them up.
socket=$base/cups.sock
socket_uri=ipp://$(printf '%s' "$socket" | sed 's|/|%2F|g')

{
  echo "ServerRoot $base/etc"
  echo "ServerBin $base/serverbin"
  echo "DataDir /usr/share/cups"
  echo "DocumentRoot /usr/share/cups/doc-root"
  echo "RequestRoot $base/spool"
  echo "TempDir $base/spool/tmp"
  echo "CacheDir $base/cache"
  echo "StateDir $base/state"
  echo "ServerKeychain $base/etc/ssl"
  echo "CreateSelfSignedCerts no"
  echo "ErrorLog $base/log/error_log"
  echo "AccessLog $base/log/access_log"
  echo "PageLog $base/log/page_log"
  echo "LogFileGroup root"
  echo "Printcap $base/state/printcap"
  echo "FileDevice Yes"
  echo "User lp"
  echo "Group lp"
  echo "SystemGroup root lpadmin"
  echo "SetEnv ORV_ROOT $driver_root"
  for e in "${setenvs[@]+"${setenvs[@]}"}"; do echo "SetEnv ${e%%=*} ${e#*=}"; done
} > "$base/cups-files.conf"

cat > "$base/cupsd.conf" <<EOF
LogLevel debug2
MaxLogSize 0
Listen $host
Listen $socket
Browsing No
BrowseLocalProtocols none
WebInterface No
DefaultAuthType None
ErrorPolicy abort-job
PreserveJobFiles No
PreserveJobHistory Yes
<Location />
  Order allow,deny
  Allow from 127.0.0.1
</Location>
<Location /admin>
  Order allow,deny
  Allow from 127.0.0.1
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF

cat > "$base/orvtest.ppd" <<'EOF'
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "ORVTEST.PPD"
*Manufacturer: "Orv"
*Product: "(Orv Test)"
*ModelName: "Orv Test"
*ShortNickName: "Orv Test"
*NickName: "Orv Test"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsVersion: 2.4
*cupsFilter2: "application/pdf application/vnd.cups-orv 0 Tessel1"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "0 0 595 842"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*DefaultFont: Courier
*Font Courier: Standard "(001.004)" Standard ROM
EOF

if [ -n "$ppd" ]; then
  cp "$ppd" "$base/orvtest.ppd" || { echo "run-job.sh: cannot read $ppd" >&2; exit 1; }
fi
if [ -n "$model" ]; then
  base_ppd=$(cd "$(dirname "$0")/../.." && pwd)/resources/ppd/base/$model.ppd
fi
if [ -n "$base_ppd" ]; then
  [ -f "$base_ppd" ] || { echo "run-job.sh: no base PPD $base_ppd" >&2; exit 1; }
  ORV_ROOT=$driver_root "$driver" "" "$base_ppd" > "$base/orvtest.ppd" 2> "$out/ppd-generator" || {
    echo "run-job.sh: the driver wrote no PPD from $base_ppd:" >&2; cat "$out/ppd-generator" >&2; exit 1; }
  cp "$base/orvtest.ppd" "$out/queue.ppd"
fi

if [ -z "$document" ]; then
  document=$base/document.pdf
  printf '%%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 595 842]>>endobj\ntrailer<</Root 1 0 R>>\n%%%%EOF\n' > "$document"
fi

cupsd -t -c "$base/cupsd.conf" -s "$base/cups-files.conf" > "$out/cupsd-check" 2>&1 || {
  echo "run-job.sh: cupsd refused the configuration" >&2; cat "$out/cupsd-check" >&2; exit 1; }
# Under its time limit (timeout passes a SIGTERM on to it); $pid is the
# limit's process.
( cd / && exec env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    timeout -k 5 "$lifetime" cupsd -f -c "$base/cupsd.conf" -s "$base/cups-files.conf" ) \
  > "$base/log/cupsd.out" 2>&1 < /dev/null &
pid=$!

export CUPS_SERVER=$socket
ready=0
for _ in $(seq 1 100); do
  # Ready when it answers on both its socket and its port.
  if lpstat -h "$socket" -r > /dev/null 2>&1 && lpstat -h "$host" -r > /dev/null 2>&1; then
    ready=1
    break
  fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
[ "$ready" = 1 ] || {
  echo "run-job.sh: cupsd did not answer on $socket and $host" >&2
  cat "$base/log/cupsd.out" >&2
  grep -E '^E ' "$base/log/error_log" >&2 2>/dev/null
  exit 1
}

# A scheduler that has just started may still refuse a connection now and
# then: try a client command a few times.
retry() {
  local i
  for i in $(seq 1 30); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
retry lpadmin -h "$socket" -p orvtest -E -v "$device" -P "$base/orvtest.ppd" \
    > "$out/lpadmin.out" 2>&1 || {
  echo "run-job.sh: lpadmin failed:" >&2; cat "$out/lpadmin.out" >&2; exit 1; }
n=0
for resolutions in "${raster_queues[@]+"${raster_queues[@]}"}"; do
  n=$((n + 1))
  {
    printf '%s\n' '*PPD-Adobe: "4.3"' '*FormatVersion: "4.3"' '*FileVersion: "1.0"' \
      '*LanguageVersion: English' '*LanguageEncoding: ISOLatin1' '*PCFileName: "ORVRAST.PPD"' \
      '*Manufacturer: "Orv"' '*Product: "(Orv Raster)"' '*ModelName: "Orv Raster"' \
      '*ShortNickName: "Orv Raster"' '*NickName: "Orv Raster"' '*ColorDevice: True' \
      '*DefaultColorSpace: RGB' '*cupsVersion: 2.4' '*cupsFilter: "image/pwg-raster 0 gziptoany"' \
      '*OpenUI *PageSize/Media Size: PickOne' '*DefaultPageSize: Letter' \
      '*PageSize Letter/Letter: "<</PageSize[612 792]>>setpagedevice"' '*CloseUI: *PageSize' \
      '*OpenUI *PageRegion: PickOne' '*DefaultPageRegion: Letter' \
      '*PageRegion Letter/Letter: "<</PageSize[612 792]>>setpagedevice"' '*CloseUI: *PageRegion' \
      '*DefaultImageableArea: Letter' '*ImageableArea Letter/Letter: "18 72 576 756"' \
      '*DefaultPaperDimension: Letter' '*PaperDimension Letter/Letter: "612 792"' \
      '*OpenUI *Resolution/Resolution: PickOne' "*DefaultResolution: ${resolutions%%,*}dpi"
    for dpi in ${resolutions//,/ }; do
      echo "*Resolution ${dpi}dpi/${dpi} dpi: \"<</HWResolution[$dpi $dpi]>>setpagedevice\""
    done
    echo '*CloseUI: *Resolution'
  } > "$base/orvraster$n.ppd"
  retry lpadmin -h "$socket" -p "orvraster$n" -E -v "file://$out/orvraster$n.pwg" \
      -P "$base/orvraster$n.ppd" > "$out/lpadmin.out" 2>&1 || {
    echo "run-job.sh: lpadmin failed:" >&2; cat "$out/lpadmin.out" >&2; exit 1; }
done
cat > "$base/get-job.test" <<'EOF'
{
  OPERATION Get-Job-Attributes
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri job-uri $uri
  ATTR name requesting-user-name root
  ATTR keyword requested-attributes job-state
  DISPLAY job-state
}
EOF

for attribute in printer-state-reasons printer-state-message; do
  cat > "$base/get-$attribute.test" <<EOF
{
  OPERATION Get-Printer-Attributes
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri printer-uri \$uri
  ATTR name requesting-user-name root
  ATTR keyword requested-attributes $attribute
  DISPLAY $attribute
}
EOF
done

# One printer attribute, as ipptool's table shows it (its last line).
printer_attribute() {
  ipptool -T 2 "$socket_uri/printers/orvtest" "$base/get-$1.test" 2>/dev/null |
    tail -n 1 | sed 's/ *$//; /^-*$/d'
}

# The queue's state reasons as lpstat -l -p shows them: the keywords of its
# "Alerts:" line, blank-separated, or none.
queue_reasons() {
  local alerts
  alerts=$(lpstat -h "$socket" -l -p orvtest 2>/dev/null | sed -n 's/^[[:space:]]*Alerts: *//p' |
           tr -s ', ' '  ' | sed 's/ *$//')
  echo "${alerts:-none}"
}

# With --watch: samples the queue and job $1 every 0.2 s until the job ends.
watch_job() {
  local start=$SECONDS started_ns file="$device_bytes" reasons message jstate bytes now
  started_ns=$(date +%s%N)
  if [ -z "$file" ]; then
    case "$device" in file:*) file=${device#file:}; file=${file#//} ;; esac
  fi
  while :; do
    reasons=$(queue_reasons)
    message=$(printer_attribute printer-state-message)
    jstate=$(job_state "$1")
    bytes=-
    if [ -n "$file" ] && [ -f "$file" ]; then bytes=$(stat -c %s "$file"); fi
    now=$(( ($(date +%s%N) - started_ns) / 1000000 ))
    printf '%s\treasons=%s\tmessage=%s\tjob=%s\tbytes=%s\n' \
      "$now" "$reasons" "$message" "$jstate" "$bytes" >> "$out/watch"
    case "$jstate" in completed|aborted|canceled|processing-stopped) break ;; esac
    [ $((SECONDS - start)) -ge "$timeout" ] && break
    sleep 0.2
  done
}

# The job's state: asked by IPP when ipptool is there, otherwise read from
# the lines the scheduler logs when it ends a job.
job_state() {
  if command -v ipptool > /dev/null; then
    ipptool -T 5 "$socket_uri/jobs/$1" "$base/get-job.test" 2>/dev/null | tail -n 1 | tr -d ' '
    return
  fi
  local lines
  lines=$(grep -F "[Job $1]" "$base/log/error_log" 2>/dev/null)
  case "$lines" in
    *"Job completed."*) echo completed ;;
    *"Job stopped due to"*) echo processing-stopped ;;
    *"Job aborted"*) echo aborted ;;
    *"Canceled by"*|*"Job canceled"*) echo canceled ;;
    *) echo processing ;;
  esac
}

# Submits the document and waits until the job has ended: completed,
# aborted or canceled, or stopped by a filter failure (processing-stopped: it
# goes no further by itself).
submit_job() {
  local request
  request=$(retry lp -h "$socket" -d orvtest -t "orv test job" "${options[@]+"${options[@]}"}" "$document") || {
    echo "run-job.sh: lp failed" >&2; return 1; }
  job=$(echo "$request" | sed -n 's/^request id is orvtest-\([0-9]*\).*/\1/p')
  [ -n "$job" ] || { echo "run-job.sh: no job id in: $request" >&2; return 1; }
  echo "$job" > "$out/job-id"
  local watcher=""
  if [ "$watch" = 1 ]; then
    : > "$out/watch"
    watch_job "$job" &
    watcher=$!
  fi
  state=""
  local deadline=$((SECONDS + timeout)) cancelled_ns=""
  while [ $SECONDS -lt $deadline ]; do
    state=$(job_state "$job")
    case "$state" in
      completed|aborted|canceled|processing-stopped) break ;;
    esac
    if [ -z "$cancelled_ns" ] &&
       { { [ -n "$cancel_page" ] &&
           grep -qF "[Job $job] PAGE: $cancel_page " "$base/log/error_log" 2>/dev/null; } ||
         { [ -n "$cancel_reason" ] && [[ " $(queue_reasons) " == *" $cancel_reason "* ]]; }; }; then
      cancelled_ns=$(date +%s%N)
      cancel -h "$socket" "orvtest-$job" || echo "run-job.sh: cancel failed" >&2
    fi
    sleep 0.1
  done
  echo "${state:-unknown}" > "$out/job-state"
  if [ -n "$cancelled_ns" ]; then
    echo $(( ($(date +%s%N) - cancelled_ns) / 1000000 )) > "$out/cancel-ms"
  fi
  [ -n "$watcher" ] && wait "$watcher"
  # The scheduler writes the job's last lines as it ends it; a canceled
  # job's end state comes before its filters have ended, and what they
  # write until then (the driver's last reason lines) still counts.
  sleep 0.3
  for _ in $(seq 1 100); do
    grep -qE "\[Job $job\] PID [0-9]+ \(.*/Tessel1\) (exited|stopped|crashed)" \
      "$base/log/error_log" 2>/dev/null && break
    grep -qF "[Job $job] Started filter" "$base/log/error_log" 2>/dev/null &&
      grep -q "Tessel1 (PID" "$base/log/error_log" 2>/dev/null || break
    sleep 0.1
  done
  grep -F "[Job $job]" "$base/log/error_log" > "$out/job-log" 2>/dev/null
  queue_reasons > "$out/queue-reasons"
  printer_attribute printer-state-message > "$out/queue-message"
  cat "$base/log/page_log" > "$out/page_log" 2>/dev/null || : > "$out/page_log"
  ls -A "$base/spool/tmp" > "$out/spool-tmp" 2>/dev/null
  return 0
}

status=0
if [ "$job_wanted" = 1 ]; then
  submit_job || exit 1
  case "$state" in
    completed|aborted|canceled|processing-stopped) ;;
    *) echo "run-job.sh: job $job did not end (state ${state:-unknown})" >&2; status=1 ;;
  esac
fi
if [ ${#run[@]} -gt 0 ]; then
  # In the background, so that a signal to the script is handled at once
  # rather than after the program.
  CUPS_SERVER=$socket ORV_CUPSD_HOST=$host PRINTER=orvtest PPD=$base/etc/ppd/orvtest.ppd JOB_ID=${job:-} "${run[@]}" \
    > "$out/run-output" 2>&1 < /dev/null &
  run_pid=$!
  wait "$run_pid"
  echo $? > "$out/run-status"
  run_pid=""
fi
exit $status
