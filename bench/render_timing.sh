#!/usr/bin/env bash
# The renderer's scenes timed by render-timing in the Linux build and in the Win32 build under
# wine, each as medians and ratios to the floor of its own run, then the Win32 ratio over the
# Linux ratio of every scene. ROUNDS (default 31) rounds per scene.
set -u
cd "$(dirname "$0")/.."
source scripts/wine-env
ROUNDS=${RENDER_TIMING_ROUNDS:-31}
linux_exe=build/linux/render-timing
win_exe=build/win32/render-timing.exe
if [ ! -x "$linux_exe" ]; then
  echo "render_timing: $linux_exe is missing (make build-linux)" >&2
  exit 1
fi
linux_out=$("$linux_exe" "$ROUNDS") || exit 1
echo "Linux (native, 64-bit):"
echo "$linux_out" | sed 's/^/  /'
if [ ! -e "$win_exe" ]; then
  echo "render_timing: $win_exe is missing (make build-win32); no Win32 figures" >&2
  exit 1
fi
wine_prefix_up
win_out=$(wine "$win_exe" "$ROUNDS" | tr -d '\r') || exit 1
echo "Win32 under wine (32-bit):"
echo "$win_out" | sed 's/^/  /'
# Scene lines end in "<ratio>x"; the floor line has none.
echo "Win32 ratio / Linux ratio:"
paste -d'|' <(echo "$linux_out") <(echo "$win_out") | awk -F'|' '
  $1 ~ /x$/ {
    n = split($1, l, " "); m = split($2, w, " ");
    name = $1; sub(/ +[0-9.]+ us +[0-9.]+x$/, "", name);
    lr = l[n]; wr = w[m]; sub(/x$/, "", lr); sub(/x$/, "", wr);
    printf "  %-35s %6.2f\n", name, wr / lr;
  }'
