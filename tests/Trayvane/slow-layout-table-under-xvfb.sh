#!/usr/bin/env bash
# The real pellacor under Xvfb, with its layout folder granted, while every
# open of the menu bar's layout table waits (a stalled disk, a network home:
# the SLOW_OPEN library in LD_PRELOAD holds the opens of that one file for as
# long as the test wants):
#   1. the program writes its order once it resumes, and its reading of the
#      table waits in the open;
#   2. meanwhile reveals and collapses handed over by a second pellacor are
#      answered at once and followed (the items they show are recorded by
#      the menu bar's own thread, whose opens wait too), for longer than the
#      watchdog's limit of 30 s with the restriction in force (the program
#      once waited on a lock the slow read held, until the watchdog ended it
#      with status 70);
#   3. SIGTERM ends it through its termination while the table still waits,
#      and once the file answers the process ends with status 0.
#   slow-layout-table-under-xvfb.sh PELLACOR SLOW_OPEN [SANITIZED]
# Exits 77 (skipped) when xvfb-run or xwininfo is missing.
set -euo pipefail

hidden_app="com.example.fernlight"
apple_app="com.apple.example.clock"
table_name="com.apple.MenuBar.plist"

if [ "${1:-}" = "--inside" ]; then
  binary=$2
  slow_open=$3
  work=$4
  sanitized=$5
  # shellcheck source=../xvfb-helpers.sh
  source "$(dirname "$0")/../xvfb-helpers.sh"
  collapsed() { restricted && on_bar "$self_app" && ! on_bar "$hidden_app"; }
  revealed() { restricted && on_bar "$hidden_app"; }
  paused() { ! restricted; }
  table="$work/home/Library/Group Containers/com.apple.MenuBar/Library/Preferences/$table_name"
  # hand_over URL: a second pellacor, which must end with 0: the running one
  # answered within the 5 s it waits (the time-out only keeps a hung one from
  # holding the test).
  hand_over() {
    local status=0
    timeout 60 "$binary" "$@" >"$work/second.out" 2>&1 || status=$?
    [ "$status" -eq 0 ] || fail "the second pellacor $* ended with status $status: $(cat "$work/second.out")"
  }
  still_runs() { kill -0 "$pid" 2>/dev/null || fail "$1: pellacor has ended"; }

  export LD_PRELOAD="$slow_open" PELLACOR_SLOW_NAME="$table_name" PELLACOR_SLOW_WHILE="$work/slow"
  # The sanitizer's runtime would otherwise insist on coming first.
  [ "$sanitized" != 1 ] || export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
  start first --scenario "$work/scenario.json"
  waits_for "collapsed after start-up" collapsed
  within "$patience" test -f "$table" || fail "the menu bar never wrote its layout table"

  # 1. From now on the table answers slowly; the order written on resuming waits for it.
  touch "$work/slow"
  hand_over 'pellacor://pause'
  waits_for "paused by a handed-over URL" paused
  hand_over 'pellacor://resume'
  waits_for "collapsed again on resuming" collapsed
  within "$patience" test -d "$work/slow.held" || fail "nothing opened the layout table after the resume"
  held_since=$(date +%s)

  # 2. The program answers all the same, past the watchdog's limit and the
  # first cycle after it, with the restriction in force throughout.
  rounds=0
  while [ $(($(date +%s) - held_since)) -lt 36 ] || [ "$rounds" -lt 2 ]; do
    hand_over 'pellacor://reveal'
    waits_for "revealed while the table answers slowly" revealed
    hand_over 'pellacor://collapse'
    waits_for "collapsed while the table answers slowly" collapsed
    rounds=$((rounds + 1))
    sleep 2
  done
  still_runs "after the table had answered slowly for 36 s"
  [ -e "$work/slow" ] || fail "the table stopped being slow"
  ! in_log "主の処理が" || fail "the watchdog spoke"

  # 3. SIGTERM is handled while the table still waits, and the process ends once it answers.
  kill -TERM "$pid"
  appears "] default: 終了します"
  rm "$work/slow"
  status=0
  within "$patience" has_ended "$pid" || fail "pellacor did not end once the table answered"
  wait "$pid" || status=$?
  pid=""
  [ "$status" -eq 0 ] || fail "pellacor exited with status $status after SIGTERM"
  ended_through_termination
  exit 0
fi

binary=$1
slow_open=$2
sanitized=${3:-0}
# shellcheck source=../xvfb-helpers.sh
source "$(dirname "$0")/../xvfb-helpers.sh"
needs xvfb-run xwininfo
scratch_folders
cat >"$work/scenario.json" <<JSON
{
  "screens": [{"frame": {"x": 0, "y": 0, "width": 1280, "height": 800}, "menuBarHeight": 32}],
  "applications": [
    {"bundleIdentifier": "$self_app", "processIdentifier": 520, "localizedName": "Pellacor",
     "bundlePath": "/Applications/Pellacor.app", "activationPolicy": "accessory",
     "statusItems": [{"identifier": "trv-control", "description": "Pellacor", "width": 28}]},
    {"bundleIdentifier": "$hidden_app", "processIdentifier": 531, "localizedName": "Fernlight",
     "bundlePath": "/Applications/Fernlight.app",
     "icon": {"glyph": "F", "color": "#3f9b5b"},
     "statusItems": [{"identifier": "fernlight.status", "description": "Fernlight"}]},
    {"bundleIdentifier": "$apple_app", "processIdentifier": 540, "localizedName": "Clock",
     "bundlePath": "/Applications/Clock.app",
     "statusItems": [{"identifier": "clock.status", "description": "Clock"}]}
  ],
  "home": {"folder": "$work/home", "menuBarContainerGranted": true}
}
JSON
xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" bash "$0" --inside "$binary" "$slow_open" "$work" "$sanitized"
echo "with every open of the layout table held, a reveal and a collapse handed over were answered and followed for longer than the watchdog's limit, SIGTERM ended the program through its termination, and it exited with 0 once the table answered"
