#!/usr/bin/env bash
# The main job on the bundled example: sets the machine up, builds, and
# computes absorbance from the generated photometer recording with its two
# reference readings (examples/README.md), printing the per-block summary.
# The result goes to <build>/examples/photometer-absorbance.edf.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
"$ROOT/scripts/setup.sh"
BUILD_DIR="$BUILD_DIR" "$ROOT/scripts/build.sh" >/dev/null
"$BUILD_DIR/bin/vxhost" compute "$BUILD_DIR/examples/photometer.edf" --channel 1 \
  --zero 0.05 --hundred 4.8 --overwrite -o "$BUILD_DIR/examples/photometer-absorbance.edf"
