#!/usr/bin/env bash
# Starts the real pellacor binary under Xvfb over odd state documents, each
# time opening its window (an endless read or an open that waits never would;
# the wait is a minute, far past any start on a busy machine) and ending on
# SIGTERM with status 0:
#   - a link to /dev/zero, then a FIFO nobody writes: it names the file it
#     could not read and runs as for any unreadable document (every
#     application shown), leaving the link and the FIFO as they were;
#   - garbage, then a document of version 99: it says it cannot take it,
#     runs showing every application, and leaves the file byte for byte;
#   - an empty file: it says so, starts afresh as with no file (new
#     applications hidden) and its first save fills the file.
# Nothing is ever left beside the document (but the program's socket folder).
#   odd-state-document-under-xvfb.sh PELLACOR
# Exits 77 (skipped) when xvfb-run, xwininfo or mkfifo is missing.
set -euo pipefail

if [ "${1:-}" = "--inside" ]; then
  binary=$2
  work=$3
  # shellcheck source=../xvfb-helpers.sh
  source "$(dirname "$0")/../xvfb-helpers.sh"
  document="$XDG_DATA_HOME/Trayvane/state.json"

  # The log alone tells what went wrong: nothing here asks the desktop for a report.
  fail() {
    echo "$*"
    if [ -n "${err:-}" ] && [ -f "$err" ]; then
      echo "--- its log:"
      cat "$err"
    fi
    if [ -n "$pid" ]; then kill -KILL "$pid" 2>/dev/null || true; fi
    exit 1
  }

  # appears NAME TEXT: waits up to a minute for the text in the program's log.
  appears() {
    for _ in $(seq 1 600); do
      grep -qF "$2" "$err" && return 0
      sleep 0.1
    done
    fail "$1: the log never showed: $2"
  }

  # run NAME SECTION LINE...: starts the program, waits for each line in its
  # log, checks that every application it finds goes to SECTION and none to
  # another, and ends it.
  run() {
    local name=$1 section=$2 line other
    shift 2
    out="$work/$name.out"
    err="$work/$name.err"
    "$binary" >"$out" 2>"$err" &
    pid=$!
    local shown=""
    for _ in $(seq 1 600); do
      if xwininfo -root -tree 2>/dev/null | grep -q "$title"; then
        shown=yes
        break
      fi
      kill -0 "$pid" 2>/dev/null || fail "$name: pellacor ended before its window appeared"
      sleep 0.1
    done
    [ -n "$shown" ] || fail "$name: no window of pellacor within a minute"
    for line in "$@"; do
      appears "$name" "$line"
    done
    for _ in $(seq 1 600); do
      grep -qF "] default: 状態 starting → " "$err" && break
      kill -0 "$pid" 2>/dev/null || fail "$name: pellacor ended on its own"
      sleep 0.1
    done
    grep -qF "] info: 初めて見るアプリを「$section」に入れました（" "$err" ||
      fail "$name: the applications did not all go to $section"
    for other in shown hidden alwaysHidden; do
      [ "$other" = "$section" ] && continue
      ! grep -qF "「$other」に入れました" "$err" || fail "$name: something went to $other"
    done
    kill -0 "$pid" 2>/dev/null || fail "$name: pellacor ended on its own"
    stops_on_sigterm "$name"
    # Only the document, and the folder of the program's socket, which lives beside it.
    [ "$(ls -A "$(dirname "$document")" | grep -vx instance)" = state.json ] ||
      fail "$name: something was left beside the document: $(ls -A "$(dirname "$document")")"
  }

  # Every line names the file, and an unreadable one also why.
  unreadable="保存のファイル（$document）が読めません（"
  showing="）。全部見せる中身で動きます（保存は上書きしません）"
  mkdir -p "$(dirname "$document")"
  ln -s /dev/zero "$document"
  run link shown "$document を読めません（" "$unreadable読めない（ReadError）$showing"
  [ -L "$document" ] && [ "$(readlink "$document")" = /dev/zero ] || fail "the link was not left as it was"
  rm "$document"
  mkfifo -m 0600 "$document"
  run fifo shown "$document を読めません（" "$unreadable読めない（ReadError）$showing"
  [ -p "$document" ] && [ ! -L "$document" ] || fail "the FIFO was not left as it was"
  [ "$(stat -c %a "$document")" = 600 ] || fail "the FIFO's mode changed"
  rm "$document"

  printf '{"version": 1, "profiles": [{"id": "not a uuid"}], "rules": [' >"$document"
  cp "$document" "$work/garbage"
  run garbage shown "$unreadable""version が無い・JSON ではない$showing"
  cmp -s "$document" "$work/garbage" || fail "the garbage was not left byte for byte"
  printf '{"version": 99, "profiles": [], "rules": [{"from": "the future"}]}\n' >"$document"
  cp "$document" "$work/newer"
  run newer shown "保存のファイル（$document）は新しいバージョン（99）の形です。全部見せる中身で動きます（上書きしません）"
  cmp -s "$document" "$work/newer" || fail "the newer document was not left byte for byte"

  : >"$document"
  run empty hidden "保存のファイル（$document）は空でした。初めの中身で動き、次の保存で書き込みます"
  [ -s "$document" ] || fail "the empty document was never filled"
  grep -q '"version": 1' "$document" || fail "the document written is no version-1 document: $(cat "$document")"
  exit 0
fi

binary=$1
# shellcheck source=../xvfb-helpers.sh
source "$(dirname "$0")/../xvfb-helpers.sh"
needs xvfb-run xwininfo mkfifo
scratch_folders
xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" bash "$0" --inside "$binary" "$work"
echo "pellacor started over a link to /dev/zero, a FIFO, garbage and a newer document, ran showing everything and left each as it was, and took an empty document as none and filled it"
