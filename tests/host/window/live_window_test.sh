#!/bin/sh
# The live window as a person uses it, on a virtual X server: typing the two
# readings and pressing Return gives OK, a click on Cancel cancels, closing
# the window cancels. Skips with a message (exit 77) where no X server can
# be started.
# usage: live_window_test.sh VXHOST RECORDING CLOSE_WINDOW
set -u
VXHOST=$1 RECORDING=$2 CLOSE_WINDOW=$3

skip() { echo "SKIP: $1"; exit 77; }
fail() { echo "FAIL: $1"; echo "--- output:"; cat "$OUT"; echo "--- errors:"; cat "$ERR"; exit 1; }
command -v Xvfb >/dev/null 2>&1 || skip "Xvfb is not installed (scripts/setup.sh installs it)"
command -v xdotool >/dev/null 2>&1 || skip "xdotool is not installed (scripts/setup.sh installs it)"

WORK=$(mktemp -d)
OUT=$WORK/out ERR=$WORK/err
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XVFB=$!
trap 'kill $XVFB 2>/dev/null; rm -rf "$WORK"' EXIT
for _ in $(seq 50); do [ -s "$WORK/display" ] && break; sleep 0.1; done
[ -s "$WORK/display" ] || skip "no X server could be started: $(cat "$WORK/xvfb.log")"
DISPLAY=:$(cat "$WORK/display")
export DISPLAY

# Starts vxhost setup in a live window; sets WINDOW and the content's origin.
start() {
  "$VXHOST" setup "$RECORDING" --channel 1 --select 0:40 --window --trace >"$OUT" 2>"$ERR" &
  VX=$!
  WINDOW=$(timeout 20 xdotool search --sync --name "vxhost setup" | head -1)
  [ -n "$WINDOW" ] || fail "no window appeared"
  for _ in $(seq 50); do grep -q "dialog 3610: content at" "$ERR" && break; sleep 0.1; done
  ORIGIN=$(sed -n 's/.*dialog 3610: content at (\([0-9]*\), \([0-9]*\)).*/\1 \2/p' "$ERR")
  [ -n "$ORIGIN" ] || fail "vxhost did not say where the dialog is"
  sleep 0.5
  xdotool windowfocus --sync "$WINDOW"
}
finish() {
  for _ in $(seq 100); do kill -0 $VX 2>/dev/null || break; sleep 0.1; done
  if kill -0 $VX 2>/dev/null; then kill $VX; fail "$1: vxhost did not end"; fi
  wait $VX
  STATUS=$?
}
click_local() {  # a point of the dialog, in its local coordinates
  set -- $ORIGIN "$1" "$2"
  xdotool mousemove --window "$WINDOW" $(($1 + $3)) $(($2 + $4))
  sleep 0.3
  xdotool click 1
}

# The two readings typed, the focus moved by the down arrow, Return for OK.
start
xdotool type --delay 40 "0.05"
xdotool key Down
xdotool type --delay 40 "4.8"
sleep 0.5
xdotool key Return
finish "OK by the keyboard"
[ $STATUS -eq 0 ] || fail "OK by the keyboard: exit status $STATUS"
grep -q "set up" "$OUT" && grep -q "^0 %T *0.05$" "$OUT" && grep -q "^100 %T *4.8$" "$OUT" ||
  fail "OK by the keyboard: not the settings typed"

# A click on Cancel (item 2 of dialog 3610, 380 524 400 608).
start
click_local 566 390
finish "Cancel by the mouse"
[ $STATUS -eq 0 ] || fail "Cancel by the mouse: exit status $STATUS"
grep -q "cancelled; nothing written" "$OUT" || fail "Cancel by the mouse: not cancelled"

# The window closed.
start
"$CLOSE_WINDOW" "$WINDOW"
finish "closing the window"
[ $STATUS -eq 0 ] || fail "closing the window: exit status $STATUS"
grep -q "cancelled (the window was closed); nothing written" "$OUT" || fail "closing the window: not cancelled"

echo "live window: OK by the keyboard, Cancel by the mouse, closing the window"
