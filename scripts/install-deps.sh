#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when
# they are missing. Used by ./run.sh and ./test.sh.
set -euo pipefail
packages=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libxcb1-dev
  qt6-charts-dev qt6-svg-dev  # quengraph: the charts and its SVG pictures
  xvfb icewm xdotool x11-utils x11-apps xterm imagemagick
  fonts-ipafont-gothic fonts-dejavu-core  # a Japanese gothic, and the Latin fonts of the window test without one
  gettext  # xgettext, msgmerge and msgfmt: the message catalogs (po/)
  clang libclang-rt-14-dev
  iproute2 procps
  systemd man-db  # systemd-analyze verify and man --warnings check the unit and man page
  libsensors-dev umockdev libumockdev-dev
  libseccomp-dev  # the gate's system call filter
  libcpp-httplib-dev prometheus curl
  libsystemd-dev dbus  # desktop notifications over the session bus (sd-bus); the tests' own bus
  nlohmann-json3-dev  # the alert tests read the Grafana dashboard
  debhelper lintian desktop-file-utils  # the package tier (scripts/package-test.sh)
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
