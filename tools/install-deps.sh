#!/usr/bin/env bash
# Installs the Debian packages of tools/packages.txt that are missing. Idempotent: does nothing
# (and needs no network) when everything is present.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
mapfile -t wanted < <(grep -v -E '^\s*(#|$)' "$here/packages.txt")
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# The Flash player's web build, served by the Flash plugin from beside the program. Installed
# once with npm into third_party/ruffle; nothing is fetched at run time.
ruffle_version="0.6.0"
ruffle_dir="$here/../third_party/ruffle"
if [ ! -f "$ruffle_dir/node_modules/@ruffle-rs/ruffle/ruffle.js" ]; then
  if command -v npm >/dev/null; then
    mkdir -p "$ruffle_dir"
    npm install --prefix "$ruffle_dir" --no-audit --no-fund --no-save "@ruffle-rs/ruffle@$ruffle_version" \
      || echo "npm could not install the Flash player; movies will show a message" >&2
  else
    echo "npm is missing: the Flash player is not installed; movies will show a message" >&2
  fi
fi

[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq "${missing[@]}"
