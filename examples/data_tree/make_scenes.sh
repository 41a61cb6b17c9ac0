#!/usr/bin/env bash
# Re-makes the tree's scenes from the example MEL scripts, saved as Maya ASCII
# the way artists save them (file -s). Texture paths are written relative to
# this folder (../gamedata/...), where vl2build runs the exports.
# Usage: examples/data_tree/make_scenes.sh [build/release]
set -euo pipefail
cd "$(dirname "$0")"
B="$(cd ../.. && pwd)/${1:-build/release}"
export MAYA_PLUG_IN_PATH="$B/plug-ins"
export MAYA_SCRIPT_PATH="$(cd ../.. && pwd)/game_scripts"
export VL2_Root=../gamedata

save() {  # save SCRIPT OUT.ma
    mkdir -p "$(dirname "$2")"
    "$B/bin/vl2batch" -file "../$1" -command "file -rename \"$2\"; file -s -type \"mayaAscii\";" >/dev/null
    echo "wrote $2"
}

save small_ship.mel ships/small_ship.ma
save normal_mapped_ship.mel ships/normal_mapped_ship.ma
save progressive_hull.mel ships/progressive_hull.ma
save textured_hull.mel ships/textured_hull.ma
save spark_particle.mel effects/spark_particle.ma
save radar_wireframe.mel effects/radar_wireframe.ma
save cloud_model.mel effects/cloud_model.ma
save star_background.mel backgrounds/star_background.ma
save small_level.mel levels/small_level.ma
save formation.mel levels/wedge_formation.ma
save walk_cycle.mel animations/walk_cycle.ma
save flyby_cinematic.mel animations/flyby_cinematic.ma
save flight_maneuvers.mel animations/flight_maneuvers.ma
save tile_scene.mel tiles/tile_scene.ma
