# A private X server for the run command, sourced by it.
#
# orv_xvfb_start: starts `Xvfb -displayfd 3 -screen 0 1280x1024x24
# -nolisten tcp` as a child of the calling shell and waits until the server
# has written its display number (it picks a free display, so servers
# started at once never meet); then ORV_XVFB_DISPLAY is ":N" and
# ORV_XVFB_PID its process.  Returns 1 saying why (with what the server
# wrote on stderr) when Xvfb is missing or ends first.
# orv_xvfb_stop: SIGTERM to that pid, waits for its exit, SIGKILL when it
# has not ended within 5 seconds; nothing of it is left.  Harmless when no
# server runs.

orv_xvfb_start() {
  ORV_XVFB_DISPLAY=""
  ORV_XVFB_PID=""
  if ! command -v Xvfb >/dev/null 2>&1; then
    echo "xvfb: Xvfb is not on PATH: install the xvfb package (scripts/setup.sh does)" >&2
    return 1
  fi
  local folder number
  folder=$(mktemp -d "${TMPDIR:-/tmp}/orv-xvfb.XXXXXX") || return 1
  mkfifo "$folder/display"
  # The shell opens the FIFO for the server, so this waits for the reader
  # below; the server closes it once it has written, or when it ends.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
    3>"$folder/display" </dev/null >"$folder/errors" 2>&1 &
  ORV_XVFB_PID=$!
  read -r number <"$folder/display" || number=""
  if [[ ! "$number" =~ ^[0-9]+$ ]]; then
    echo "xvfb: Xvfb ended without naming its display; it said: $(cat "$folder/errors")" >&2
    orv_xvfb_stop
    rm -rf "$folder"
    return 1
  fi
  rm -rf "$folder"
  ORV_XVFB_DISPLAY=":$number"
}

orv_xvfb_stop() {
  [ -n "${ORV_XVFB_PID:-}" ] || return 0
  local pid=$ORV_XVFB_PID bound ended=""
  ORV_XVFB_PID=""
  ORV_XVFB_DISPLAY=""
  kill -TERM "$pid" 2>/dev/null || true
  # Whichever ends first: the server, or the bound on its exit.
  sleep 5 &
  bound=$!
  wait -n -p ended "$pid" "$bound" 2>/dev/null || true
  if [ "$ended" = "$pid" ]; then
    kill "$bound" 2>/dev/null || true
  else
    kill -KILL "$pid" 2>/dev/null || true
  fi
  wait "$pid" "$bound" 2>/dev/null || true
}
