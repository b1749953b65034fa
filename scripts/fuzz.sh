#!/usr/bin/env bash
# Builds and runs the fuzz targets of tests/fuzz with clang's libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer (32-bit, like everything).
#
#   scripts/fuzz.sh build                 configure and build every target
#   scripts/fuzz.sh run TARGET [SECONDS]  fuzz one target (default 600 s)
#   scripts/fuzz.sh merge TARGET          fold what a run found into the
#                                         committed corpus, minimised
#
# TARGET is a name from tests/fuzz (csv_reader, setup_file, ...). A run
# starts from the committed corpus, keeps what it finds in
# $FUZZ_BUILD_DIR/found/TARGET and writes an input that crashes the target to
# $FUZZ_BUILD_DIR/crashes/TARGET: fix the fault, then copy the input into
# tests/fuzz/crashes/TARGET so that the test suite replays it.
# Runs at the lowest priority: it shares the machine.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
FUZZ_BUILD_DIR="${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
CORPUS="$ROOT/tests/fuzz/corpus"

usage() { sed -n "2,15p" "$0" | sed 's/^# \{0,1\}//'; exit 2; }

build() {
  cmake -S "$ROOT" -B "$FUZZ_BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVX_FUZZ=ON >/dev/null
  nice -n 19 cmake --build "$FUZZ_BUILD_DIR" --target fuzz_targets -j"${JOBS:-2}"
}

program() {
  local p="$FUZZ_BUILD_DIR/bin/fuzz_$1"
  [ -x "$p" ] || { echo "fuzz: no target $1 in $FUZZ_BUILD_DIR (run '$0 build'; targets: $(ls "$CORPUS" | tr '\n' ' '))" >&2; exit 2; }
  echo "$p"
}

case "${1:-}" in
  build) build ;;
  run)
    [ $# -ge 2 ] || usage
    p="$(program "$2")"
    found="$FUZZ_BUILD_DIR/found/$2"; crashes="$FUZZ_BUILD_DIR/crashes/$2"
    mkdir -p "$found" "$crashes"
    export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1}"
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
    # Inputs may grow past the corpus's largest where size reaches code:
    # nesting in setup files, long scripts, GDF headers of many signals.
    # Setup files reach nesting only when long inputs come at once.
    case "$2" in
      setup_file) max_len=65536 len_control=0 ;;
      dialog_script | gdf_reader) max_len=16384 len_control=100 ;;
      *) max_len=0 len_control=100 ;;
    esac
    nice -n 19 "$p" -max_total_time="${3:-600}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -max_len="$max_len" -len_control="$len_control" -artifact_prefix="$crashes/" "$found" "$CORPUS/$2"
    ;;
  merge)
    [ $# -ge 2 ] || usage
    p="$(program "$2")"
    nice -n 19 "$p" -merge=1 "$CORPUS/$2" "$FUZZ_BUILD_DIR/found/$2"
    ;;
  *) usage ;;
esac
