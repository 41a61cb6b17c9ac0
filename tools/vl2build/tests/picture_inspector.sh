#!/bin/sh
# Stands in for an inspector that draws pictures of model files (its --render),
# so the report's picture column is tested whichever inspector is installed:
# a flat picture of the one colour the browser test looks for.
case "$1" in
--help) echo "usage: vl2inspect FILE [--render OUT.png [--size WxH]]"; exit 0 ;;
esac
file="$1"; out="$3"; size="${5:-192x144}"
[ "$2" = "--render" ] && [ -s "$file" ] || exit 1
exec convert -size "$size" xc:'#c040c0' "PNG24:$out"
