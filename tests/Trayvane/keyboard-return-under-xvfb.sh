#!/usr/bin/env bash
# Where the keyboard goes on a display without a window manager, as the
# README runs the demo, driven by keys wherever a person can:
#   1. the settings window shown again (a second pellacor) while its profile
#      sheet is open keeps the sheet in front of it, and the sheet keeps the
#      keyboard: the name typed and Return add the profile;
#   2. the rule sheet's "ほかのアプリを選ぶ…" panel, closed with Escape, gives
#      the keyboard back to the sheet, which a second Escape closes; the
#      settings window has it again;
#   3. the help window, closed with Ctrl+W, and the search panel, closed with
#      Escape, give the keyboard back to the settings window;
#   4. the help over the settings window, the settings window brought over it
#      (Ctrl+, in the help) and a control chosen there, the help brought over
#      it again (Ctrl+?) and closed: the keyboard is on that control again;
#      the settings window brought over the help once more and closed: the
#      help, still on screen, has the keyboard; the help closed: the
#      desktop's window has it;
#   5. a start without the permission: the guide opens, the settings window
#      is opened from it (Ctrl+,), the permission is granted on the desktop
#      and the guide closes itself, the settings window is shown again (a
#      second pellacor) and closed: the desktop's window has the keyboard.
# The keyboard's place is read from the display (the focused window's
# title), never from where the pointer is, and the control in that window
# that has it, with its ring, from the program's report; the pointer rests
# outside every window of the program, where no key would reach one by
# itself.
#   keyboard-return-under-xvfb.sh PELLACOR
# Exits 77 (skipped) when xvfb-run, xwininfo or xdotool is missing.
set -euo pipefail

if [ "${1:-}" = "--inside" ]; then
  binary=$2
  work=$3
  # shellcheck source=../xvfb-helpers.sh
  source "$(dirname "$0")/../xvfb-helpers.sh"
  unset XDG_CURRENT_DESKTOP DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION
  settings="Pellacor の設定"

  # stacked_above UPPER LOWER: the visible window titled UPPER lies above the
  # one titled LOWER (xwininfo lists the root's children top first).
  stacked_above() {
    local upper lower order at_upper at_lower
    upper=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
    lower=$(xdotool search --onlyvisible --name "^$2\$" 2>/dev/null | head -1)
    [ -n "$upper" ] && [ -n "$lower" ] || return 1
    order=$(xwininfo -root -children | awk '$1 ~ /^0x/ {print $1}')
    at_upper=$(grep -n -x "$(printf '0x%x' "$upper")" <<<"$order" | cut -d: -f1)
    at_lower=$(grep -n -x "$(printf '0x%x' "$lower")" <<<"$order" | cut -d: -f1)
    [ -n "$at_upper" ] && [ -n "$at_lower" ] && [ "$at_upper" -lt "$at_lower" ]
  }
  # rest_pointer: the pointer on the desktop's far corner, off the program's windows.
  rest_pointer() { xdotool mousemove 1915 1195; }
  not_focus_in() { ! focus_in "$1"; }
  # keyboard_back_in TITLE WHAT: the window titled TITLE has the keyboard again.
  keyboard_back_in() {
    within "$patience" focus_in "$1" ||
      fail "after $2 the keyboard is in “$(xdotool getwindowfocus getwindowname 2>/dev/null || echo the root window)”, not in $1"
  }
  # keyboard_on WINDOW CONTROL WHAT: the program's window named WINDOW has the
  # keyboard at its control CONTROL, ring shown.
  keyboard_is() { [ "$keyboard" = "desktop keyboard: $1" ]; }
  keyboard_on() {
    local expected="$1 $2 ring"
    within "$patience" reported keyboard_is "$expected" ||
      fail "after $3 the keyboard is at “${keyboard#desktop keyboard: }”, not at $expected"
  }
  help="Pellacor のヘルプ"
  desktop="Pellacor — demo desktop"

  start keyboard
  appears "] default: 状態 starting → "
  "$binary" || fail "the second pellacor could not reach the first"
  appears "] info: 設定の窓を開きました"
  window_focused "$settings"

  # 1. The profile sheet, then the window shown again over it.
  scroll_to "profile:add" "sections:page"
  click "profile:add"
  control_point "profile:name"
  window_focused "プロファイルを追加"
  rest_pointer
  before=$(count "] info: 設定の窓を開きました")
  "$binary" || fail "the second pellacor could not reach the first"
  appears_again "] info: 設定の窓を開きました" "$before"
  within "$patience" stacked_above "プロファイルを追加" "$settings" ||
    fail "the settings window shown again lies over its own sheet"
  keyboard_back_in "プロファイルを追加" "the settings window was shown again"
  xdotool key ctrl+a
  xdotool type "Travel"
  xdotool key Return
  saved() { grep -q "$1" "$XDG_DATA_HOME/Trayvane/state.json"; }
  within "$patience" saved '"name": "Travel"' || fail "the name typed into the sheet added no profile"
  windows_gone "プロファイルを追加"
  keyboard_back_in "$settings" "the profile sheet closed"
  keyboard_on settings settings:help "the profile sheet closed"

  # 2. The rule sheet and its panel for another application.
  xdotool key ctrl+3
  control_point "rules:page"
  click "rules:add"
  control_point "ruleAdd:commit"
  window_focused "ルールを追加"
  click "ruleAdd:app"
  control_point "ruleAdd:other"
  click "ruleAdd:other"
  control_point "rule-app-panel"
  window_focused "アプリを選ぶ"
  rest_pointer
  xdotool key Escape
  windows_gone "アプリを選ぶ"
  keyboard_back_in "ルールを追加" "the panel closed"
  xdotool key Escape
  windows_gone "ルールを追加"
  keyboard_back_in "$settings" "the rule sheet closed"

  # 3. The help window and the search panel.
  click "settings:help"
  window_focused "Pellacor のヘルプ"
  rest_pointer
  xdotool key ctrl+w
  windows_gone "Pellacor のヘルプ"
  keyboard_back_in "$settings" "the help window closed"
  before=$(count "] info: 検索の窓を出しました")
  xdotool key super+shift+f
  appears_again "] info: 検索の窓を出しました" "$before"
  within "$patience" reported shown "search:field" || fail "the search panel shows no field: $controls"
  within "$patience" not_focus_in "$settings" || fail "the search panel never took the keyboard"
  xdotool key Escape
  within "$patience" reported gone "search:field" || fail "Escape did not close the search panel"
  keyboard_back_in "$settings" "the search panel closed"
  keyboard_on settings settings:help "the search panel closed"

  # 4. The help and the settings window over each other, by keys alone.
  xdotool key Tab
  keyboard_on settings rules:add "Tab"
  xdotool key ctrl+question
  window_focused "$help"
  keyboard_on help help:text "Ctrl+? opened the help"
  xdotool key ctrl+comma
  within "$patience" stacked_above "$settings" "$help" || fail "Ctrl+, left the settings window under the help"
  keyboard_on settings rules:add "Ctrl+, in the help"
  xdotool key shift+Tab
  keyboard_on settings settings:help "Shift+Tab"
  xdotool key ctrl+question
  within "$patience" stacked_above "$help" "$settings" || fail "Ctrl+? left the help under the settings window"
  keyboard_on help help:text "Ctrl+? brought the help forward"
  xdotool key ctrl+w
  windows_gone "$help"
  keyboard_back_in "$settings" "the help window closed"
  keyboard_on settings settings:help "the help window closed"
  xdotool key ctrl+question
  window_focused "$help"
  xdotool key ctrl+comma
  window_focused "$settings"
  xdotool key ctrl+w
  windows_gone "$settings"
  keyboard_back_in "$help" "the settings window closed over the help"
  keyboard_on help help:text "the settings window closed over the help"
  xdotool key ctrl+w
  windows_gone "$help"
  keyboard_back_in "$desktop" "the last window of the program closed"

  stops_on_sigterm

  # 5. A start without the permission: its guide, and the settings window
  # opened from it, on a desktop of its own where the permission was never
  # granted (the desktop keeps its grants in the state folder).
  export XDG_STATE_HOME="$work/untrusted/state" XDG_DATA_HOME="$work/untrusted/data"
  export XDG_CONFIG_HOME="$work/untrusted/config"
  two_application_scenario "$work/untrusted.json"
  sed -i 's/^{$/{"accessibilityTrusted": false,/' "$work/untrusted.json"
  grep -q '"accessibilityTrusted": false' "$work/untrusted.json" || fail "the scenario without the permission was not written"
  start untrusted --scenario "$work/untrusted.json"
  window_focused "Pellacor"
  keyboard_on permissionGuide permission:openSettings "the guide opened"
  rest_pointer
  xdotool key ctrl+comma
  window_focused "$settings"
  # The desktop's controls stand for the system's settings, where the person grants it.
  click "controls-accessibility"
  windows_gone "Pellacor"
  before=$(count "] info: 設定の窓を開きました")
  "$binary" || fail "the second pellacor could not reach the first"
  appears_again "] info: 設定の窓を開きました" "$before"
  window_focused "$settings"
  rest_pointer
  xdotool key ctrl+w
  windows_gone "$settings"
  keyboard_back_in "$desktop" "the settings window closed after the guide had gone"

  stops_on_sigterm
  exit 0
fi

binary=$1
# shellcheck source=../xvfb-helpers.sh
source "$(dirname "$0")/../xvfb-helpers.sh"
needs xvfb-run xwininfo xdotool
scratch_folders
xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" bash "$0" --inside "$binary" "$work"
echo "without a window manager the settings window shown again kept its sheet in front with the keyboard, the file panel, the rule sheet, the help window and the search panel each gave the keyboard back to the control that had it, and a closing window handed it to the topmost window of the program left, else to the desktop's"
