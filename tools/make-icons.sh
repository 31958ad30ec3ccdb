#!/bin/sh
# Renders the program's icons from data/icons: the application icon in the hicolor sizes, and
# one file-type icon per icon group (themed PNGs and the .ico files the associations name).
#   tools/make-icons.sh <data/icons folder> <output folder>
# Writes <out>/hicolor/... and <out>/icon/<group>.ico. Needs rsvg-convert and ImageMagick.
set -eu
src=$1
out=$2
app=net.corvozip.ostraview
mkdir -p "$out/hicolor/scalable/apps" "$out/hicolor/scalable/mimetypes" "$out/icon"
cp "$src/$app.svg" "$out/hicolor/scalable/apps/$app.svg"
for s in 16 22 24 32 48 64 128 256; do
    mkdir -p "$out/hicolor/${s}x${s}/apps"
    rsvg-convert -w $s -h $s "$src/$app.svg" -o "$out/hicolor/${s}x${s}/apps/$app.png"
done
# group label colour
for entry in bmp:BMP:#6b59c9 jpg:JPG:#2f80d1 tga:TGA:#c9593a tif:TIF:#2c9a8f pxm:PNM:#8a6d3b \
             wbmp:WBMP:#7a8594 sgi:SGI:#b3478d psd:PSD:#1f6fb2 raw:RAW:#333a45 gif:GIF:#d18a1f \
             png:PNG:#3a9a4a none:IMG:#7a8594; do
    group=${entry%%:*}
    rest=${entry#*:}
    label=${rest%%:*}
    colour=${rest#*:}
    size=12
    [ ${#label} -gt 3 ] && size=10
    svg="$out/hicolor/scalable/mimetypes/$app-$group.svg"
    sed -e "s/@LABEL@/$label/" -e "s/@COLOUR@/$colour/" -e "s/@SIZE@/$size/" "$src/file-type.svg.in" > "$svg"
    for s in 16 32 48; do
        mkdir -p "$out/hicolor/${s}x${s}/mimetypes"
        rsvg-convert -w $s -h $s "$svg" -o "$out/hicolor/${s}x${s}/mimetypes/$app-$group.png"
    done
    convert "$out/hicolor/16x16/mimetypes/$app-$group.png" "$out/hicolor/32x32/mimetypes/$app-$group.png" \
            "$out/hicolor/48x48/mimetypes/$app-$group.png" "$out/icon/$group.ico"
done
