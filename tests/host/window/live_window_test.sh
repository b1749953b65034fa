#!/bin/sh
# The live window as a person uses it, on virtual X servers: typing the two
# readings and pressing Return gives OK; a click on Cancel cancels, where
# Cancel is drawn, also after the window was resized and at a high-density
# scale of 2; the window is titled with the recording and the channel and
# opens on the screen; and a window closed any way (its close box, destroyed
# by another client, its connection closed, the X server gone) cancels
# without an X error, while a killed window manager leaves it working.
# Skips with a message (exit 77) where no X server can be started.
# usage: live_window_test.sh VXHOST RECORDING CLOSE_WINDOW WINDOW_PIXELS
set -u
VXHOST=$1 RECORDING=$2 CLOSE_WINDOW=$3 WINDOW_PIXELS=$4

skip() { echo "SKIP: $1"; exit 77; }
fail() {
  echo "FAIL: $1"
  echo "--- output:"; cat "$OUT"; echo "--- errors:"; cat "$ERR"
  [ -n "${WINDOW:-}" ] && "$WINDOW_PIXELS" "$WINDOW" png "$FAILED_PICTURE" 2>/dev/null &&
    echo "--- the window as it was: $FAILED_PICTURE"
  exit 1
}
command -v Xvfb >/dev/null 2>&1 || skip "Xvfb is not installed (scripts/setup.sh installs it)"
command -v xdotool >/dev/null 2>&1 || skip "xdotool is not installed (scripts/setup.sh installs it)"

WORK=$(mktemp -d)
OUT=$WORK/out ERR=$WORK/err
FAILED_PICTURE=$(dirname "$WINDOW_PIXELS")/live_window_failed.png
XVFB= WM=
cleanup() {
  [ -n "$WM" ] && kill "$WM" 2>/dev/null
  [ -n "$XVFB" ] && kill "$XVFB" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

# A virtual X server of the size given, as DISPLAY; the one before ends.
server() {
  [ -n "$XVFB" ] && kill "$XVFB" 2>/dev/null && wait "$XVFB" 2>/dev/null
  rm -f "$WORK/display"
  Xvfb -displayfd 3 -screen 0 "$1"x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
  XVFB=$!
  for _ in $(seq 50); do [ -s "$WORK/display" ] && break; sleep 0.1; done
  [ -s "$WORK/display" ] || skip "no X server could be started: $(cat "$WORK/xvfb.log")"
  DISPLAY=:$(cat "$WORK/display")
  export DISPLAY
}

# Starts vxhost setup in a live window; sets WINDOW and the dialog content's
# origin on the toolbox's screen.
start() {
  WINDOW=
  "$VXHOST" setup "$RECORDING" --channel 1 --select 0:40 --window --trace >"$OUT" 2>"$ERR" &
  VX=$!
  WINDOW=$(timeout 20 xdotool search --sync --onlyvisible --name "vxhost setup" | head -1)
  [ -n "$WINDOW" ] || fail "no window appeared"
  for _ in $(seq 50); do grep -q "dialog 3610: content at" "$ERR" && break; sleep 0.1; done
  ORIGIN=$(sed -n 's/.*dialog 3610: content at (\([0-9]*\), \([0-9]*\)).*/\1 \2/p' "$ERR")
  [ -n "$ORIGIN" ] || fail "vxhost did not say where the dialog is"
  SCREEN=$(sed -n 's/.*on a screen of \([0-9]*\) x \([0-9]*\).*/\1 \2/p' "$ERR")
  sleep 0.5
  xdotool windowfocus --sync "$WINDOW"
}
finish() {
  for _ in $(seq 100); do kill -0 $VX 2>/dev/null || break; sleep 0.1; done
  if kill -0 $VX 2>/dev/null; then kill $VX; fail "$1: vxhost did not end"; fi
  wait $VX
  STATUS=$?
  if grep -q "X Error\|XIO\|BadWindow" "$ERR"; then fail "$1: an X error"; fi
}
# Where the dialog's local point (X, Y) is drawn in the window, at SCALE,
# the screen's picture centred in the window as it is now: sets AT.
place() {
  set -- $ORIGIN $SCREEN $($WINDOW_PIXELS "$WINDOW" size) "$1" "$2"
  # origin h v, screen w h, window w h x y, local h v
  AT="$(( ($5 - SCALE * $3) / 2 + SCALE * ($1 + $9) + SCALE / 2 )) $(( ($6 - SCALE * $4) / 2 + SCALE * ($2 + ${10}) + SCALE / 2 ))"
}
click_local() {
  place "$1" "$2"
  xdotool mousemove --window "$WINDOW" $AT
  sleep 0.3
  xdotool click 1
}
# Cancel is item 2 of dialog 3610 (380 524 400 608): its face, left of its
# title, is the button's light grey where the picture is drawn.
cancel_where_drawn() {
  place 530 386
  [ "$("$WINDOW_PIXELS" "$WINDOW" at $AT)" = f8f8f8 ] || fail "$1: Cancel is not drawn at $AT"
  click_local 566 390
  finish "$1"
  [ $STATUS -eq 0 ] || fail "$1: exit status $STATUS"
  grep -q "cancelled; nothing written" "$OUT" || fail "$1: not cancelled"
}
closed() {
  finish "$1"
  [ $STATUS -eq 0 ] || fail "$1: exit status $STATUS, not Cancel's"
  grep -q "cancelled (the window was closed); nothing written" "$OUT" || fail "$1: not cancelled"
}

server 1280x1024
SCALE=1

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

# The title says what is set up; the window lies on the screen; a click on
# Cancel cancels.
start
TITLE=$(xdotool getwindowname "$WINDOW")
[ "$TITLE" = "vxhost setup: $(basename "$RECORDING"), signal 1 'Photometer'" ] || fail "the title is '$TITLE'"
set -- $("$WINDOW_PIXELS" "$WINDOW" size)
[ "$3" -ge 0 ] && [ "$4" -ge 0 ] && [ $(($3 + $1)) -le 1280 ] && [ $(($4 + $2)) -le 1024 ] ||
  fail "the window ($1 x $2 at $3, $4) is not on the 1280 x 1024 screen"
cancel_where_drawn "Cancel by the mouse"

# Resized, unevenly: the dialog keeps its size, centred, and clicks land
# where it is drawn.
start
xdotool windowsize "$WINDOW" 954 574
sleep 0.5
cancel_where_drawn "Cancel after a resize"

# Closed by its close box, destroyed by another client, its connection
# closed by the server.
start
"$CLOSE_WINDOW" "$WINDOW"
closed "closing the window"
start
xdotool windowclose "$WINDOW"
closed "the window destroyed"
start
xdotool windowkill "$WINDOW"
closed "the window's connection closed"

# A window manager killed under the window: the window stays and works.
if command -v twm >/dev/null 2>&1; then
  printf '%s\n' 'RandomPlacement' 'UsePPosition "on"' 'NoGrabServer' 'TitleFont "fixed"' 'ResizeFont "fixed"' \
    'MenuFont "fixed"' 'IconFont "fixed"' 'IconManagerFont "fixed"' >"$WORK/twmrc"
  twm -f "$WORK/twmrc" >"$WORK/twm.log" 2>&1 &
  WM=$!
  sleep 1
  start
  kill -9 "$WM"
  wait "$WM" 2>/dev/null
  WM=
  sleep 1
  kill -0 $VX 2>/dev/null || fail "vxhost ended when the window manager was killed"
  cancel_where_drawn "Cancel after the window manager was killed"
  MANAGER="a killed window manager"
else
  echo "note: twm is not installed (scripts/setup.sh installs it); the killed window manager is not tried"
  MANAGER="no window manager to kill"
fi

# A density of 2 asked where the screen has no room for it: the window
# opens at 1 on the screen.
SCALE=1
export SDL_VIDEO_X11_SCALING_FACTOR=2
start
set -- $("$WINDOW_PIXELS" "$WINDOW" size)
[ "$1 $2" = "$SCREEN" ] || fail "at a density too large for the screen: a window of $1 x $2"
[ $(($3 + $1)) -le 1280 ] && [ $(($4 + $2)) -le 1024 ] || fail "the window is off the screen at $3, $4"
"$CLOSE_WINDOW" "$WINDOW"
closed "closing the window at a density too large"

# A high-density scale of 2: the window twice the screen's size, the
# picture drawn at 2 and clicks mapped by it, also after a resize.
server 2560x1600
SCALE=2
start
set -- $SCREEN $("$WINDOW_PIXELS" "$WINDOW" size)
[ "$3 $4" = "$((2 * $1)) $((2 * $2))" ] || fail "at scale 2: a window of $3 x $4 for a screen of $1 x $2"
cancel_where_drawn "Cancel at scale 2"
start
xdotool windowsize "$WINDOW" 1800 1100
sleep 0.5
cancel_where_drawn "Cancel at scale 2 after a resize"
unset SDL_VIDEO_X11_SCALING_FACTOR

# The X server gone with the window open.
SCALE=1
start
kill "$XVFB"
wait "$XVFB" 2>/dev/null
XVFB=
closed "the X server gone"

echo "live window: OK by the keyboard; Cancel by the mouse where drawn, after a resize and at scale 2;" \
  "closed by its close box, destroyed, its connection closed, the server gone; $MANAGER"
