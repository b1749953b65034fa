#!/bin/sh
# The pipelined compute job under Valgrind's DRD, a thread error detector
# that runs this i386 build (ThreadSanitizer has no i386 runtime): the
# reading and writing threads beside the main one, on the example to EDF+
# and to CSV (and with its plot, which takes the summary's step means once
# every thread is done), on a recording of 139 signals copied record by record, and on
# a job that a file size limit stops part way (exit 1, and still no race).
#
# usage: check_threads_with_drd.sh VXHOST EXAMPLE_DIR SHARED_DATA_DIR SCRATCH_DIR
# Exits 77 (skipped) without valgrind.
set -u
vxhost=$1 examples=$2 shared=$3 scratch=$4
if ! command -v valgrind >/dev/null 2>&1; then
  echo "skipped: valgrind is not installed (scripts/setup.sh installs it)"
  exit 77
fi
mkdir -p "$scratch"
failed=0
run() {  # expected-exit then vxhost arguments
  want=$1
  shift
  valgrind --tool=drd --error-exitcode=3 -q "$vxhost" compute "$@" --threads 3 --overwrite >/dev/null 2>"$scratch/err"
  got=$?
  if [ "$got" -ne "$want" ]; then
    echo "FAILED (exit $got, not $want): compute $*"
    cat "$scratch/err"
    return 1
  fi
}
run 0 "$examples/photometer.edf" --channel 1 --zero 0.05 --hundred 4.8 -o "$scratch/a.edf" || failed=1
run 0 "$examples/photometer.csv" --channel 1 --zero 0.05 --hundred 4.8 -o "$scratch/a.csv" || failed=1
run 0 "$examples/photometer.edf" --channel 1 --zero 0.05 --hundred 4.8 --by annotations --plot "$scratch/a.pdf" \
  -o "$scratch/b.edf" || failed=1
if [ -f "$shared/test_merged.edf" ]; then
  run 0 "$shared/test_merged.edf" --channel 1 --zero 0 --hundred 100 -o "$scratch/merged.edf" || failed=1
else
  echo "skipped the 139-signal recording: $shared/test_merged.edf is absent"
fi
(ulimit -f 20; run 1 "$examples/photometer.edf" --channel 1 --zero 0.05 --hundred 4.8 -o "$scratch/limited.csv") || failed=1
[ "$failed" -eq 0 ] && echo "no thread errors"
exit $failed
