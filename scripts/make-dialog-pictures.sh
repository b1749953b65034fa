#!/usr/bin/env bash
# The README's pictures: the example recording's setup dialog run by the
# scene scripts of scripts/dialog-pictures/ through `vxhost setup --script`,
# each scene's snapshot written to OUT_DIR (default docs/), and the plot of
# the README's worked example, drawn by `vxhost compute --plot` as the README
# runs it. tests/dialog compares the same scenes with the pictures in docs/
# (tests/workflow has a reference plot of its own), so run this after a
# change in the dialog's or the plot's look, review and commit them.
#
#   scripts/make-dialog-pictures.sh [OUT_DIR]      (BUILD_DIR: the build, default build/)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
OUT_DIR="$(mkdir -p "${1:-$ROOT/docs}" && cd "${1:-$ROOT/docs}" && pwd)"
VXHOST="$BUILD_DIR/bin/vxhost"
RECORDING="$BUILD_DIR/examples/photometer.edf"
SCENES="$ROOT/scripts/dialog-pictures"
for need in "$VXHOST" "$RECORDING"; do
  [[ -e "$need" ]] || { echo "make-dialog-pictures: $need is missing; build first (scripts/build.sh)" >&2; exit 1; }
done

# scene SCRIPT SELECTION: the snapshots land in OUT_DIR, named by the script.
scene() {
  (cd "$OUT_DIR" && "$VXHOST" setup "$RECORDING" --channel 1 --select "$2" --script "$SCENES/$1" --overwrite >/dev/null)
}
scene source-view.script 0:40
scene output-view.script 30:70

# The worked example's plot; its other results go to a scratch folder.
SCRATCH="$(mktemp -d)"
trap 'rm -rf "$SCRATCH"' EXIT
"$VXHOST" compute "$RECORDING" --channel Photometer \
  --zero-from 'annotation:Dark (shutter closed), 0 %T' --hundred-from 'annotation:Blank, 100 %T' \
  --by annotations --plot "$OUT_DIR/photometer-plot.png" --overwrite -o "$SCRATCH/photometer-absorbance.edf" >/dev/null
echo "wrote $OUT_DIR/setup-source-view.png, $OUT_DIR/setup-output-view.png and $OUT_DIR/photometer-plot.png"
