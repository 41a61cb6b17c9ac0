#!/usr/bin/env bash
# Writes a game data tree of N scenes (default 500) for vl2build's benchmark:
# the example tree's scenes repeated under new names in the proportions of a
# game (mostly ships and effects, then animations, levels, backgrounds,
# tiles), each ship a little different, with a manifest at the root and the
# example game data beside it.
# Usage: bench/data_tree/make_tree.sh OUT_DIR [N]
set -euo pipefail
out="${1:?usage: make_tree.sh OUT_DIR [N]}"
n="${2:-500}"
src="$(cd "$(dirname "$0")/../../examples" && pwd)"
mkdir -p "$out/tree"
rm -rf "$out/gamedata"
cp -r "$src/gamedata" "$out/gamedata"
cp "$src/data_tree/vl2build.toml" "$out/tree/vl2build.toml"
# The manifest's overrides name the example's scenes; this tree has others.
sed -i '/^# Per-scene overrides/,$d' "$out/tree/vl2build.toml"

kinds=(ships/small_ship ships/textured_hull effects/spark_particle effects/radar_wireframe effects/cloud_model
       ships/small_ship animations/walk_cycle animations/flyby_cinematic levels/small_level tiles/tile_scene
       backgrounds/star_background effects/spark_particle)
for ((i = 0; i < n; i++)); do
  k="${kinds[i % ${#kinds[@]}]}"
  dir="$out/tree/$(dirname "$k")/set$((i / 100))"
  base="$(basename "$k")"
  case "$base" in
    walk_cycle) name="unit${i}_cycle" ;;
    flyby_cinematic) name="scene${i}_cinematic" ;;
    *) name="${base}_$i" ;;
  esac
  mkdir -p "$dir"
  # A different position per copy, so the outputs differ as real assets do.
  { cat "$src/data_tree/$k.ma"; echo "createNode transform -n \"benchMarker$i\";"; echo "setAttr \".t\" -type \"double3\" $i 0 0;"; } \
      > "$dir/$name.ma"
done
# The rules match one folder deep in the example; here scenes sit in sets.
sed -i 's#glob = "\([a-z]*\)/\*#glob = "\1/**/*#' "$out/tree/vl2build.toml"
echo "make_tree: $n scenes in $out/tree"
