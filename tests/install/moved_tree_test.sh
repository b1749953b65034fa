#!/bin/sh
# usage: moved_tree_test.sh CMAKE BUILD_DIR SCRATCH
# Fails with a message naming what did not run or what it used from outside
# the tree.
set -eu
cmake=$1 build=$2 scratch=$3
rm -rf "$scratch"
mkdir -p "$scratch"
fail() { echo "FAIL: $*" >&2; exit 1; }

# Runs TREE/bin/vxhost check and says which bundle and toolbox it used; both
# must lie inside TREE.
check_tree() {
  tree=$1
  out=$("$tree/bin/vxhost" check --strict) || fail "$tree/bin/vxhost check failed: $out"
  echo "$out" | grep -q "the bundle behaves" || fail "$tree: check did not pass: $out"
  bundle=$(echo "$out" | sed -n 's/^bundle *//p')
  case "$bundle" in "$tree"/*) ;; *) fail "$tree/bin/vxhost loaded the bundle $bundle from outside its tree" ;; esac
  resources=$(echo "$out" | sed -n 's/^host *\([^ ]*\) (its own resources)$/\1/p')
  case "$resources" in "$tree"/*) ;; *) fail "$tree/bin/vxhost used the host resources '$resources' from outside its tree" ;; esac
  [ -f "$tree/lib/vxhost_window.so" ] || fail "$tree has no lib/vxhost_window.so for the live window"
  [ -f "$tree/lib/vxhost_plot.so" ] || fail "$tree has no lib/vxhost_plot.so for plots"
  toolbox=$(LD_TRACE_LOADED_OBJECTS=1 "$tree/bin/vxhost" | sed -n 's/.*libtoolbox.so => \([^ ]*\).*/\1/p')
  case "$toolbox" in "$tree"/*) ;; *) fail "$tree/bin/vxhost found libtoolbox.so at '$toolbox', outside its tree" ;; esac
  "$tree/bin/vxhost" --version | grep -q "^vxhost [0-9]" || fail "$tree/bin/vxhost --version"
}

"$cmake" --install "$build" --prefix "$scratch/prefix" >/dev/null
mv "$scratch/prefix" "$scratch/moved"
check_tree "$scratch/moved"

mkdir "$scratch/copy" "$scratch/copy/bin"
cp "$build/bin/vxhost" "$scratch/copy/bin/"
cp -R "$build/lib" "$build/share" "$build/Absorbance.bundle" "$scratch/copy/"
check_tree "$scratch/copy"

# Without its drawing module a plot is refused before the job computes, and
# nothing is left behind.
rm "$scratch/copy/lib/vxhost_plot.so"
mkdir "$scratch/out"
if err=$("$scratch/copy/bin/vxhost" compute "$build/examples/photometer.edf" --channel Photometer --zero 0.05 \
  --hundred 4.8 -o "$scratch/out/a.edf" --plot "$scratch/out/a.png" 2>&1 >/dev/null); then
  fail "compute --plot ran without lib/vxhost_plot.so"
fi
echo "$err" | grep -q "the plot cannot be drawn: .*vxhost_plot.so" || fail "compute --plot without its module said: $err"
[ -z "$(ls -A "$scratch/out")" ] || fail "compute --plot without its module left $(ls -A "$scratch/out")"

rm -rf "$scratch"
echo "the moved install and the copied build folder run"
