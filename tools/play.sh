#!/bin/sh
# Installs what is needed, builds the game and runs it on the sample content.
set -eu
cd "$(dirname "$0")/.."
tools/setup-debian.sh
tools/build.sh release
exec build/release/bin/VMR4 "$@"
