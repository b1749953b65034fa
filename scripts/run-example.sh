#!/usr/bin/env bash
# The worked example of the README on the bundled recording: sets the
# machine up, builds, takes the two reference readings from the recording's
# own dark and blank annotations, and prints the summary per annotated step.
# The results go to <build>/examples/: photometer-absorbance.edf, its plot
# photometer-absorbance.png and the table photometer-steps.csv.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
"$ROOT/scripts/setup.sh"
BUILD_DIR="$BUILD_DIR" "$ROOT/scripts/build.sh" >/dev/null
EXAMPLES="$BUILD_DIR/examples"
"$BUILD_DIR/bin/vxhost" compute "$EXAMPLES/photometer.edf" --channel Photometer \
  --zero-from 'annotation:Dark (shutter closed), 0 %T' --hundred-from 'annotation:Blank, 100 %T' \
  --by annotations --summary "$EXAMPLES/photometer-steps.csv" --plot "$EXAMPLES/photometer-absorbance.png" \
  --overwrite -o "$EXAMPLES/photometer-absorbance.edf"
