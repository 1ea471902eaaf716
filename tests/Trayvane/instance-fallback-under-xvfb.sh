#!/usr/bin/env bash
# The real binaries under Xvfb, over a data folder that cannot hold the
# socket's folder beside the state document:
#   1. the data folder is read-only for real (for root, mounted again over
#      itself read-only in a mount namespace of the test's own, which the
#      rest of the system never sees; for another user, its mode 0555; where
#      neither can be had, a file stands where the socket's folder goes, and
#      the script says so): the program starts, says why the socket is not
#      beside the document and that it listens in the runtime folder for the
#      document; a second `pellacor -- URL` hands its URL over there and
#      ends with 0, and `pellacor-shortcuts run collapse` reaches it there too;
#   2. a second `pellacor URL` that finds no runtime folder (no
#      XDG_RUNTIME_DIR) reaches no socket: it says why it cannot hand the URL
#      over and ends with 1, the URL does not run and no second program starts;
#   3. started itself without XDG_RUNTIME_DIR, the program starts all the
#      same, unreachable, and says so once in its log.
# Run through the subreaper tool, the script finds any pellacor that a second
# one left behind among its own children, and looks at no other process.
#   instance-fallback-under-xvfb.sh PELLACOR PELLACOR_SHORTCUTS SUBREAPER
# Exits 77 (skipped) when xvfb-run, xwininfo or ps is missing.
set -euo pipefail

hidden_app="com.example.fernlight"

if [ "${1:-}" = "--inside" ]; then
  binary=$2
  shortcuts=$3
  work=$4
  means=$5
  # shellcheck source=../xvfb-helpers.sh
  source "$(dirname "$0")/../xvfb-helpers.sh"
  collapsed() { restricted && on_bar "$self_app" && ! on_bar "$hidden_app"; }
  revealed() { restricted && on_bar "$hidden_app"; }
  data="$XDG_DATA_HOME/Trayvane"
  mkdir -p "$data"
  case "$means" in
    mount)
      mount --bind "$data" "$data" && mount -o remount,bind,ro "$data" || fail "the data folder could not be mounted read-only"
      reason="$data/instance を作れません（Read-only file system）"
      ;;
    mode)
      chmod 0555 "$data"
      reason="$data/instance を作れません（Permission denied）"
      ;;
    file)
      echo "in the way" >"$data/instance"
      reason="$data/instance はフォルダではありません"
      ;;
  esac
  if [ "$means" != file ] && touch "$data/probe" 2>/dev/null; then
    fail "the data folder is not read-only"
  fi

  # 1. Listening in the runtime folder, reached there.
  start first --scenario "$work/scenario.json"
  waits_for "collapsed after start-up" collapsed
  appears "] default: 状態ファイルの横に受け口を置けないので（$reason）、$XDG_RUNTIME_DIR/pellacor/instance-"
  sockets=("$XDG_RUNTIME_DIR"/pellacor/instance-*/instance.sock)
  [ "${#sockets[@]}" -eq 1 ] && [ -S "${sockets[0]}" ] || fail "no one socket in the runtime folder: ${sockets[*]}"
  [ "$(stat -c %a "${sockets[0]}")" = 600 ] || fail "the socket is open to others"
  [ "$(stat -c %a "$(dirname "${sockets[0]}")")" = 700 ] || fail "the socket's folder is open to others"
  [ ! -e "$data/instance" ] || [ "$means" = file ] || fail "something was made in the read-only data folder"
  status=0
  timeout 60 "$binary" -- 'pellacor://reveal' >"$work/second.out" 2>&1 || status=$?
  [ "$status" -eq 0 ] || { cat "$work/second.out"; fail "the second pellacor ended with status $status"; }
  waits_for "revealed by the URL handed over in the runtime folder" revealed
  appears "] default: 外から（URL）：出す"
  timeout 60 "$shortcuts" run collapse || fail "pellacor-shortcuts run collapse did not reach the program"
  waits_for "collapsed by the shortcut" collapsed
  appears "] default: 外から（ショートカット）：しまう"

  # 2. A process that finds no runtime folder says why it cannot hand over.
  status=0
  env -u XDG_RUNTIME_DIR timeout 60 "$binary" 'pellacor://reveal' >"$work/second.out" 2>"$work/second.err" || status=$?
  [ "$status" -eq 1 ] || fail "the second pellacor without XDG_RUNTIME_DIR ended with $status, not 1: $(cat "$work/second.err")"
  grep -qF "pellacor: この状態ファイルでほかの Pellacor が動いていますが、ほかのプロセスから届く場所がないので、何も渡せませんでした（$reason。XDG_RUNTIME_DIR が絶対パスで与えられていないので、代わりの場所もありません）" "$work/second.err" ||
    fail "the second pellacor did not say why it could not hand over: $(cat "$work/second.err")"
  [ "$(own_processes "$binary")" = "$pid" ] || fail "more than the first pellacor runs: $(own_processes "$binary" | tr '\n' ' ')"
  report
  collapsed || fail "the URL that was not handed over ran: $bar"
  stops_on_sigterm

  # 3. No place for a socket at all: it runs, unreachable, and says so once.
  kept_runtime=$XDG_RUNTIME_DIR
  unset XDG_RUNTIME_DIR
  start alone --scenario "$work/scenario.json"
  export XDG_RUNTIME_DIR=$kept_runtime
  waits_for "collapsed after a start with no place for a socket" collapsed
  appears "] error: ほかのプロセスから届く場所を用意できないので、この Pellacor には URL もショートカットも届きません（$reason。"
  [ "$(count "ほかのプロセスから届く場所を用意できない")" -eq 1 ] || fail "the program said more than once that nothing reaches it"
  stops_on_sigterm
  [ "$means" != mode ] || chmod 0755 "$data"
  exit 0
fi

binary=$1
shortcuts=$2
subreaper=$3
# shellcheck source=../xvfb-helpers.sh
source "$(dirname "$0")/../xvfb-helpers.sh"
needs xvfb-run xwininfo ps
scratch_folders
# A folder left read-only by mode is given back before it is removed.
trap 'chmod -R u+w "$work" 2>/dev/null || true; rm -rf "$work"' EXIT
two_application_scenario "$work/scenario.json"
# How the data folder is made read-only here.
means=mode
namespace=()
if [ "$(id -u)" -eq 0 ]; then
  means=file
  probe=$(mktemp -d)
  if command -v unshare >/dev/null &&
    unshare -m --propagation private sh -c 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && ! touch "$1/x" 2>/dev/null' sh "$probe" 2>/dev/null; then
    means=mount
    namespace=(unshare -m --propagation private)
  else
    echo "no mount namespace of its own here: a file stands where the socket's folder goes instead of a read-only data folder"
  fi
  rmdir "$probe"
fi
"${namespace[@]}" xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" "$subreaper" bash "$0" --inside "$binary" "$shortcuts" "$work" "$means"
echo "with a data folder that could not hold the socket ($means), the program listened in the runtime folder, where a second pellacor handed its URL over and a shortcut reached it; a process without a runtime folder said why it could not hand over and ended with 1; and without one itself the program ran, unreachable, and said so once"
