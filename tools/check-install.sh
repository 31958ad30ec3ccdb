#!/bin/sh
# Installs a build into a temporary prefix and checks what the desktop reads: the files are in
# their places, the desktop entry and the AppStream component validate, the installed library is
# the signed one, and the installed program (started through its link) loads it and shows a
# picture.
#   tools/check-install.sh <build folder>
set -eu
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
viewer=""
cleanup() {
    if [ -n "$viewer" ]; then
        kill "$viewer" 2>/dev/null || true
        wait "$viewer" 2>/dev/null || true
    fi
    rm -rf "$tmp"
}
trap cleanup EXIT
cmake --install "$build" --prefix "$tmp/usr" >/dev/null
app=net.corvozip.ostraview
fail=0
for f in bin/ostraview libexec/ostraview/ostraview libexec/ostraview/OstraImage.so libexec/ostraview/icon/jpg.ico \
         libexec/ostraview/icon/none.ico share/applications/$app.desktop share/metainfo/$app.metainfo.xml \
         share/icons/hicolor/scalable/apps/$app.svg share/icons/hicolor/16x16/apps/$app.png \
         share/icons/hicolor/256x256/apps/$app.png share/icons/hicolor/48x48/mimetypes/$app-raw.png \
         share/icons/hicolor/scalable/mimetypes/$app-jpg.svg; do
    if [ ! -e "$tmp/usr/$f" ]; then
        echo "not installed: $f"
        fail=1
    fi
done
[ "$(readlink -f "$tmp/usr/bin/ostraview")" = "$(readlink -f "$tmp/usr/libexec/ostraview/ostraview")" ] ||
    { echo "bin/ostraview does not lead to the program"; fail=1; }
cmp -s "$build/bin/OstraImage.so" "$tmp/usr/libexec/ostraview/OstraImage.so" ||
    { echo "the installed OstraImage.so differs from the signed one"; fail=1; }
desktop-file-validate "$tmp/usr/share/applications/$app.desktop" || fail=1
appstreamcli validate --no-net "$tmp/usr/share/metainfo/$app.metainfo.xml" >/dev/null ||
    { appstreamcli validate --no-net "$tmp/usr/share/metainfo/$app.metainfo.xml"; fail=1; }

# The installed program finds its library beside itself and shows a picture.
mkdir -p "$tmp/home/config" "$tmp/home/cache" "$tmp/home/runtime" "$tmp/pictures"
chmod 700 "$tmp/home/runtime"
convert -size 40x30 xc:'#c83030' "$tmp/pictures/red.png"
(
    export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/config" XDG_CACHE_HOME="$tmp/home/cache"
    export XDG_RUNTIME_DIR="$tmp/home/runtime" QT_QPA_PLATFORM=offscreen OSTRA_TRACE_FILE="$tmp/trace"
    exec "$tmp/usr/bin/ostraview" "$tmp/pictures/red.png"
) >/dev/null 2>&1 &
viewer=$!
i=0
while [ $i -lt 300 ] && ! grep -q "^loaded" "$tmp/trace" 2>/dev/null && ! grep -q "^codec-failed" "$tmp/trace" 2>/dev/null; do
    sleep 0.1
    i=$((i + 1))
done
if ! grep -q "^loaded" "$tmp/trace" 2>/dev/null; then
    echo "the installed program did not show the picture:"
    cat "$tmp/trace" 2>/dev/null || true
    fail=1
fi
exit $fail
