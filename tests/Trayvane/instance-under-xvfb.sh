#!/usr/bin/env bash
# The real binaries under Xvfb, over one running program:
#   1. a second `pellacor 'pellacor://collapse'` (and a reveal before it, from
#      a process without XDG_RUNTIME_DIR: the address follows the state
#      document alone) hands its URL to the running program and ends with
#      status 0, and the running one follows; one whose URL the program refuses or cannot run (a word it
#      does not know, a value, another scheme, bytes that are not UTF-8, a
#      profile nobody has) ends with status 1 and the reason on standard
#      error, and what it refused never ran;
#   2. seven URLs in one delivery: five run, and the log says so, as does the
#      second process, which ends with 1 for the two that did not;
#   3. with the desktop entry installed in a scratch XDG data folder (valid
#      to desktop-file-validate, its icons there), its collapse action
#      collapses and `xdg-open 'pellacor://reveal?all=1'` reveals everything;
#   4. a client that sends 10 MB, and one that never finishes its message, do
#      not keep the program from answering `pellacor-shortcuts run collapse`;
#   5. started again under a newer system version (paused for it), with a
#      URL, while another user's folders (with a file in each) stand at the
#      socket's and the lock's paths, their empty files under every numbered
#      name beside the socket, and their process holds the folder's lock, all
#      left while the folder was open, closed again since: the whole folder
#      is moved aside as it is and named, the program starts in a new one and
#      runs its URL; then `pellacor-shortcuts run resume` prints the problem's
#      text and exits 1.
# What the desktop shows is read from the demo desktop's report (SIGUSR2).
# Run through the subreaper tool, the script finds any pellacor that a second
# one left behind among its own children, and looks at no other process.
#   instance-under-xvfb.sh PELLACOR PELLACOR_SHORTCUTS INSTALL_DESKTOP_ENTRY SUBREAPER
# Exits 77 (skipped) when xvfb-run, xwininfo, xdg-open or python3 is missing.
set -euo pipefail

hidden_app="com.example.fernlight"
self_app="app.trayvane.pellacor"

if [ "${1:-}" = "--inside" ]; then
  binary=$2
  shortcuts=$3
  install=$4
  work=$5
  # shellcheck source=../xvfb-helpers.sh
  source "$(dirname "$0")/../xvfb-helpers.sh"
  # start NAME SCENARIO: on the scenario's desktop.
  start_on() { start "$1" --scenario "$2"; }
  stop() { stops_on_sigterm; }
  collapsed() { restricted && on_bar "$self_app" && ! on_bar "$hidden_app"; }
  revealed() { restricted && on_bar "$hidden_app"; }
  everything() { ! restricted && on_bar "$hidden_app"; }
  # hand_over URL...: a second pellacor with these URLs, which must end with 0
  # of itself (the time-out only keeps a hung one from holding the test).
  hand_over() {
    local status=0
    timeout 60 "$binary" "$@" >"$work/second.out" 2>&1 || status=$?
    [ "$status" -eq 0 ] || { cat "$work/second.out"; fail "the second pellacor ended with status $status"; }
  }
  # not_run REASON URL...: a second pellacor that must end with 1, saying REASON.
  not_run() {
    local reason=$1 status=0
    shift
    timeout 60 "$binary" "$@" >"$work/second.out" 2>"$work/second.err" || status=$?
    [ "$status" -eq 1 ] || fail "the second pellacor $* ended with status $status, not 1: $(cat "$work/second.err")"
    grep -qF -- "pellacor: $reason" "$work/second.err" ||
      fail "the second pellacor $* did not say: $reason; it said: $(cat "$work/second.err")"
  }

  start_on first "$work/scenario.json"
  waits_for "collapsed after start-up" collapsed

  # 1. Handed over, also by a process that finds no XDG_RUNTIME_DIR: the
  # same state document, so the same program.
  (
    unset XDG_RUNTIME_DIR
    hand_over 'pellacor://reveal'
  )
  waits_for "revealed by a handed-over URL" revealed
  hand_over 'pellacor://collapse'
  waits_for "collapsed by a handed-over URL" collapsed
  appears "] default: 外から（URL）：しまう"
  [ "$(own_processes "$binary")" = "$pid" ] || fail "more than the first pellacor runs: $(own_processes "$binary" | tr '\n' ' ')"
  # Refused, or not run: status 1 and why, as the running program judged it.
  not_run "pellacor://bogus を受け付けませんでした（知らない命令）" 'pellacor://bogus'
  not_run "pellacor://reveal?all=maybe を受け付けませんでした（知らない値）" 'pellacor://reveal?all=maybe'
  not_run "http://example.com を受け付けませんでした（先頭が違う）" 'http://example.com'
  not_run "pellacor://profile?name=Nowhere：その名前のプロファイルはありません" 'pellacor://profile?name=Nowhere'
  # Bytes that are not UTF-8 are refused as a program given them itself
  # refuses them: never read as another character and run as a switch.
  switches=$(count "外から（URL）：プロファイルの切り替え")
  refusals=$(count "外から（URL）の命令を受けませんでした（知らない命令）")
  not_run 'pellacor://profile?name=\xFF を受け付けませんでした（知らない命令）' $'pellacor://profile?name=\xff'
  appears_again "] default: 外から（URL）の命令を受けませんでした（知らない命令）" "$refusals"
  [ "$(count "外から（URL）：プロファイルの切り替え")" -eq "$switches" ] || fail "a refused URL ran as a profile switch"
  # One refused beside one that runs: the other still runs, and the status tells.
  not_run "pellacor://bogus を受け付けませんでした（知らない命令）" 'pellacor://reveal' 'pellacor://bogus'
  waits_for "revealed beside a refused URL" revealed
  hand_over 'pellacor://collapse'
  waits_for "collapsed again by a handed-over URL" collapsed

  # 2. Seven in one delivery.
  before=$(count "外から（URL）：しまう")
  not_run "一度に渡せる数を超えたので、6 本目から後の 2 本の URL は動かしませんでした" \
    pellacor://collapse pellacor://collapse pellacor://collapse pellacor://collapse pellacor://collapse \
    'pellacor://reveal?all=1' 'pellacor://reveal?all=1'
  appears "] default: 外から（URL）一度に 7 本届いたので、頭の 5 本だけ動かします"
  within "$patience" more_in_log "外から（URL）：しまう" $((before + 4)) || fail "fewer than five collapses from the seven"
  [ "$(count "外から（URL）：しまう")" -eq $((before + 5)) ] || fail "not five collapses from the seven"
  [ "$(count "外から（URL）：全部出す")" -eq 0 ] || fail "a URL beyond the fifth ran"

  # 3. The scheme through the desktop entry.
  unset XDG_CURRENT_DESKTOP DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION
  PATH="$(dirname "$binary"):$(dirname "$shortcuts"):$PATH"
  bash "$install" "$XDG_DATA_HOME" "$(dirname "$shortcuts")" >/dev/null
  entry="$XDG_DATA_HOME/applications/pellacor.desktop"
  entry_is_valid "$entry" "$XDG_DATA_HOME"
  grep -qx "MimeType=x-scheme-handler/pellacor;" "$entry" || fail "the desktop entry does not handle the scheme"
  # The entry runs the programs the script was given, by their full path.
  built=$(cd "$(dirname "$shortcuts")" && pwd)
  grep -qxF "Exec=$built/pellacor %u" "$entry" || fail "the desktop entry does not hand the URL to pellacor"
  grep -qx "Actions=reveal;collapse;switchProfile;pause;resume;" "$entry" || fail "the entry lacks the five actions"
  grep -qx "Name=再開する" "$entry" || fail "the actions are not named as the program's menus name them"
  grep -qx "Comment\[ja\]=メニューバーの右側に並ぶアイコンを整理します" "$entry" ||
    fail "the desktop entry's comment has no Japanese: $(grep '^Comment' "$entry")"
  # An action runs what its entry says: the collapse one, after a reveal.
  hand_over 'pellacor://reveal'
  waits_for "revealed before the desktop action" revealed
  action=$(sed -n '/^\[Desktop Action collapse\]/,/^$/s/^Exec=//p' "$entry")
  [ "$action" = "$built/pellacor pellacor://collapse" ] || fail "the collapse action runs: $action"
  $action || fail "the collapse action failed"
  waits_for "collapsed by the desktop action" collapsed
  # A refusal reaches xdg-open's caller as xdg-open's own "the action failed".
  status=0
  xdg-open 'pellacor://bogus' 2>"$work/xdg-err" || status=$?
  [ "$status" -eq 4 ] || fail "xdg-open ended with $status for a refused URL, not 4"
  grep -qF "pellacor: pellacor://bogus を受け付けませんでした（知らない命令）" "$work/xdg-err" ||
    fail "the refusal's reason did not come through xdg-open: $(cat "$work/xdg-err")"
  xdg-open 'pellacor://reveal?all=1' || fail "xdg-open did not find the handler"
  waits_for "everything shown through xdg-open" everything
  appears "] default: 外から（URL）：全部出す"

  # 4. Hostile clients, then a shortcut.
  socket="$XDG_DATA_HOME/Trayvane/instance/instance.sock"
  [ "$(stat -c %a "$socket")" = 600 ] || fail "the socket is open to others: $(stat -c %a "$socket")"
  [ "$(stat -c %a "$(dirname "$socket")")" = 700 ] || fail "the socket's folder is open to others"
  python3 - "$socket" <<'EOF' || fail "the flood was not cut off"
import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.connect(sys.argv[1])
chunk = b"x" * 65536
sent = 0
try:
    while sent < 10 * 1024 * 1024:
        s.sendall(chunk)
        sent += len(chunk)
except (BrokenPipeError, ConnectionResetError):
    sys.exit(0)
sys.exit(1)
EOF
  appears "バイトを超えたので、つなぎを切りました"
  python3 - "$socket" "$work/stalled.ready" <<'EOF' &
import socket, sys, time
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.connect(sys.argv[1])
s.sendall(b'{"run": "rev')
open(sys.argv[2], "w").close()
time.sleep(6)
EOF
  stalled=$!
  stalled_ready() { [ -e "$work/stalled.ready" ]; }
  within "$patience" stalled_ready || fail "the stalled client never connected"
  timeout 60 "$shortcuts" run collapse || fail "pellacor-shortcuts run collapse did not succeed"
  waits_for "collapsed by the shortcut" collapsed
  appears "] default: 外から（ショートカット）：しまう"
  appears "秒のうちに届かなかったので、つなぎを切りました"
  kill "$stalled" 2>/dev/null || true
  wait "$stalled" 2>/dev/null || true
  stop

  # 5. Paused for a new system version: the shortcut's resume is refused.
  # Before it, another user left a folder where the socket goes and one where
  # the lock goes, and empty files under every numbered name the socket's
  # would be moved aside to, while the folder was open to others (root gives
  # them to uid 65534), and their process keeps a descriptor of the folder,
  # whose lock it holds; closing the folder again takes none of it away.
  folder="$XDG_DATA_HOME/Trayvane/instance"
  holder=""
  if [ "$(id -u)" -eq 0 ]; then
    mkdir "$folder/instance.sock"
    echo kept >"$folder/instance.sock/theirs"
    rm -f "$folder/instance.lock"
    mkdir "$folder/instance.lock"
    echo kept >"$folder/instance.lock/theirs"
    for n in $(seq 1 100); do : >"$folder/instance.sock.moved-$n"; done
    chown -R 65534:65534 "$folder/instance.sock" "$folder/instance.lock" "$folder"/instance.sock.moved-*
    chmod 0777 "$folder"
    python3 - "$folder" "$work/holder.ready" <<'EOF' &
import fcntl, os, sys, time
held = os.open(sys.argv[1], os.O_RDONLY | os.O_DIRECTORY)
ready = os.open(sys.argv[2], os.O_WRONLY | os.O_CREAT, 0o600)
os.setgroups([])
os.setgid(65534)
os.setuid(65534)
fcntl.flock(held, fcntl.LOCK_EX)
os.write(ready, b"1")
time.sleep(120)
EOF
    holder=$!
    trap 'kill "$holder" 2>/dev/null || true' EXIT
    holder_ready() { [ -s "$work/holder.ready" ]; }
    within "$patience" holder_ready || fail "the other user's process never took the folder's lock"
    chmod 0700 "$folder"
  fi
  start newer --scenario "$work/newer.json" 'pellacor://collapse'
  waits_for "everything shown while paused" everything
  appears "] default: 外から（URL）：しまう"
  if [ "$(id -u)" -eq 0 ]; then
    appears "ソケットのフォルダを置く $folder にほかの利用者（uid 65534）のものが入ったフォルダがあったので、instance.moved-1 にどけました"
    [ "$(cat "$folder.moved-1/instance.lock/theirs")" = kept ] || fail "the other user's folder at the lock's path was not kept as it was"
    [ "$(cat "$folder.moved-1/instance.sock/theirs")" = kept ] || fail "the other user's folder at the socket's path was not kept as it was"
    [ "$(stat -c %a "$folder")" = 700 ] || fail "the socket's folder is open to others"
    [ -z "$(find "$folder" -mindepth 1 ! -user "$(id -u)")" ] || fail "the new folder holds another user's things"
    kill "$holder" 2>/dev/null || true
    wait "$holder" 2>/dev/null || true
  fi
  status=0
  timeout 60 "$shortcuts" run resume >"$work/resume.out" 2>"$work/resume.err" || status=$?
  [ "$status" -eq 1 ] || fail "pellacor-shortcuts run resume ended with $status, not 1"
  expected="Pellacor は、macOS が新しくなったか、起動のときにキーを押していたか、メニューバーへの表示が切られていたので止まっています。画面で確かめてから、Pellacor のメニューか、設定の「一般」のページの「再開」を押して再開してください。メニューバーへの表示が切られていたときは、システム設定でそれを入に戻すと、ひとりでに再開します。"
  [ "$(cat "$work/resume.err")" = "$expected" ] || fail "unexpected text: $(cat "$work/resume.err")"
  report
  everything || fail "the refused resume changed the state: $bar"
  stop
  exit 0
fi

binary=$1
shortcuts=$2
install=$3
subreaper=$4
# shellcheck source=../xvfb-helpers.sh
source "$(dirname "$0")/../xvfb-helpers.sh"
needs xvfb-run xwininfo xdg-open python3 ps
scratch_folders
scenario() {
  cat <<JSON
{
  "screens": [{"frame": {"x": 0, "y": 0, "width": 1280, "height": 800}, "menuBarHeight": 32}],
  "applications": [
    {"bundleIdentifier": "$self_app", "processIdentifier": 520, "localizedName": "Pellacor",
     "bundlePath": "/Applications/Pellacor.app", "activationPolicy": "accessory",
     "statusItems": [{"identifier": "trv-control", "description": "Pellacor", "width": 28}]},
    {"bundleIdentifier": "$hidden_app", "processIdentifier": 531, "localizedName": "Fernlight",
     "bundlePath": "/Applications/Fernlight.app",
     "icon": {"glyph": "F", "color": "#3f9b5b"},
     "statusItems": [{"identifier": "fernlight.status", "description": "Fernlight"}]}
  ],
  "system": {"osVersion": "$1"}
}
JSON
}
scenario 15.1 >"$work/scenario.json"
scenario 15.2 >"$work/newer.json"
xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" "$subreaper" bash "$0" --inside "$binary" "$shortcuts" "$install" "$work"
echo "a second pellacor handed its URLs to the running one and ended with 0, or with 1 and the reason for one refused; seven URLs ran five and the second process ended with 1 for the rest; xdg-open reached it through the desktop entry; a flood and a stalled client did not stop it from answering a shortcut; a folder another user had opened and still held was moved aside whole; and a shortcut's resume after a new system version was refused with its text and status 1"
