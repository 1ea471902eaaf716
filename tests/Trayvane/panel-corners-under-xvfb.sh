#!/usr/bin/env bash
# Runs the search panel's test of its corners on a real X11 display with no
# compositing manager (plain Xvfb): the panel must not leave them black.
#   panel-corners-under-xvfb.sh TRAYVANE_TESTS
# Exits 77 (skipped) when xvfb-run is missing.
set -euo pipefail

command -v xvfb-run >/dev/null || { echo "skipped: xvfb-run is missing"; exit 77; }
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
env -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$runtime" XDG_DATA_HOME="$runtime/data" XDG_STATE_HOME="$runtime/state" \
  PELLACOR_PLAIN_X11=1 QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-noreset -screen 0 1920x1200x24" "$1" \
  --gtest_filter='SearchWindowTest.OnAnX11DisplayWithoutACompositor*'
