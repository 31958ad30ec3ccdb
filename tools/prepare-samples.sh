#!/usr/bin/env bash
# Prepares samples/: a few real photos from Debian's wallpaper package, for the first run.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$top/samples"
if [ -n "$(ls "$out"/*.jpg 2>/dev/null)" ]; then echo "$out"; exit 0; fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get download mate-backgrounds >/dev/null 2>&1) || {
  echo "could not download mate-backgrounds" >&2; exit 1; }
dpkg -x "$work"/mate-backgrounds_*.deb "$work/x"
mkdir -p "$out"
n=0
while IFS= read -r f; do
  cp "$f" "$out/$(basename "$f")"
  n=$((n + 1))
  [ $n -ge 8 ] && break
done < <(find "$work/x" -iname '*.jpg' | sort)
echo "$out"
