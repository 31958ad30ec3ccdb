#!/usr/bin/env bash
# Installs what is missing, builds the release viewer and starts it on the given picture or
# folder (without one, on sample photos). With no display, it runs under Xvfb and writes a
# screenshot of the window, whose path it prints.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$top"
tools/install-deps.sh
# Let ccache reuse objects between clones of the repository in different folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DOSTRA_BUILD_TESTS=OFF -DOSTRA_BUILD_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)"

target="${1:-}"
if [ -z "$target" ]; then
  samples="$(tools/prepare-samples.sh)"
  target="$(ls "$samples"/*.jpg | head -n 1)"
elif [ -d "$target" ]; then
  first="$(find "$target" -maxdepth 1 -type f | sort | head -n 1)"
  target="${first:-$target}"
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/ostraview "$target"
fi

# Headless: a virtual screen, the viewer on it, a screenshot, then a normal close.
mkdir -p screenshots
shot="$top/screenshots/ostraview-$(date +%Y%m%d-%H%M%S).png"
disp=":$((90 + RANDOM % 100))"
Xvfb "$disp" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
sleep 1
DISPLAY="$disp" build/bin/ostraview "$target" &
viewer=$!
sleep "${OSTRA_SHOT_DELAY:-4}"
# The viewer's own window when it can be found by its title, else the whole screen.
win="$(DISPLAY="$disp" xdotool search --onlyvisible --name 'Ostra看图' 2>/dev/null | head -n 1 || true)"
DISPLAY="$disp" import -window "${win:-root}" "$shot"
kill -TERM $viewer 2>/dev/null || true
wait $viewer 2>/dev/null || true
echo "Screenshot of the viewer: $shot"
