#!/usr/bin/env bash
# The test command: sets the machine up, builds, and runs every test. Then
# it builds everything again with AddressSanitizer (LeakSanitizer with it)
# and UndefinedBehaviorSanitizer, in a build folder of its own, and runs the
# whole suite there: any report stops the program that made it, so its test
# fails. Every report is also written to a file of its own, whoever made it
# and wherever its standard error went (a child process whose output its
# parent keeps, a library's output caught while it runs), and the pass
# fails when there is any, printing them all. Before anything is built, the
# house rules of CONTRIBUTING.md are checked (scripts/check_house_rules.py).
#
#   VX_SKIP_SANITIZERS=1   skip the second pass, for a quick run by hand
#   BUILD_DIR, SANITIZE_BUILD_DIR   the two build folders
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
SANITIZE_BUILD_DIR="${SANITIZE_BUILD_DIR:-$ROOT/build-sanitize}"
"$ROOT/scripts/setup.sh"
python3 "$ROOT/scripts/check_house_rules.py" --format
BUILD_DIR="$BUILD_DIR" "$ROOT/scripts/build.sh"
(cd "$BUILD_DIR" && ctest --output-on-failure -j"$(nproc)")

if [ "${VX_SKIP_SANITIZERS:-0}" = 1 ]; then
  echo "test: the sanitizer pass is skipped (VX_SKIP_SANITIZERS=1)"
  exit 0
fi
echo "test: the whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer"
started=$SECONDS
BUILD_DIR="$SANITIZE_BUILD_DIR" CMAKE_OPTIONS="-DVX_SANITIZE=ON" "$ROOT/scripts/build.sh"
reports="$SANITIZE_BUILD_DIR/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:log_path=$reports/asan"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan"
status=0
(cd "$SANITIZE_BUILD_DIR" && ctest --output-on-failure -j"$(nproc)") || status=$?
echo "test: the sanitizer pass took $((SECONDS - started)) s"
if [ -n "$(ls -A "$reports")" ]; then
  echo "test: the sanitizers reported in $(ls "$reports" | wc -l) processes:"
  for f in "$reports"/*; do
    echo "---- $f"
    cat "$f"
  done
  exit 1
fi
exit "$status"
