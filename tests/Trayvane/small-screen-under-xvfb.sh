#!/usr/bin/env bash
# The real program on a display of 1366 × 768, smaller than the simulated
# screen, as a person with a small laptop screen meets it:
#   1. at scale 1 the demo desktop's window fits the display, the control
#      item and the controls panel's last switch can be reached and clicked
#      there (the switch scrolled to), and the settings window, shown again
#      by a second pellacor, lies whole on the display;
#   2. at scale 2 (QT_SCALE_FACTOR) the same holds, and the General page of
#      the settings window scrolls to its pause button, whose click pauses;
#   3. at scale 1.5, which no whole number of pixels a point makes, the demo
#      desktop's window still ends at the display's edge, not a pixel past it.
#   small-screen-under-xvfb.sh PELLACOR
# Exits 77 (skipped) when xvfb-run, xwininfo, xdotool or python3 is missing.
set -euo pipefail

width=1366
height=768

if [ "${1:-}" = "--inside" ]; then
  binary=$2
  work=$3
  # shellcheck source=../xvfb-helpers.sh
  source "$(dirname "$0")/../xvfb-helpers.sh"
  unset XDG_CURRENT_DESKTOP DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION

  kept="$XDG_STATE_HOME/pellacor/desktop/desktop.plist"
  # shift_kept: desktop.plist holds the wish to hold Shift at the next launch.
  shift_kept() {
    python3 - "$kept" <<'EOF'
import plistlib, sys
try:
    with open(sys.argv[1], "rb") as file:
        sys.exit(0 if plistlib.load(file).get("ShiftHeldAtNextLaunch") is True else 1)
except (OSError, plistlib.InvalidFileException):
    sys.exit(1)
EOF
  }
  no_shift_kept() { ! shift_kept; }

  # The report's points are Qt's; the display's pixels are that many times as many.
  scale=1
  pixel() { echo $(($1 * scale)); }

  # window_fits TITLE: the visible window of exactly that title lies whole on the display.
  window_fits() {
    local id geometry
    window_titled "$1"
    id=$(xdotool search --onlyvisible --name "^$1\$" | head -1)
    geometry=$(xwininfo -id "$id" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
      /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}')
    read -r wx wy ww wh <<<"$geometry"
    [ "$wx" -ge 0 ] && [ "$wy" -ge 0 ] && [ $((wx + ww)) -le "$width" ] && [ $((wy + wh)) -le "$height" ] ||
      fail "the window $1 lies at $wx,$wy, $ww × $wh, past the $width × $height display"
  }

  # on_display: the point the last control_at or control_point found is on the display.
  on_display() {
    local px py
    px=$(pixel "$x")
    py=$(pixel "$y")
    [ "$px" -ge 0 ] && [ "$py" -ge 0 ] && [ "$px" -lt "$width" ] && [ "$py" -lt "$height" ] ||
      fail "$1 lies at $px,$py, off the $width × $height display"
  }

  click_scaled() {
    control_point "$1"
    on_display "$1"
    xdotool mousemove "$(pixel "$x")" "$(pixel "$y")" click 1
  }

  # scroll_to_scaled NAME AREA: the wheel over AREA until NAME shows in it, down first.
  scroll_to_scaled() {
    report
    shown "$1" && return 0
    control_point "$2"
    for _ in $(seq 1 40); do
      xdotool mousemove "$(pixel "$x")" "$(pixel "$y")" click 5
      sleep 0.05
      report
      shown "$1" && return 0
    done
    fail "scrolling $2 never showed $1"
  }

  for scale in 1 2; do
    export QT_SCALE_FACTOR=$scale
    start "scale-$scale"
    appears "] default: 状態 starting → "
    window_fits "$title"

    # The control item, at the bar's right end, is on the display: its menu opens.
    control_at
    on_display "the control item"
    xdotool mousemove "$(pixel "$x")" "$(pixel "$y")" click 3
    control_point "trv-control-menu"
    on_display "the control item's menu"
    xdotool key Escape
    within "$patience" reported gone "trv-control-menu" || fail "Escape did not close the control item's menu"

    # The panel's last switch, scrolled to, is on the display and switches on and off.
    scroll_to_scaled "controls-shift-at-next-launch" "controls-panel"
    click_scaled "controls-shift-at-next-launch"
    within "$patience" shift_kept || fail "the click did not switch on holding Shift at the next launch"
    click_scaled "controls-shift-at-next-launch"
    within "$patience" no_shift_kept || fail "the second click did not switch it off"

    # A second pellacor shows the settings window: whole on the display.
    "$binary" || fail "the second pellacor could not reach the first"
    appears "] info: 設定の窓を開きました"
    window_fits "Pellacor の設定"
    if [ "$scale" = 2 ]; then
      click_scaled "tab:general"
      scroll_to_scaled "general:pause" "general:content"
      click_scaled "general:pause"
      appears "状態 collapsed → paused"
    fi
    stops_on_sigterm "scale $scale"
  done

  export QT_SCALE_FACTOR=1.5
  start "scale-1.5"
  appears "] default: 状態 starting → "
  window_fits "$title"
  stops_on_sigterm "scale 1.5"
  exit 0
fi

binary=$1
# shellcheck source=../xvfb-helpers.sh
source "$(dirname "$0")/../xvfb-helpers.sh"
needs xvfb-run xwininfo xdotool python3
scratch_folders
xvfb-run -a -s "-screen 0 ${width}x${height}x24 -noreset" bash "$0" --inside "$binary" "$work"
echo "on a $width × $height display, at scales 1 and 2, the demo desktop, its control item and switches, and the settings window with its pause button lay on the display; at 1.5 the demo desktop does too"
