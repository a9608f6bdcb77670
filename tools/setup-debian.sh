#!/bin/sh
# Installs every Debian package the project builds, runs and tests with.
# Idempotent; works as root, or through sudo otherwise.
set -eu

PACKAGES="
build-essential cmake ninja-build pkg-config ccache
liblua5.1-0-dev
libboost-context-dev
libtinyxml-dev
libprotobuf-dev protobuf-compiler
libpng-dev libjpeg-dev zlib1g-dev libopenjp2-7-dev
libogg-dev libvorbis-dev
libsdl2-dev libsdl2-ttf-dev libx11-dev
libepoxy-dev libgl1-mesa-dri libegl-mesa0
libcurl4-openssl-dev
libsqlite3-dev
libssl-dev
libcrypt-dev
libfreetype-dev fonts-dejavu-core
xdg-utils
libgtest-dev libgmock-dev libbenchmark-dev
"
# The particle benchmark measures the same effect in another engine's
# particle system (bench/love_particles) for its comparison.
PACKAGES="$PACKAGES love"
# The sample content's drawn pictures are rendered from SVG by the content
# tool (tools/make_sample_content) through librsvg.
PACKAGES="$PACKAGES librsvg2-dev"
# Programs link with lld where it is there: the sanitised test programs are
# large, and it links them about four times faster than the default linker.
PACKAGES="$PACKAGES lld"
# The test command checks the sources' format with a pinned formatter.
PACKAGES="$PACKAGES clang-format-14"
# Tests that need a real X window start their own server.
PACKAGES="$PACKAGES xvfb"
# The window test sizes the game's window under a window manager and looks
# at its picture: openbox, xdotool, xprop (x11-utils) and import
# (imagemagick).
PACKAGES="$PACKAGES openbox xdotool x11-utils imagemagick"
# The movie host plays movies in a web view (GTK 3, WebKitGTK); its tests
# press keys and move the pointer through the X server's test extension.
PACKAGES="$PACKAGES libwebkit2gtk-4.1-dev libgtk-3-dev libx11-dev libxtst-dev"
# The screensaver's test runs it under XScreenSaver, as its users do.
PACKAGES="$PACKAGES xscreensaver"

if [ "$(id -u)" -eq 0 ]; then
    SUDO=""
else
    SUDO="sudo"
fi

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -n "$missing" ]; then
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -q
    # shellcheck disable=SC2086
    $SUDO apt-get install -y -q --no-install-recommends $missing
fi
