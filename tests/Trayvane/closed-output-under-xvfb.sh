#!/usr/bin/env bash
# The real pellacor under Xvfb with its standard error and its standard output
# each going into a pipe whose reader goes after 10 bytes, as in
# `pellacor 2>&1 | head -c 10`. Every log line after that, and the desktop's
# report on SIGUSR2, is written to a pipe nobody reads: the write fails and
# the program runs on. A second pellacor hands it a URL and gets its verdict
# (status 0), and SIGTERM ends it through its termination with status 0.
#   closed-output-under-xvfb.sh PELLACOR
# Exits 77 (skipped) when xvfb-run, xwininfo or mkfifo is missing.
set -euo pipefail

if [ "${1:-}" = "--inside" ]; then
  binary=$2
  work=$3
  # shellcheck source=../xvfb-helpers.sh
  source "$(dirname "$0")/../xvfb-helpers.sh"
  readers=""
  trap 'for r in $readers; do kill "$r" 2>/dev/null || true; done' EXIT

  # The log and the report are gone with their readers: failures say what
  # the program's status was.
  fail() {
    echo "$*"
    if [ -n "$pid" ]; then kill -KILL "$pid" 2>/dev/null || true; fi
    exit 1
  }
  # still_runs WHEN: fails, with its status, when the program has ended.
  still_runs() {
    local status=0
    if has_ended "$pid"; then
      wait "$pid" || status=$?
      pid=""
      fail "$1: pellacor ended with status $status"
    fi
  }

  mkfifo "$work/err.fifo" "$work/out.fifo"
  head -c 10 <"$work/err.fifo" >"$work/err.head" &
  err_reader=$!
  head -c 10 <"$work/out.fifo" >"$work/out.head" &
  out_reader=$!
  readers="$err_reader $out_reader"
  "$binary" --scenario "$work/scenario.json" >"$work/out.fifo" 2>"$work/err.fifo" &
  pid=$!
  within "$patience" window_or_end || fail "no window of pellacor appeared"
  still_runs "while starting"

  # The log's reader has gone after the first line's first 10 bytes.
  wait "$err_reader" || true
  [ -s "$work/err.head" ] || fail "nothing was logged"
  status=0
  timeout 30 "$binary" 'pellacor://pause' >"$work/second.out" 2>&1 || status=$?
  [ "$status" -eq 0 ] || { cat "$work/second.out"; fail "the second pellacor ended with status $status"; }
  still_runs "after logging the handed-over URL"

  # The first report goes to the report's reader, which goes after 10 bytes;
  # the second one finds nobody.
  kill -USR2 "$pid"
  within "$patience" has_ended "$out_reader" || fail "the report never came"
  wait "$out_reader" || true
  [ "$(cat "$work/out.head")" = "desktop ba" ] || fail "the report began with: $(cat "$work/out.head")"
  kill -USR2 "$pid"
  status=0
  timeout 30 "$binary" 'pellacor://resume' >"$work/third.out" 2>&1 || status=$?
  [ "$status" -eq 0 ] || { cat "$work/third.out"; fail "the third pellacor ended with status $status"; }
  still_runs "after a report nobody read"
  stops_on_sigterm "with its output closed"
  exit 0
fi

binary=$1
# shellcheck source=../xvfb-helpers.sh
source "$(dirname "$0")/../xvfb-helpers.sh"
needs xvfb-run xwininfo mkfifo head
scratch_folders
two_application_scenario "$work/scenario.json"
xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" bash "$0" --inside "$binary" "$work"
echo "with its log and its report going into pipes whose readers had gone, pellacor ran on, took two URLs handed over and ended on SIGTERM with status 0"
