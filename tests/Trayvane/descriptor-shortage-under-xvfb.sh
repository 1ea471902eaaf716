#!/usr/bin/env bash
# The real pellacor under Xvfb, run out of descriptors (the test lowers its
# soft RLIMIT_NOFILE from outside with prlimit):
#   0. started with a hard limit of 16, far too few to work (it once waited
#      for ever, deaf to SIGTERM), it says so and ends with status 1 at once,
#      before it makes its socket's folder; so it does when handed 50 open
#      descriptors under a hard limit of 64, which leaves too few numbers
#      free (GLib once ended it with SIGTRAP, saying only that it could not
#      make a pipe); with a hard limit of exactly 64 and nothing handed over
#      it starts, hides and ends on SIGTERM with status 0;
#   1. with room for a few more descriptors, another process of the same user
#      keeps connecting, some callers asking, some saying nothing, for longer
#      than the toolkit keeps a drawing thread it no longer uses (30 s);
#   2. then with no descriptor left at all, the person reveals the bar with a
#      click, which the program draws (a program that made a new event-loop
#      thread then could not make its wake-up and was ended by GLib, status
#      133), and a second pellacor hands it a URL, which waits in the queue;
#   3. with its descriptors back, the program takes the waiting URL (the
#      second pellacor ends with 0), says the shortage ended, and ends on
#      SIGTERM with status 0.
# Its own descriptor limit, raised at start, is the hard one.
#   descriptor-shortage-under-xvfb.sh PELLACOR [SANITIZED]
# Exits 77 (skipped) when xvfb-run, xwininfo, xdotool, prlimit, python3 or ss is
# missing, or when SANITIZED is 1: the sanitizer build checks objects through
# a pipe of its own, and with no descriptor left takes every object for a fault.
set -euo pipefail

hidden_app="com.example.fernlight"

if [ "${1:-}" = "--inside" ]; then
  binary=$2
  work=$3
  # shellcheck source=../xvfb-helpers.sh
  source "$(dirname "$0")/../xvfb-helpers.sh"
  collapsed() { restricted && on_bar "$self_app" && ! on_bar "$hidden_app"; }
  revealed() { restricted && on_bar "$hidden_app"; }
  churner=""
  second=""
  trap 'for p in $churner $second; do kill "$p" 2>/dev/null || true; done' EXIT

  # The program's descriptors: how many, and the lowest number not in use.
  descriptors() { find "/proc/$pid/fd" -mindepth 1 -maxdepth 1 | wc -l; }
  lowest_free() {
    local n=0
    while [ -e "/proc/$pid/fd/$n" ]; do n=$((n + 1)); done
    echo "$n"
  }
  soft_limit() { prlimit --pid "$pid" --nofile --noheadings --output SOFT | tr -d ' '; }
  hard_limit() { prlimit --pid "$pid" --nofile --noheadings --output HARD | tr -d ' '; }
  limit_soft() { prlimit --pid "$pid" --nofile="$1": || fail "prlimit could not set the soft limit to $1"; }
  still_runs() {
    local status=0
    if has_ended "$pid"; then
      wait "$pid" || status=$?
      pid=""
      fail "$1: pellacor ended with status $status"
    fi
  }

  # 0. Too few descriptors to start with. The time-out only keeps a hung one
  # from holding the test.
  status=0
  timeout -s KILL 60 prlimit --nofile=16:16 "$binary" --scenario "$work/scenario.json" \
    >"$work/few.out" 2>"$work/few.err" || status=$?
  [ "$status" -eq 1 ] || fail "with a hard limit of 16 pellacor ended with status $status, not 1: $(cat "$work/few.err")"
  few="開けるファイルの数の上限が 16 しかなく、動くのに要る 64 に足りないので終わります"
  grep -qxF "pellacor: $few" "$work/few.err" || fail "it did not say why it ended: $(cat "$work/few.err")"
  grep -qF "] error: $few" "$work/few.err" || fail "its log did not say why it ended: $(cat "$work/few.err")"
  [ ! -e "$XDG_DATA_HOME/Trayvane/instance" ] || fail "it went on to make its socket's folder"

  # Run in a process of its own (a subshell, or in the background): becomes
  # COMMAND with nothing open beyond the standard streams but COUNT
  # descriptors of /dev/null, numbered from 10, which it inherits.
  handing() {
    local count=$1 entry n fd
    shift
    for entry in /proc/"$BASHPID"/fd/*; do
      n=${entry##*/}
      if [ "$n" -gt 2 ]; then eval "exec $n<&-" 2>/dev/null || true; fi
    done
    # Each stays open for COMMAND; its number is not needed here.
    # shellcheck disable=SC2034
    for ((n = 0; n < count; n++)); do exec {fd}</dev/null; done
    exec "$@"
  }
  status=0
  (handing 50 timeout -s KILL 60 prlimit --nofile=64:64 "$binary" --scenario "$work/scenario.json") \
    >"$work/handed.out" 2>"$work/handed.err" || status=$?
  [ "$status" -eq 1 ] || fail "handed 50 descriptors under a hard limit of 64, pellacor ended with status $status, not 1: $(cat "$work/handed.err")"
  handed="開けるファイルの数の上限 64 のうち、起動したときから 50 個が開いたままで、残る 14 では動くのに要る 64 に足りないので終わります"
  grep -qxF "pellacor: $handed" "$work/handed.err" || fail "it did not say why it ended: $(cat "$work/handed.err")"
  grep -qF "] error: $handed" "$work/handed.err" || fail "its log did not say why it ended: $(cat "$work/handed.err")"
  [ ! -e "$XDG_DATA_HOME/Trayvane/instance" ] || fail "handed 50 descriptors, it went on to make its socket's folder"

  # Exactly the limit it needs.
  real=$binary
  binary=handing
  start at-the-floor 0 prlimit --nofile=64:64 "$real" --scenario "$work/scenario.json"
  binary=$real
  waits_for "collapsed under a hard limit of exactly 64" collapsed
  [ "$(hard_limit)" = 64 ] || fail "it did not run under a hard limit of 64 but $(hard_limit)"
  stops_on_sigterm "under a hard limit of exactly 64"

  start first --scenario "$work/scenario.json"
  waits_for "collapsed after start-up" collapsed
  [ "$(soft_limit)" = "$(hard_limit)" ] || fail "the soft descriptor limit $(soft_limit) was not raised to $(hard_limit)"
  raised=$(soft_limit)

  # 1. A churn of callers, a few descriptors short of the limit.
  before_churn=$(descriptors)
  limit_soft $(($(lowest_free) + 4))
  socket="$XDG_DATA_HOME/Trayvane/instance/instance.sock"
  python3 - "$socket" 35 <<'EOF' &
import socket, sys, time
path, seconds = sys.argv[1], float(sys.argv[2])
ask = b'{"profiles": "suggested"}\n'
open_ones, n = [], 0
end = time.monotonic() + seconds
while time.monotonic() < end:
    while len(open_ones) < 40:
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.setblocking(False)
        try:
            s.connect(path)
        except (BlockingIOError, ConnectionRefusedError, OSError):
            s.close()
            break
        n += 1
        if n % 2 == 0:
            try:
                s.send(ask)
            except OSError:
                pass
        open_ones.append(s)
    kept = []
    for s in open_ones:
        try:
            if s.recv(65536) == b"":
                s.close()
                continue
        except BlockingIOError:
            pass
        except OSError:
            s.close()
            continue
        kept.append(s)
    open_ones = kept
    time.sleep(0.02)
for s in open_ones:
    s.close()
EOF
  churner=$!
  appears "外からのつなぎを受けられません（Too many open files）"
  wait "$churner" || fail "the churn of callers failed"
  churner=""
  still_runs "after the churn"

  # 2. Not one descriptor left, once the churn's connections are gone.
  settled() { [ "$(descriptors)" -le "$before_churn" ]; }
  within "$patience" settled || fail "the program still holds $(descriptors) descriptors, $before_churn before the churn"
  # What the callers left in the socket's queue stays there, closed, until the
  # program takes it; a full queue would turn the second pellacor away below.
  queued() { ss -xlnH src "$socket" | awk '{print $3}'; }
  drained() { [ "$(queued)" = 0 ]; }
  within "$patience" drained || fail "$(queued) connections still wait in the socket's queue"
  limit_soft "$(lowest_free)"
  control_at
  xdotool mousemove "$x" "$y" click 1
  waits_for "revealed by a click with no descriptor left" revealed
  # Drawn by now: a report more is a turn of the event loop more.
  report
  still_runs "after drawing the revealed bar"
  # Its own limits (a reply within 5 s of sending) end it in time.
  "$binary" 'pellacor://collapse' >"$work/second.out" 2>&1 &
  second=$!
  # Connected, its URL waiting in the queue the program cannot take it from.
  connected() { find "/proc/$second/fd" -mindepth 1 -maxdepth 1 -lname 'socket:*' 2>/dev/null | grep -q .; }
  within "$patience" connected || fail "the second pellacor never connected"
  report
  still_runs "with a caller waiting"

  # 3. Its descriptors back: the waiting URL runs.
  backs=$(count "外からのつなぎを、また受けられるようになりました")
  limit_soft "$raised"
  within "$patience" has_ended "$second" || fail "the second pellacor never ended"
  status=0
  wait "$second" || status=$?
  second=""
  [ "$status" -eq 0 ] || { cat "$work/second.out"; fail "the second pellacor ended with status $status"; }
  waits_for "collapsed by the URL handed over once descriptors were back" collapsed
  appears_again "外からのつなぎを、また受けられるようになりました" "$backs"
  stops_on_sigterm "after the shortage"
  exit 0
fi

binary=$1
if [ "${2:-0}" = 1 ]; then
  echo "skipped: the sanitizer build cannot run without descriptors"
  exit 77
fi
# shellcheck source=../xvfb-helpers.sh
source "$(dirname "$0")/../xvfb-helpers.sh"
needs xvfb-run xwininfo xdotool prlimit python3 ss
scratch_folders
two_application_scenario "$work/scenario.json"
xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" bash "$0" --inside "$binary" "$work"
echo "with too few descriptors to work, or too many of them handed over, pellacor said so and ended with 1, and with exactly the 64 it needs it ran; run out of descriptors under a churn of callers and again with none left, pellacor drew the revealed bar, took the waiting URL once they were back and ended on SIGTERM with status 0"
