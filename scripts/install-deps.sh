#!/usr/bin/env bash
# Installs the Debian packages the suite builds and tests with; quiet and quick
# when everything is already there.
set -euo pipefail

packages=(
    cmake ninja-build g++ ccache pkg-config
    libgtest-dev libbenchmark-dev
    libcgal-dev libgmp-dev libmpfr-dev
    qt6-base-dev qt6-qpa-plugins libqcustomplot-dev
    libmuparser-dev
    xvfb xauth fonts-dejavu-core
    ngspice
    libqt6opengl6-dev libgl-dev libgl1-mesa-dri
    libzip-dev libavformat-dev libavcodec-dev libswscale-dev ffmpeg
)
# The ThreadSanitizer build (SANITIZE=thread ./test.sh) uses clang with LLVM's
# OpenMP runtime and its Archer tool, which tell the sanitizer about OpenMP's
# barriers and locks; GCC's libgomp hides them from it.
if [ "${SANITIZE:-0}" = thread ]; then
    packages+=(clang-14 libclang-rt-14-dev libomp-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
