#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the run command
# need.  Idempotent: packages already present are not touched.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config g++ clang libclang-rt-14-dev clang-format
  libgtest-dev libgmock-dev
  libbenchmark-dev
  libplist-dev libpugixml-dev zlib1g-dev libmd-dev
  libtiff-dev libtiff-tools
  libcups2-dev libcupsimage2-dev cups cups-client cups-daemon cups-filters cups-ipp-utils
  liblcms2-dev
  ghostscript poppler-utils locales
  libusb-1.0-0-dev
  libavahi-client-dev
  avahi-daemon
  avahi-utils
  libtiff-dev libpng-dev libjpeg62-turbo-dev libopenjp2-7-dev libcairo2-dev time
  xdg-utils
  tesseract-ocr tesseract-ocr-eng libplist-utils
  libtesseract-dev libleptonica-dev tesseract-ocr-osd
  libsane-dev libsane1 sane-utils
  snmpd snmp socat dbus-daemon
  libvips-dev
  libopencv-dev
  exiv2
  libpango1.0-dev fonts-dejavu-core
  qt6-base-dev
  xvfb x11-utils
  printer-driver-gutenprint
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
