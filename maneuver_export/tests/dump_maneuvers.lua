-- Runs an exported manoeuvre script as the game would and prints what it
-- defined, one line per entry and per point. The script only builds a table:
-- any global it reads that is not defined is reported as an error.
setmetatable(_ENV, {__index = function(_, k) error("the script reads an unknown global: " .. tostring(k), 2) end})
dofile(arg[1])

local function n(x)
    if math.abs(x) < 5e-5 then return "0" end
    return string.format("%.4f", x)
end

local m = flightManeuvers
local count = 0
while m[count] ~= nil do count = count + 1 end
print("count " .. count)
for i = 0, count - 1 do
    local e = m[i]
    print(string.format("entry %d %s %d", i, e.name, #e.points))
    for j, p in ipairs(e.points) do
        print(string.format(
            "  %d forward %s %s %s up %s %s %s fb %s lr %s ud %s rx %s ry %s rz %s delay %s ignore %d accel %s rotaccel %s",
            j, n(p.forward[1]), n(p.forward[2]), n(p.forward[3]), n(p.up[1]), n(p.up[2]), n(p.up[3]),
            n(p.wishForwardBackwardSpeed), n(p.wishLeftRightSpeed), n(p.wishUpDownSpeed),
            n(p.wishRotationXSpeed), n(p.wishRotationYSpeed), n(p.wishRotationZSpeed),
            n(p.timeDelay), p.ignoreOrientation, n(p.accelerationMultiplier), n(p.rotationAccelerationMultiplier)))
    end
end
