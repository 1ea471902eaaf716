#!/usr/bin/env bash
# The real program on the built-in notched desktop whose bar is full: nine
# applications in the shown section, every one of their items keyed right of
# the control item in the menu bar's layout table, as the order writing
# leaves them once a person has moved them there. Beside the camera housing
# there is no room for all of them and the control item, so at every start,
# which begins on a bar that hides nothing, the control item folds behind
# the system's chevron ("≪"). Hiding must make room for it (the panel below
# the bar is off), and no start may take it for a control item the system
# setting keeps off the bar:
#   1. revealed everything (a URL) and paused from the General page of the
#      settings window: the bar hides nothing and the control item folds,
#      out of reach; a URL's resume is not refused, and the bar collapses
#      with the control item on it;
#   2. quit from the control item's menu and launched again: the control
#      item is back on the collapsed bar within the start's deadline, that
#      is, the rescue's first checks (1, 2 and 3 s apart) see it come, and
#      it never waits on the chevron for it.
# Before case 1, the screen's camera housing is switched off and on again
# (the demo's controls), so that the program has drawn the control item
# once and brought it back itself while it runs, whatever its start did.
# What the desktop shows is read from the demo desktop's report (SIGUSR2).
#   full-notched-bar-under-xvfb.sh PELLACOR
# Exits 77 (skipped) when xvfb-run, xwininfo, xdotool or python3 is missing.
set -euo pipefail

if [ "${1:-}" = "--inside" ]; then
  binary=$2
  work=$3
  # shellcheck source=../xvfb-helpers.sh
  source "$(dirname "$0")/../xvfb-helpers.sh"

  shown_apps=(fernlight murmurtask zephyrin quillowsync orbitab lanternmeter tinderbell saffrontunnel driftkey)
  hidden_apps=(cobaltide vellumpad brambleclip)

  # The state document: one profile, the nine in the shown section.
  document="$XDG_DATA_HOME/Trayvane/state.json"
  mkdir -p "$(dirname "$document")"
  python3 - "$document" "${shown_apps[*]}" "${hidden_apps[*]}" <<'EOF'
import json, sys
path, shown, hidden = sys.argv[1], sys.argv[2].split(), sys.argv[3].split()
profile = "6C1F2D3E-4A5B-4C6D-8E7F-90A1B2C3D4E5"
sections = {f"com.example.{app}": "shown" for app in shown}
sections.update({f"com.example.{app}": "hidden" for app in hidden})
with open(path, "w") as file:
    json.dump({"version": 1, "activeProfileID": profile, "rules": [],
               "profiles": [{"id": profile, "name": "ふだん", "newItemSection": "hidden",
                             "order": [], "sections": sections}]}, file, indent=2, sort_keys=True)
EOF
  # The layout table: each of their items right of the control item (a
  # smaller position stands further right), the stand-in beside it.
  table="$XDG_STATE_HOME/pellacor/desktop/home/Library/Group Containers/com.apple.MenuBar/Library/Preferences/com.apple.MenuBar.plist"
  mkdir -p "$(dirname "$table")"
  python3 - "$table" <<'EOF'
import plistlib, sys
items = {"fernlight": 2, "murmurtask": 2, "zephyrin": 1, "quillowsync": 3, "orbitab": 2,
         "lanternmeter": 3, "tinderbell": 1, "saffrontunnel": 1, "driftkey": 2}
positions, position = {}, 0.0
for app, count in items.items():
    for index in range(count):
        positions[f"status:com.example.{app}::Item-{index}"] = position
        position += 1.0
positions["status:app.trayvane.pellacor::Item-0"] = position + 10
positions["status:app.trayvane.pellacor::UserSwitcherStandIn"] = position + 11
with open(sys.argv[1], "wb") as file:
    plistlib.dump({"TrailingItemPreferredPositions": positions}, file, fmt=plistlib.FMT_BINARY)
EOF

  any_hidden_on_bar() {
    local app
    for app in "${hidden_apps[@]}"; do
      if on_bar "com.example.$app"; then return 0; fi
    done
    return 1
  }
  collapsed_with_broom() { restricted && on_bar "$self_app" && ! any_hidden_on_bar; }
  # Revealed: the hidden ones are let onto the bar, where they fold behind
  # the chevron left of the control item for want of room.
  revealed_all() { restricted && [[ " ${restriction//,/ } " == *" com.example.cobaltide "* ]] && on_bar "$self_app"; }
  # Nothing hidden, and the control item folded behind the chevron.
  folded_unrestricted() { ! restricted && ! on_bar "$self_app"; }
  # Nothing folded: the system's chevron is not on the restricted bar (the
  # agent's only item there), and every shown application is.
  plain_bar() {
    local app
    collapsed_with_broom && ! on_bar com.apple.MenuBarAgent || return 1
    for app in "${shown_apps[@]}"; do
      on_bar "com.example.$app" || return 1
    done
  }
  switched_off_blamed() { in_log "メニューバーに追加することを許可"; }
  back_or_blamed() { collapsed_with_broom || switched_off_blamed; }

  # rescued NAME: the start just made finds the folded control item and has
  # it back on the collapsed bar within the start's deadline: the rescue's
  # first checks see it come, and it never waits on the chevron for it. It
  # counts the log's lines from those `before_start` found (a start with a
  # log of its own from none).
  folded_line="「≪」が出ています（その後ろに畳まれたようです）。隠して空きを作り、操作口が出るかを見ます"
  back_line="隠して空きができ、操作口が出ました"
  found_folded=0 found_back=0
  before_start() {
    found_folded=$(count "$folded_line")
    found_back=$(count "$back_line")
  }
  rescued() {
    waits_for "$1: the control item back on the collapsed bar" back_or_blamed
    ! switched_off_blamed || fail "$1: the folded control item was taken for one switched off"
    more_in_log "$folded_line" "$found_folded" || fail "$1: the start did not find the control item folded"
    appears_again "$back_line" "$found_back"
    ! in_log "操作口は「≪」の後ろに畳まれたまま" ||
      fail "$1: the rescue's first checks ran out before the control item came back"
  }

  start launch
  appears "状態 starting → collapsed"
  # The screen without its camera housing, then with it again: the control
  # item on the bar with nothing folded, then folded by the housing while
  # the program runs and brought back by the running program's own rescue,
  # with one application kept off for room.
  click "controls-notch"
  waits_for "the bar without the notch, every shown application and the control item on it" plain_bar
  # The program's trust ticks have seen the control item there.
  appears "メニューバーの写しの窓：1 個"
  kept_off="ノッチで一時的に隠すアプリを変えました（隠す：com.example.lanternmeter・"
  before=$(count "$kept_off")
  click "controls-notch"
  appears_again "$kept_off" "$before"
  waits_for "the control item on the bar with the notch again" collapsed_with_broom

  # 1. Everything revealed, then paused from the General page, where a
  # person goes when the control item cannot be reached. The pointer rests
  # on the bar meanwhile, so that the bar does not collapse by itself.
  "$binary" || fail "the second pellacor could not reach the first"
  appears "] info: 設定の窓を開きました"
  click "tab:general"
  scroll_to "general:pause" "general:content"
  control_at
  xdotool mousemove "$x" "$y"
  "$binary" 'pellacor://reveal?all=1' || fail "the reveal was refused"
  waits_for "the bar revealed" revealed_all
  click "general:pause"
  appears "状態 revealedAll → paused"
  waits_for "the control item folded on the bar that hides nothing" folded_unrestricted
  # Still folded a while later: nothing brings it back while paused.
  sleep 3
  report
  folded_unrestricted || fail "the control item came back while paused: $bar / $restriction"

  # A URL's resume is not refused, and the bar collapses with the control item.
  before_start
  status=0
  "$binary" 'pellacor://resume' 2>"$work/resume.err" || status=$?
  [ "$status" -eq 0 ] || fail "the resume was refused ($status): $(cat "$work/resume.err")"
  appears "状態 paused → starting"
  rescued "the resume"
  [ "$(count "一時停止します")" -eq 0 ] || fail "the resume paused again"
  quit_from_menu

  # 2. Launched again onto the full bar.
  found_folded=0 found_back=0
  start relaunch
  rescued "the relaunch"
  quit_from_menu
  exit 0
fi

binary=$1
# shellcheck source=../xvfb-helpers.sh
source "$(dirname "$0")/../xvfb-helpers.sh"
needs xvfb-run xwininfo xdotool python3
scratch_folders
xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" bash "$0" --inside "$binary" "$work"
echo "on a full notched bar the control item came back on the collapsed bar after a resume from a pause on the General page, and at a relaunch within the start's deadline"
