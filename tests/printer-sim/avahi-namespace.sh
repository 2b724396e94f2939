#!/bin/bash
# Runs a command in a private network and mount namespace with its own
# D-Bus system bus and Avahi daemon on the loopback interface, so tests can
# publish and resolve DNS-SD services without touching the machine's own.
#   unshare --net --mount avahi-namespace.sh COMMAND [ARG...]
# Needs root.  Everything lives in a private folder removed at the end.
set -euo pipefail

work=$(mktemp -d /tmp/orv-avahi-XXXXXX)
cleanup() {
  avahi-daemon -k 2>/dev/null || true
  [ -f "$work/dbus.pid" ] && kill "$(cat "$work/dbus.pid")" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

ip link set lo up
ip link set lo multicast on

cat > "$work/dbus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$work/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_type="method_return"/>
    <allow send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="signal"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$work/dbus.conf" --fork --print-pid > "$work/dbus.pid"
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/bus"

cat > "$work/avahi.conf" <<CONF
[server]
use-ipv4=yes
use-ipv6=no
allow-interfaces=lo
enable-dbus=yes
[publish]
publish-workstation=no
publish-hinfo=no
[wide-area]
enable-wide-area=no
CONF
# The daemon's pid file and socket go to a folder private to this namespace.
mkdir -p /run/avahi-daemon
mount -t tmpfs tmpfs /run/avahi-daemon
avahi-daemon --no-drop-root --no-chroot --no-rlimits -f "$work/avahi.conf" -D
for _ in $(seq 50); do
  avahi-daemon -c 2>/dev/null && break
  sleep 0.1
done

"$@"
