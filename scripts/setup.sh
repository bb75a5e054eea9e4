#!/usr/bin/env bash
# Installs the Debian 12 packages Zelvora needs to build, run and test,
# skipping those already installed. Run as root or with sudo available.
# "setup.sh fuzz" adds clang, which builds the fuzz targets; "setup.sh package"
# adds what package.sh needs: dpkg-shlibdeps (dpkg-dev, which runs file),
# desktop-file-validate, lintian and appstreamcli.
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config clang-format ccache lld
    qt6-base-dev qt6-translations-l10n
    libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
    libsoundtouch-dev libsdl2-dev libpulse-dev libsimpleini-dev libasound2-dev
    libebur128-dev
    lame ffmpeg
    pulseaudio pulseaudio-utils
    fonts-wqy-microhei
    libgtest-dev libgmock-dev
    python3
    gettext
)
[ "${1:-}" = fuzz ] && packages+=(clang)
[ "${1:-}" = package ] && packages+=(dpkg-dev file desktop-file-utils lintian appstream)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
