#!/usr/bin/env bash
# Installs the Debian packages that building and testing Tallbell needs.
# Safe to run again: packages already present are skipped. Installing runs
# as root: directly when the script runs as root, through sudo otherwise.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=SCRIPTDIR/as-root.sh
. "$here/as-root.sh"

packages=(
  # Linux build and tests
  build-essential cmake ninja-build pkg-config clang libclang-rt-dev
  zlib1g-dev libpng-dev libogg-dev libvorbis-dev libflac-dev
  libfreetype-dev fonts-liberation
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # called by the synthesizer tests, which fail without them in CI
  sox python3
  # sox's Ogg Vorbis and FLAC writers, which make the decoder tests' sounds
  libsox-fmt-base
  # gio, a desktop's own reader of desktop entries, which starts the autostart entry
  libglib2.0-bin
  # Windows cross build and running it
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
  libz-mingw-w64-dev dpkg-dev
  wine wine64 xvfb xauth x11-utils
  # a compositing manager, which blends the per-pixel transparent display
  # window over the virtual desktop for the screenshot check
  xcompmgr
  # a sound server of the Wine sound checks' own, which Wine's driver plays to
  pulseaudio pulseaudio-utils
  # the Linux desktop program (Qt 6 Widgets and D-Bus, PulseAudio) and its
  # checks on a virtual X display: a tray host, XTest input, window dumps;
  # libxcb's headers for the dial's frames
  qt6-base-dev qt6-qpa-plugins libpulse-dev libxcb1-dev trayer xdotool x11-apps
  # the StatusNotifierItem tray check's own tray host and notification
  # server, on GLib's D-Bus through Python, and its session bus
  python3-gi dbus-daemon
  # its media layer: GStreamer with the base and good plugins and PulseAudio output
  libgstreamer1.0-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-pulseaudio
  # a Wayland session for the Linux program's check: a compositor with XWayland
  weston xwayland
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  can_be_root "installing ${missing[*]}" || exit 1
  echo "Installing: ${missing[*]}" >&2
  as_root apt-get update -qq </dev/null >&2
  as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null >&2
fi
