#!/usr/bin/env bash
# The real pellacor under Xvfb, started under a bound on its address space
# (prlimit --as, soft and hard):
#   1. a byte short of the 512 MiB it needs, it says so and ends with status 1
#      at once, before it makes its socket's folder (under such a bound it
#      once aborted on a thread it could not start, with no line of its own,
#      or waited for ever, deaf to SIGTERM, for a thread of the toolkit's);
#   2. under exactly 512 MiB it starts on the built-in desktop (where it once
#      aborted so), hides, reveals the bar on a click, which it draws, and
#      ends on SIGTERM with status 0.
#   address-space-under-xvfb.sh PELLACOR [SANITIZED]
# Exits 77 (skipped) when xvfb-run, xwininfo, xdotool or prlimit is missing,
# or when SANITIZED is 1: the sanitizer build reserves far more address space
# than any such bound for its own bookkeeping.
set -euo pipefail

hidden_app="com.example.fernlight"
mebibyte=$((1024 * 1024))

if [ "${1:-}" = "--inside" ]; then
  binary=$2
  work=$3
  # shellcheck source=../xvfb-helpers.sh
  source "$(dirname "$0")/../xvfb-helpers.sh"
  collapsed() { restricted && on_bar "$self_app" && ! on_bar "$hidden_app"; }
  revealed() { restricted && on_bar "$hidden_app"; }

  # 1. A byte short. The time-out only keeps a hung one from holding the test.
  status=0
  timeout -s KILL 60 prlimit --as=$((512 * mebibyte - 1)) "$binary" --scenario "$work/scenario.json" \
    >"$work/short.out" 2>"$work/short.err" || status=$?
  [ "$status" -eq 1 ] || fail "a byte short of 512 MiB of address space, pellacor ended with status $status, not 1: $(tail -5 "$work/short.err")"
  short="使えるメモリ（アドレス空間）の上限が 511 MiB しかなく、動くのに要る 512 MiB に足りないので終わります"
  grep -qxF "pellacor: $short" "$work/short.err" || fail "it did not say why it ended: $(cat "$work/short.err")"
  grep -qF "] error: $short" "$work/short.err" || fail "its log did not say why it ended: $(cat "$work/short.err")"
  [ ! -e "$XDG_DATA_HOME/Trayvane/instance" ] || fail "it went on to make its socket's folder"

  # 2. Exactly what it needs, on the built-in desktop, whose many applications
  # take more threads and memory than the small one.
  real=$binary
  binary=prlimit
  start bound --as=$((512 * mebibyte)) "$real"
  binary=$real
  waits_for "collapsed under 512 MiB of address space" collapsed
  bound=$(prlimit --pid "$pid" --as --noheadings --output SOFT | tr -d ' ')
  [ "$bound" = $((512 * mebibyte)) ] || fail "it did not run under 512 MiB of address space but $bound bytes"
  control_at
  xdotool mousemove "$x" "$y" click 1
  waits_for "revealed by a click under 512 MiB of address space" revealed
  report
  stops_on_sigterm "under 512 MiB of address space"
  exit 0
fi

binary=$1
if [ "${2:-0}" = 1 ]; then
  echo "skipped: the sanitizer build cannot run under a bound on its address space"
  exit 77
fi
# shellcheck source=../xvfb-helpers.sh
source "$(dirname "$0")/../xvfb-helpers.sh"
needs xvfb-run xwininfo xdotool prlimit
scratch_folders
two_application_scenario "$work/scenario.json"
xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" bash "$0" --inside "$binary" "$work"
echo "a byte short of 512 MiB of address space pellacor said so and ended with 1; under exactly 512 MiB it hid, revealed on a click and ended on SIGTERM with status 0"
