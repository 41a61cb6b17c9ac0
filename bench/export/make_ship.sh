#!/usr/bin/env bash
# Writes the whole-export benchmark's ship: about 200k triangles in three
# levels of detail over eight materials, each material with its own
# 1024 x 1024 layered image of four layers, plus a joint tree, collision
# meshes, damage points and an engine, saved as OUT_DIR/ship.ma with its game
# data folder in OUT_DIR/gamedata.
# Usage: bench/export/make_ship.sh OUT_DIR [build/release] [SIDE]
set -euo pipefail
out="${1:?usage: make_ship.sh OUT_DIR [build/release] [SIDE]}"
here="$(cd "$(dirname "$0")" && pwd)"
src="$(cd "$here/../.." && pwd)"
B="$(cd "$src" && cd "${2:-build/release}" && pwd)"
side="${3:-1024}"
mkdir -p "$out/gamedata/textures" "$out/gamedata/data"
out="$(cd "$out" && pwd)"
cp -r "$src/examples/gamedata/data/shaders" "$out/gamedata/data/"
for m in 0 1 2 3 4 5 6 7; do
  "$B/bin/make_hull_texture" "$out/gamedata/textures/plate$m.psd" "$side" "$side"
done

mel="$out/ship.mel"
{
  echo 'file -f -new;'
  echo 'select -cl; joint -n "Root" -p 0 0 0; joint -n "EngineNozzle" -p 0 0 -9; select -cl;'
  echo 'string $made[];'
  # polyCube with n subdivisions a side has 12 n^2 triangles: 35, 25 and 18
  # give 14700, 7500 and 3888 a piece, about 209k over eight pieces.
  for m in 0 1 2 3 4 5 6 7; do
    x=$(( (m % 4) * 3 - 4 )); z=$(( (m / 4) * 8 - 4 ))
    echo "createNode file -n \"plateImage$m\";"
    echo "setAttr -type \"string\" \"plateImage$m.fileTextureName\" \"$out/gamedata/textures/plate$m.psd\";"
    echo "shadingNode -asShader phong -n \"plate$m\";"
    echo "connectAttr \"plateImage$m.outColor\" \"plate$m.color\";"
    echo "addAttr -ln \"vl2ScriptName\" -dt \"string\" \"plate$m\";"
    echo "setAttr -type \"string\" \"plate$m.vl2ScriptName\" \"\\\\shaders\\\\hull.st\";"
    echo "sets -renderable true -noSurfaceShader true -empty -n \"plate${m}SG\";"
    echo "connectAttr -f \"plate$m.outColor\" \"plate${m}SG.surfaceShader\";"
    echo "\$made = \`polyCube -n \"piece$m\" -w 2.5 -h 1 -d 7 -sx 35 -sy 35 -sz 35\`;"
    echo "\$made = \`polyCube -n \"piece${m}_LOD1\" -w 2.5 -h 1 -d 7 -sx 25 -sy 25 -sz 25\`;"
    echo "\$made = \`polyCube -n \"piece${m}_LOD2\" -w 2.5 -h 1 -d 7 -sx 18 -sy 18 -sz 18\`;"
    for p in "piece$m" "piece${m}_LOD1" "piece${m}_LOD2"; do
      echo "parent -r \"$p\" \"Root\"; setAttr \"$p.t\" $x 0 $z;"
    done
    echo "sets -e -forceElement \"plate${m}SG\" \"piece$m\" \"piece${m}_LOD1\" \"piece${m}_LOD2\";"
    echo "\$made = \`polyCube -n \"CM_piece$m\" -w 2.7 -h 1.2 -d 7.2\`;"
    echo "parent -r \"CM_piece$m\" \"Root\"; setAttr \"CM_piece$m.t\" $x 0 $z;"
    echo "select -r \"Root\"; joint -n \"DamagePiece$m\" -p $x 0.6 $z; select -cl;"
  done
  echo '$made = `polyCylinder -n "enginePod" -r 0.6 -h 1.5 -sx 16 -sy 1 -sc 0 -ax 0 0 1`;'
  echo 'parent -r "enginePod" "EngineNozzle";'
  echo 'sets -e -forceElement "plate0SG" "enginePod";'
} > "$mel"

export MAYA_PLUG_IN_PATH="$B/plug-ins"
export MAYA_SCRIPT_PATH="$src/game_scripts"
export VL2_Root="$out/gamedata"
"$B/bin/vl2batch" -file "$mel" -command "file -rename \"$out/ship.ma\"; file -s -type \"mayaAscii\";" >/dev/null
echo "wrote $out/ship.ma"
