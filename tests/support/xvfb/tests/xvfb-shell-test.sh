#!/usr/bin/env bash
# Checks the run command's Xvfb functions (the script given as $1): a
# server comes up on its own display and answers a client with the stated
# screen, a second at once has another display, and after the stop neither
# its process nor its socket is left; without Xvfb on PATH, the error.
set -uo pipefail
# shellcheck source=/dev/null
source "$1"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

orv_xvfb_start || { echo "FAIL: no server" >&2; exit 1; }
first_display=$ORV_XVFB_DISPLAY
first_pid=$ORV_XVFB_PID
socket=/tmp/.X11-unix/X${first_display#:}
[ -S "$socket" ] || fail "no socket $socket"
info=$(DISPLAY=$first_display xdpyinfo 2>&1) || fail "xdpyinfo on $first_display: $info"
grep -q 'dimensions: *1280x1024 pixels' <<<"$info" || fail "not 1280x1024: $(grep dimensions: <<<"$info")"
grep -q 'depth of root window: *24 planes' <<<"$info" || fail "not depth 24: $(grep "depth of root" <<<"$info")"

# A second server while the first runs.
saved_pid=$ORV_XVFB_PID
orv_xvfb_start || fail "no second server"
[ "$ORV_XVFB_DISPLAY" != "$first_display" ] || fail "both on $first_display"
orv_xvfb_stop
ORV_XVFB_PID=$saved_pid

orv_xvfb_stop
[ -z "$ORV_XVFB_PID" ] || fail "pid kept after the stop"
kill -0 "$first_pid" 2>/dev/null && fail "server $first_pid still running"
# A parallel test's server may take the number at once: a socket there is
# left behind only when no server answers on it.
if [ -S "$socket" ] && ! DISPLAY=$first_display xdpyinfo >/dev/null 2>&1; then
  fail "socket $socket left"
fi
jobs_left=$(jobs -p)
[ -z "$jobs_left" ] || fail "children left: $jobs_left"

empty=$(mktemp -d)
message=$(PATH=$empty orv_xvfb_start 2>&1) && fail "started without Xvfb"
grep -q 'Xvfb is not on PATH' <<<"$message" || fail "missing server: $message"
printf '#!/bin/sh\necho "no screens found" >&2\nexit 1\n' >"$empty/Xvfb"
chmod +x "$empty/Xvfb"
message=$(PATH=$empty:/usr/bin:/bin orv_xvfb_start 2>&1) && fail "started on a server that ended"
grep -q 'it said: no screens found' <<<"$message" || fail "server that ended: $message"
rm -rf "$empty"

[ "$failures" -eq 0 ] && echo "xvfb shell functions: ok"
exit "$failures"
