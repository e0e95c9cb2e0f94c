#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need. Quick when all are there.
set -euo pipefail

packages=(
  # build
  cmake ninja-build ccache g++ clang pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  # Qt
  qt6-base-dev
  # picture decoding beyond PNG, JPEG and GIF (TIFF, WebP, TGA)
  qt6-image-formats-plugins
  # GPU, shader compiler, 3D models
  libvulkan-dev mesa-vulkan-drivers vulkan-validationlayers libshaderc-dev glslang-dev spirv-tools libspirv-cross-c-shared-dev libassimp-dev
  # the outline tessellator of text objects' letter meshes
  libglu1-mesa-dev
  # media inspection (GStreamer); the encoders and muxers of base and good make the test media
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good libfaudio-dev
  # the test run makes one plug-in registry for all its test processes beforehand (gst-inspect-1.0)
  gstreamer1.0-tools
  # the export's encoders and muxers: x264, LAME and TwoLAME (ugly), AAC, AC3, WMV, WMA and ASF (libav)
  gstreamer1.0-plugins-ugly gstreamer1.0-libav
  # the older export's MPG chain: mpeg2enc, the MPEG parsers and the program stream muxer (bad)
  gstreamer1.0-plugins-bad
  # the wave editor's player (SDL2) and the system master volume (ALSA)
  libsdl2-dev libasound2-dev
  # tests: a locale with ',' as decimal separator; a real X display for screenshots
  locales xvfb xauth
  # the program tests list the windows a display has mapped (xwininfo)
  x11-utils
  # the program tests that need a window manager run twm (its fonts: the X core fonts)
  twm xfonts-base
  # the program tests press keys on the display (libX11, XTest, loaded at run time)
  libx11-6 libxtst6
  # the Screen window asks the X window manager to keep it above without Qt's flag (xcb)
  libxcb1-dev
  # a private message bus for the sleep and wake-up signals
  dbus-daemon
  # web remote: Boost.Beast; its tests also talk to it from Python and a headless browser
  libboost-dev python3-websockets chromium
  # serial ports (QtSerialPort); the tests drive them through a pseudo-terminal they open, socat
  # links two for trying a device by hand
  qt6-serialport-dev socat
  # the wave export's tests read the written file's header back (sox --i)
  sox
  # the older export's MPG test reads the written streams' codecs and frame count back (ffprobe)
  ffmpeg
  # the soak bench plays on a PulseAudio null sink of its own and records its monitor
  pulseaudio pulseaudio-utils
  # OSC: liblo decodes and builds the packets; its tools and Python binding are the tests' peers
  liblo-dev liblo-tools python3-liblo
)

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# de_DE.UTF-8 lets the tests show that stored numbers ignore the user's locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "install-deps: de_DE.UTF-8 not available"
fi
