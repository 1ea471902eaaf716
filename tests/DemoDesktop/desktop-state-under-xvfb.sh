#!/usr/bin/env bash
# Drives the real pellacor binary under Xvfb and reads what its demo desktop
# keeps in desktop.plist, over three launches that share one computer:
#   1. the layout folder is granted and the dark appearance chosen on the
#      controls panel, while the program switches on its login item at its
#      first start: each is in the file while the program still runs, and
#      still there after SIGKILL ends it, which leaves no time to write
#      anything;
#   2. SIGHUP ends the next run as SIGTERM does: status 0, the restriction
#      lifted, the hot keys unregistered, the program's farewell logged last,
#      and the grants and the login item kept;
#   3. SIGQUIT the same.
#   desktop-state-under-xvfb.sh PELLACOR
# Exits 77 (skipped) when xvfb-run, xwininfo, xdotool or python3 is missing.
set -euo pipefail

if [ "${1:-}" = "--inside" ]; then
  binary=$2
  work=$3
  # shellcheck source=../xvfb-helpers.sh
  source "$(dirname "$0")/../xvfb-helpers.sh"
  kept="$XDG_STATE_HOME/pellacor/desktop/desktop.plist"

  # holds KEY VALUE...: desktop.plist holds each key with its value (a
  # Python literal: True, False, a number).
  holds() {
    python3 - "$kept" "$@" <<'EOF'
import plistlib, sys
try:
    with open(sys.argv[1], "rb") as file:
        values = plistlib.load(file)
except (OSError, plistlib.InvalidFileException):
    sys.exit(1)
pairs = sys.argv[2:]
for key, wanted in zip(pairs[::2], pairs[1::2]):
    if repr(values.get(key)) != wanted:
        sys.exit(1)
EOF
  }
  # What desktop.plist holds, to say so.
  kept_now() {
    python3 -c 'import plistlib, sys; print(plistlib.load(open(sys.argv[1], "rb")))' "$kept" 2>/dev/null ||
      echo "(no file)"
  }
  # What the first run leaves: the layout folder granted, the login item
  # enabled (1), the dark appearance.
  leaves_its_grants() {
    holds MenuBarContainerGranted True LoginItemStatus 1 DarkAppearance True AccessibilityTrusted True
  }
  collapsed() { restricted && on_bar "$self_app" && ! on_bar "com.example.fernlight"; }

  # ends_on SIGNAL: the program ends on it as on SIGTERM, through its termination.
  ends_on() {
    local status=0
    kill "-$1" "$pid"
    within "$patience" has_ended "$pid" || fail "pellacor did not end on SIG$1"
    { wait "$pid"; } 2>/dev/null || status=$?
    pid=""
    [ "$status" -eq 0 ] || fail "pellacor exited with status $status after SIG$1"
    ended_through_termination "SIG$1"
    leaves_its_grants || fail "SIG$1: desktop.plist lost the grants: $(kept_now)"
  }

  # 1. The grants given while the program runs, then SIGKILL.
  start first --scenario "$work/scenario.json"
  waits_for "collapsed after start-up" collapsed
  logged "] default: ログイン時に起動を入れました（既定。状態 enabled）"
  click controls-layout-folder
  click controls-dark
  within "$patience" leaves_its_grants ||
    fail "the grants were not written while the program ran: $(kept_now)"
  status=0
  kill -KILL "$pid"
  # (bash's own line about the killed job left out)
  { wait "$pid"; } 2>/dev/null || status=$?
  pid=""
  [ "$status" -eq 137 ] || fail "SIGKILL ended pellacor with status $status"
  leaves_its_grants || fail "desktop.plist lost the grants to SIGKILL: $(kept_now)"

  # 2. and 3. The terminal closed, and a quit from the keyboard.
  for signal in HUP QUIT; do
    start "$signal" --scenario "$work/scenario.json"
    waits_for "collapsed after start-up (SIG$signal)" collapsed
    ends_on "$signal"
  done
  exit 0
fi

binary=$1
# shellcheck source=../xvfb-helpers.sh
source "$(dirname "$0")/../xvfb-helpers.sh"
needs xvfb-run xwininfo xdotool python3
scratch_folders
cat >"$work/scenario.json" <<'JSON'
{
  "screens": [{"frame": {"x": 0, "y": 0, "width": 1280, "height": 800}, "menuBarHeight": 32}],
  "applications": [
    {"bundleIdentifier": "app.trayvane.pellacor", "processIdentifier": 520, "localizedName": "Pellacor",
     "bundlePath": "/Applications/Pellacor.app", "activationPolicy": "accessory",
     "statusItems": [{"identifier": "trv-control", "description": "Pellacor", "width": 28}]},
    {"bundleIdentifier": "com.example.fernlight", "processIdentifier": 531, "localizedName": "Fernlight",
     "bundlePath": "/Applications/Fernlight.app",
     "statusItems": [{"identifier": "fernlight.status", "description": "Fernlight"}]}
  ],
  "system": {"osVersion": "15.1"}
}
JSON
# -noreset: by default the server resets when its last client leaves, and a
# program started in that moment finds no display; here one program ends
# and the next starts at once.
xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" bash "$0" --inside "$binary" "$work"
echo "pellacor's demo desktop wrote the layout folder's grant, the login item and the dark appearance as they changed, so SIGKILL lost none of them; SIGHUP and SIGQUIT ended it with status 0 through its termination"
