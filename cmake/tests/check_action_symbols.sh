#!/bin/bash
# check_action_symbols.sh LIBDIR BUNDLE-EXECUTABLE...
# Fails when an action bundle defines a symbol that one of the shared
# layers in LIBDIR defines for everyone (a strong global definition): such
# a bundle carries a copy of the layer, with a registry, centre, clock or
# application of its own.
set -euo pipefail
libdir=$1
shift
layers=(liborv_cf.so.1 liborv_foundation.so.1 liborv_appkit.so.1 liborv_actionsruntime.so.1)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
found=0
for layer in "${layers[@]}"; do
  [ -e "$libdir/$layer" ] || continue
  found=$((found + 1))
  # The linker's own markers (__bss_start, _edata, _end, _init, _fini) are
  # in every object and belong to none.
  nm -D --defined-only "$libdir/$layer" |
    awk '$2 ~ /^[TDBR]$/ && $3 !~ /^(__bss_start|_edata|_end|_init|_fini)$/ { print $3 }' \
      >>"$work/layers"
done
if [ "$found" -lt 3 ]; then
  echo "check_action_symbols: the shared layers are missing from $libdir" >&2
  exit 2
fi
sort -u "$work/layers" -o "$work/layers"
status=0
for bundle in "$@"; do
  nm --defined-only "$bundle" | awk '$2 ~ /^[TtDdBbRr]$/ { print $3 }' | sort -u >"$work/bundle"
  copies=$(comm -12 "$work/layers" "$work/bundle" | head -5)
  if [ -n "$copies" ]; then
    echo "$bundle defines symbols of the shared layers, e.g.:" >&2
    echo "$copies" | c++filt >&2
    status=1
  fi
done
[ "$#" -gt 0 ] || { echo "check_action_symbols: no bundles given" >&2; exit 2; }
exit $status
