-- Runs a level script the way the game does, against stand-ins of the game
-- functions that record every call instead of building anything, then prints
-- the record: one call per line, "name(arg|arg|...)", tables as {a,b,...},
-- integers as integers and other numbers with %.10g; then the globals the
-- script sets. Usage: lua5.4 level_game.lua file.level
local calls = {}

local function show(v)
  local t = type(v)
  if t == "table" then
    local parts = {}
    for i = 1, #v do parts[#parts + 1] = show(v[i]) end
    return "{" .. table.concat(parts, ",") .. "}"
  elseif t == "number" then
    if math.type(v) == "integer" then return string.format("%d", v) end
    return string.format("%.10g", v)
  end
  return tostring(v)
end

local function recorder(name)
  return function(...)
    local args = table.pack(...)
    local parts = {}
    for i = 1, args.n do parts[#parts + 1] = show(args[i]) end
    calls[#calls + 1] = name .. "(" .. table.concat(parts, "|") .. ")"
  end
end

local gameFunctions = {
  "addSquadron", "addPoint", "addSphere", "addAxisAlignBox", "addCamera", "addWellPatch",
  "addAsteroid", "addSalvage", "addDustCloud", "addPebble", "setSfxPath", "addSoundEmitter",
  "addAmbientSound", "addNebulaNexus", "setWorldBoundsInner", "setWorldBoundsOuter",
  "addReactiveFleetSlot", "addReactiveFleetResourceSlot", "createSOBGroup", "addToSOBGroup",
  "fogSetActive", "fogSetStart", "fogSetEnd", "fogSetColour", "fogSetType", "fogSetDensity",
  "setGlareIntensity", "setLevelShadowColour", "loadBackground", "setSensorsManagerCameraDistances",
  "setDefaultMusic", "setDustCloudAmbient", "setNebulaAmbient", "setFXWind",
  "addPath", "addNebulaBranch", "addNebula", "addCloud",
}
for _, name in ipairs(gameFunctions) do _G[name] = recorder(name) end

dofile(arg[1])
print("== DetermChunk")
DetermChunk()
for _, c in ipairs(calls) do print(c) end
calls = {}
print("== NonDetermChunk")
NonDetermChunk()
for _, c in ipairs(calls) do print(c) end
print("== globals")
print("maxPlayers=" .. show(maxPlayers))
if levelDesc ~= nil then print("levelDesc=" .. show(levelDesc)) end
local slots = {}
for k in pairs(player) do slots[#slots + 1] = k end
table.sort(slots)
for _, k in ipairs(slots) do
  local p = player[k]
  print(string.format("player[%d]={id=%s,name=%s,resources=%s,raceID=%s,startPos=%s}", k, show(p.id),
    show(p.name), show(p.resources), show(p.raceID), show(p.startPos)))
end
