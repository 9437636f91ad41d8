#!/usr/bin/env bash
# The progress window's frame under a real window manager: test_app's X11
# frame test runs on an Xvfb display with openbox and reads what the window
# tells the window manager (and what openbox allows it) with xprop.
# Exit 77 (skipped) when Xvfb, openbox or xprop are missing.
# Usage: progress_frame_x11.sh <test_app>
set -uo pipefail
test_app=$1
for tool in Xvfb openbox xprop; do
  command -v "$tool" >/dev/null || { echo "no $tool: skipped"; exit 77; }
done
work=$(mktemp -d)
xvfb="" wm=""
cleanup() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

HOME=$work openbox >"$work/openbox.log" 2>&1 &
wm=$!
# openbox is up when the root window names its check window.
for _ in $(seq 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id" || { echo "FAIL: openbox did not start"; cat "$work/openbox.log"; exit 1; }

QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 \
  "$test_app" --gtest_filter='ProgressFrameTest.OnAnXDisplay*' >"$work/test.log" 2>&1
status=$?
cat "$work/test.log"
[ $status -eq 0 ] || { echo "FAIL: the frame test failed on $DISPLAY"; exit 1; }
grep -q "SKIPPED" "$work/test.log" && { echo "FAIL: the frame test was skipped on $DISPLAY"; exit 1; }
grep -q "\[  PASSED  \] 1 test" "$work/test.log" || { echo "FAIL: the frame test did not run"; exit 1; }
exit 0
