#!/usr/bin/env bash
# scripts/install-desktop-entry without the build folder on PATH: it finds the
# programs in the build beside its own copy of the script (here a folder with
# a space in its name, so the entry must quote the path) and writes their full
# paths into the entry and says so; with no build beside it, or a BIN_DIR that
# lacks them, it says what to do and ends with 1. It speaks Japanese
# throughout. No display is needed.
#   install-desktop-entry.sh PELLACOR PELLACOR_SHORTCUTS PELLACOR_ICONS SCRIPT
set -euo pipefail

pellacor=$(readlink -f "$1")
shortcuts=$(readlink -f "$2")
icons=$(readlink -f "$3")
script=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/run"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY
# A PATH with the system's tools and none of the project's programs.
lean_path=/usr/local/bin:/usr/bin:/bin

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A tree like the project's: the script in scripts/, a release build in build/.
tree="$work/my tree"
mkdir -p "$tree/scripts" "$tree/build/release" "$tree/build/empty"
cp "$script" "$tree/scripts/install-desktop-entry"
ln -s "$pellacor" "$tree/build/release/pellacor"
ln -s "$shortcuts" "$tree/build/release/pellacor-shortcuts"
ln -s "$icons" "$tree/build/release/pellacor-icons"

PATH=$lean_path bash "$tree/scripts/install-desktop-entry" "$work/data" >"$work/out" 2>"$work/err" ||
  fail "the script did not find the build beside it: $(cat "$work/err")"
entry="$work/data/applications/pellacor.desktop"
bin="$tree/build/release"
grep -qxF "Exec=\"$bin/pellacor\" %u" "$entry" || fail "the entry does not run the build's program: $(grep '^Exec' "$entry")"
grep -qxF "Exec=\"$bin/pellacor\" pellacor://collapse" "$entry" || fail "the collapse action does not run the build's program"
grep -qxF "Exec=\"$bin/pellacor-shortcuts\" run switch-profile --next" "$entry" ||
  fail "the profile action does not run the build's pellacor-shortcuts"
# It says what it did in the language it says what went wrong in: Japanese,
# naming the entry, and no English word but the names of files and programs.
grep -qF "$entry に入れました" "$work/out" || fail "the script did not say in Japanese where the entry went: $(cat "$work/out")"
said=$(sed "s|$entry||g; s|install-desktop-entry||g" "$work/out" "$work/err")
if grep -q '[A-Za-z]' <<<"$said"; then
  fail "the script spoke English: $said"
fi
if command -v desktop-file-validate >/dev/null; then
  problems=$(desktop-file-validate "$entry" 2>&1) || fail "the entry is not valid: $problems"
fi

# Nothing beside the script and nothing on PATH: Japanese, and what to do.
bare="$work/bare"
mkdir -p "$bare/scripts"
cp "$script" "$bare/scripts/install-desktop-entry"
status=0
PATH=$lean_path bash "$bare/scripts/install-desktop-entry" "$work/data2" >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 1 ] || fail "without programs the script ended with $status"
grep -q "見つかりません" "$work/err" || fail "without programs the script did not say so in Japanese: $(cat "$work/err")"
grep -qF "cmake --build --preset dev" "$work/err" || fail "without programs the script did not say how to build them"
[ ! -e "$work/data2/applications/pellacor.desktop" ] || fail "an entry was written without programs"

# A BIN_DIR that lacks them.
status=0
PATH=$lean_path bash "$tree/scripts/install-desktop-entry" "$work/data3" "$tree/build/empty" >"$work/out" 2>"$work/err" ||
  status=$?
[ "$status" -eq 1 ] || fail "with an empty BIN_DIR the script ended with $status"
grep -q "そろっていません" "$work/err" || fail "with an empty BIN_DIR the script did not say so in Japanese: $(cat "$work/err")"
echo "the entry runs the programs of the build beside the script; without them the script says what to do"
