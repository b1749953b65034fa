#!/usr/bin/env bash
# Installs everything the build and the tests need on a Debian machine:
# the i386 architecture, the 32-bit compilers and the :i386 libraries.
# Runs apt only when something is missing; uses sudo when not root.
set -euo pipefail

PACKAGES=(
  cmake make pkg-config g++ g++-multilib gcc-multilib
  libgtest-dev:i386 libgmock-dev:i386 libbenchmark-dev:i386
  libpixman-1-dev:i386 libfreetype-dev:i386 libpng-dev:i386 zlib1g-dev:i386
  libbiosig-dev:i386 libedf-dev:i386 libx11-dev:i386 libsdl2-dev:i386 nlohmann-json3-dev
  # compute --plot draws PNG, SVG and PDF with cairo; its tests read the PDF's
  # words back with pdftotext.
  libcairo2-dev:i386 poppler-utils
  fonts-dejavu-core python3 python3-mne python3-numpy xvfb xdotool twm valgrind
  # scripts/fuzz.sh: clang and its runtimes. The amd64 package carries the
  # i386 ones too; its :i386 variant would replace g++-multilib.
  clang libclang-rt-14-dev
  # scripts/check_house_rules.py: the formatting CONTRIBUTING.md names.
  clang-format
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

echo "setup: installing ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
