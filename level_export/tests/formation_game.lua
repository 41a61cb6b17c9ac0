-- Runs a formation script the way the game does, with a stand-in of
-- formationSlot that prints each call: "formationSlot(slot|{x,y,z}|...)",
-- numbers with %.10g. Usage: lua5.4 formation_game.lua file.lua
local function show(v)
  if type(v) == "table" then
    local parts = {}
    for i = 1, #v do parts[#parts + 1] = show(v[i]) end
    return "{" .. table.concat(parts, ",") .. "}"
  elseif type(v) == "number" then
    if math.type(v) == "integer" then return string.format("%d", v) end
    return string.format("%.10g", v)
  end
  return tostring(v)
end

function formationSlot(...)
  local args = table.pack(...)
  local parts = {}
  for i = 1, args.n do parts[#parts + 1] = show(args[i]) end
  print("formationSlot(" .. table.concat(parts, "|") .. ")")
end

dofile(arg[1])
