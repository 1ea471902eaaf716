#!/usr/bin/env bash
# The real binary's command line: an unknown option, a malformed value, an
# argument that is neither a URL nor an option and, after "--", anything but
# a URL are refused with the reason, the usage line and status 2, before
# anything is made; --help prints the usage in Japanese with status 0. The process is given a scratch state and
# runtime folder and no display, and a time-out: one that took the argument
# and went on to start would be stopped, and fail the test.
#   arguments.sh PELLACOR
set -euo pipefail

binary=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_STATE_HOME="$work/state" XDG_RUNTIME_DIR="$work/run" XDG_DATA_HOME="$work/data"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# refused REASON ARGUMENT...: ends with 2, saying REASON and the usage line.
refused() {
  local reason=$1 status=0
  shift
  timeout 20 "$binary" "$@" >"$work/out" 2>"$work/err" || status=$?
  [ "$status" -eq 2 ] || fail "pellacor $* ended with $status, not 2: $(cat "$work/err")"
  grep -qF -- "pellacor: $reason" "$work/err" || fail "pellacor $* did not say \"$reason\": $(cat "$work/err")"
  grep -q '^使い方: pellacor ' "$work/err" || fail "pellacor $* did not print the usage line: $(cat "$work/err")"
  [ ! -e "$XDG_DATA_HOME/Trayvane/instance" ] || fail "pellacor $* went on to make its socket's folder"
}

refused "知らないオプションです: --bogus" --bogus
refused "知らないオプションです: -x" -x 'pellacor://reveal'
refused "知らないオプションです: --platform=offscreen" --platform=offscreen
refused "--update-connect-to は ホスト:ポート:アドレス:ポート の形で与えてください: nonsense" \
  --update-connect-to nonsense
refused "--update-connect-to は ホスト:ポート:アドレス:ポート の形で与えてください: a:443:b" \
  --update-connect-to=a:443:b
refused "--update-connect-to は ホスト:ポート:アドレス:ポート の形で与えてください: a:https:127.0.0.1:1" \
  'pellacor://collapse' --update-connect-to a:https:127.0.0.1:1
refused "--update-connect-to の後に値がありません" --update-connect-to
refused "--scenario の後に値がありません" --scenario
refused "-platform の後に値がありません" 'pellacor://reveal' -platform
refused "URL でも、オプションでもありません: collapse" collapse
# "--" ends the options: what follows is a URL or nothing the program takes.
refused "URL ではありません（-- の後は URL だけです）: -x" -- -x
refused "URL ではありません（-- の後は URL だけです）: --help" 'pellacor://reveal' -- --help

# A scenario it refuses: status 2 and the reason in Japanese, naming the
# file and the place, before anything is made.
# A reason ending in "…" is the start of the line (what follows is the system's).
scenario_refused() {
  local reason=$1 status=0 match=(-qxF)
  if [ "${reason%…}" != "$reason" ]; then
    reason=${reason%…}
    match=(-qF)
  fi
  timeout 20 "$binary" --scenario "$work/scenario.json" >"$work/out" 2>"$work/err" || status=$?
  [ "$status" -eq 2 ] || fail "a refused scenario ended with $status, not 2: $(cat "$work/err")"
  grep "${match[@]}" -- "pellacor: $reason" "$work/err" ||
    fail "a refused scenario did not say \"$reason\": $(cat "$work/err")"
  [ ! -e "$XDG_DATA_HOME/Trayvane/instance" ] || fail "a refused scenario went on to make the socket's folder"
}
echo '{}' >"$work/scenario.json"
scenario_refused "scenario.json：applications：ありません（必ず書いてください）"
echo '{"applications": [{"running": "yes"}]}' >"$work/scenario.json"
scenario_refused "scenario.json：applications[0].running：true か false にしてください"
printf '{"applications": [' >"$work/scenario.json"
scenario_refused "scenario.json：シナリオを JSON として読めません（1 行目、19 文字目：syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal）"
rm "$work/scenario.json"
scenario_refused "シナリオのファイル $work/scenario.json を読めません…"

status=0
timeout 20 "$binary" --help >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 0 ] || fail "pellacor --help ended with $status"
grep -q '^使い方: pellacor ' "$work/out" || fail "pellacor --help printed no usage: $(cat "$work/out")"
grep -q '^  --update-connect-to ' "$work/out" || fail "pellacor --help does not name --update-connect-to"
echo "unknown options, malformed values, stray words and refused scenarios were refused with status 2 and their reason"
