#!/bin/sh
# The live view as a person uses it, on a virtual X server: a drag across
# the traces selects a stretch, S opens the setup dialog over it, Return
# confirms it, and closing the view stops the recording cleanly. The file
# then notes the new setup, and the view says how fast it drew. Skips with
# a message (exit 77) where no X server can be started.
# usage: live_view_test.sh VXHOST CLOSE_WINDOW
set -u
VXHOST=$1 CLOSE_WINDOW=$2

skip() { echo "SKIP: $1"; exit 77; }
fail() { echo "FAIL: $1"; echo "--- output:"; cat "$OUT"; echo "--- errors:"; cat "$ERR"; exit 1; }
command -v Xvfb >/dev/null 2>&1 || skip "Xvfb is not installed (scripts/setup.sh installs it)"
command -v xdotool >/dev/null 2>&1 || skip "xdotool is not installed (scripts/setup.sh installs it)"

WORK=$(mktemp -d)
OUT=$WORK/out ERR=$WORK/err
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XVFB=$!
trap 'kill $VX 2>/dev/null; kill $XVFB 2>/dev/null; rm -rf "$WORK"' EXIT
for _ in $(seq 50); do [ -s "$WORK/display" ] && break; sleep 0.1; done
[ -s "$WORK/display" ] || skip "no X server could be started: $(cat "$WORK/xvfb.log")"
DISPLAY=:$(cat "$WORK/display")
export DISPLAY

"$VXHOST" record --from sim --speed 4 --channel 1 --zero 0.1 --hundred 4 -o "$WORK/live.edf" --window \
  >"$OUT" 2>"$ERR" &
VX=$!
VIEW=$(timeout 20 xdotool search --sync --name "^vxhost record: sim" | head -1)
[ -n "$VIEW" ] || fail "no view appeared"
# 5 s of the simulation (at 4 x) hold the dark stretch and part of the blank.
sleep 5
xdotool windowfocus --sync "$VIEW"
xdotool mousemove --window "$VIEW" 150 130 mousedown 1
for x in 200 300 400 500 600 700 800; do xdotool mousemove --window "$VIEW" $x 130; sleep 0.05; done
xdotool mouseup 1
sleep 0.3
grep -q "selected .* to .* s" "$ERR" || fail "the drag selected nothing"
xdotool key s
DIALOG=$(timeout 20 xdotool search --sync --name "^vxhost record: setup" | head -1)
[ -n "$DIALOG" ] || fail "no setup dialog appeared"
sleep 1
xdotool windowfocus --sync "$DIALOG"
xdotool key Return
for _ in $(seq 50); do grep -q "set up anew" "$ERR" && break; sleep 0.1; done
grep -q "set up anew (the dialog open from" "$ERR" || fail "Return did not confirm the dialog"
sleep 1
"$CLOSE_WINDOW" "$VIEW"
for _ in $(seq 100); do kill -0 $VX 2>/dev/null || break; sleep 0.1; done
kill -0 $VX 2>/dev/null && fail "closing the view did not stop the recording"
wait $VX
STATUS=$?
[ $STATUS -eq 0 ] || fail "exit status $STATUS"
grep -q "(the window was closed)" "$OUT" || fail "the recording did not end with the window"
"$VXHOST" info "$WORK/live.edf" >"$WORK/info" 2>&1 || fail "vxhost info cannot read the file: $(cat "$WORK/info")"
grep -q "vxhost: set up anew" "$WORK/info" || fail "the file does not note the new setup"
FPS=$(sed -n 's/.*live view: .* frames in .* s, \([0-9.]*\) a second.*/\1/p' "$ERR")
[ -n "$FPS" ] || fail "the view did not say how fast it drew"
echo "live view: a drag selected, S opened the dialog, Return confirmed it, closing stopped; $FPS frames a second"
