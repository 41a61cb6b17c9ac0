#!/usr/bin/env bash
# Builds the tool set, then the example game data tree with vl2build (every
# kind of scene, in parallel, with its report), then the single exports and
# inspections of the tour in docs/tools.md.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

cmake --preset release >/dev/null
cmake --build --preset release

B=build/release

# The whole example tree (run it again and nothing is exported).
"$B/bin/vl2build" examples/data_tree
echo

OUT=$B/example
mkdir -p "$OUT"
export MAYA_PLUG_IN_PATH="$PWD/$B/plug-ins"
export MAYA_SCRIPT_PATH="$PWD/game_scripts"
# The game data folder: shader scripts and the hull's layered image.
export VL2_Root="$PWD/examples/gamedata"

"$B/bin/vl2batch" -file examples/small_ship.mel \
    -export vlm -options "exportType=1;textureFormat=3" -o "$OUT/small_ship.vlm"
echo
echo "== vl2inspect $OUT/small_ship.vlm"
"$B/bin/vl2inspect" "$OUT/small_ship.vlm"
"$B/bin/vl2inspect" --check "$OUT/small_ship.vlm"
echo "== goblin groups and bounds records of small_ship.vlm"
"$B/bin/vl2inspect" "$OUT/small_ship.vlm" | grep -E -A6 'GOBG|DESC|SSUB' | grep -E 'GOBG|BSRM|name:|value:|n[xyz]:|cellCount|entries|emptyCells'

# The other two example scenes: a particle effect (Simple format) and a
# radar wireframe (Wireframe format).
"$B/bin/vl2batch" -file examples/spark_particle.mel \
    -export vlm -options "exportType=2" -o "$OUT/spark_particle.vlm" >/dev/null
"$B/bin/vl2batch" -file examples/radar_wireframe.mel \
    -export vlm -options "exportType=5" -o "$OUT/radar_wireframe.vlm" >/dev/null
"$B/bin/vl2inspect" --check "$OUT/spark_particle.vlm"
"$B/bin/vl2inspect" --check "$OUT/radar_wireframe.vlm"

# A normal-mapped ship: tangents and binormals per vertex, texture wrap repaired.
"$B/bin/vl2batch" -file examples/normal_mapped_ship.mel \
    -export vlm -options "exportType=1;textureFormat=3;normalMapping=3" -o "$OUT/normal_mapped_ship.vlm" >/dev/null
"$B/bin/vl2inspect" --check "$OUT/normal_mapped_ship.vlm"

# A progressive hull: level 0 with every edge collapse in one VARY chunk;
# --check replays the collapses down to the coarsest mesh.
"$B/bin/vl2batch" -file examples/progressive_hull.mel \
    -export vlm -options "exportType=0;geometryType=1" -o "$OUT/progressive_hull.vlm" >/dev/null
"$B/bin/vl2inspect" --check "$OUT/progressive_hull.vlm"

# Flight manoeuvres as a Lua script, and the scene commands with a
# placeholder sized to the ship exported above.
"$B/bin/vl2batch" -file examples/flight_maneuvers.mel -export FlightManeuvers -o "$OUT/moves.lua" >/dev/null
mkdir -p "$OUT/game/data/Ship/small_ship"
cp "$OUT/small_ship.vlm" "$OUT/game/data/Ship/small_ship/"
VL2_ROOT="$PWD/$OUT/game" "$B/bin/vl2batch" -file examples/scene_tools.mel

# The animation writer: a walk cycle with markers, a fly-by cinematic.
"$B/bin/vl2batch" -file examples/walk_cycle.mel -export mad -o "$OUT/walk_cycle.mad" >/dev/null
"$B/bin/vl2batch" -file examples/flyby_cinematic.mel -export nis -o "$OUT/flyby_cinematic.nis" >/dev/null
"$B/bin/vl2inspect" --check "$OUT/walk_cycle.mad"
"$B/bin/vl2inspect" --check "$OUT/flyby_cinematic.nis"

# A level: players, squadrons, resources, a camera, sound and level settings,
# written as the level script the game runs.
"$B/bin/vl2batch" -file examples/small_level.mel -export level -o "$OUT/small_level.level" >/dev/null
echo
echo "== $OUT/small_level.level"
cat "$OUT/small_level.level"

# A formation: five ships in a wedge, one formationSlot line each.
"$B/bin/vl2batch" -file examples/formation.mel -export lua -o "$OUT/wedge.lua" >/dev/null
echo
echo "== $OUT/wedge.lua"
cat "$OUT/wedge.lua"

# Tile tools: a tile's goblins exported into layered images and imported
# onto a fresh tile; the hidden layer as vl2inspect shows it.
VL2_TILE_OUT="$PWD/$OUT/tile" "$B/bin/vl2batch" -file examples/tile_scene.mel -file examples/tile_goblins.mel \
    | grep -E '^(goblin|tile image)'
"$B/bin/vl2inspect" "$OUT/tile/tile_goblins.psd" | grep -E 'GoblinGeometry|hidden data'

echo
echo "== the example tree's build report: examples/data_tree/.vl2build/report/index.html"
