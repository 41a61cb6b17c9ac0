// move, rotate and scale.
#include "scene/commands/edit_commands.h"

namespace host::scene::cmds {

namespace {

Scene& S() { return scene(); }

// ------------------------------------------------------------------ move / rotate / scale
struct Vec {
    // Defaults to zero, so axes that are not given stay at 0.
    double x = 0, y = 0, z = 0;
};

// The three values of a move/rotate/scale, with -x/-y/-z picking which ones
// one or more values given apply to; the rest keep `keep`.
Vec readValues(const ParsedArgs& a, const std::string& cmd, std::vector<MelValue>& rest, bool& hasAxes, bool axis[3]) {
    // At most three leading numbers become values; the first non-number, or a fourth number,
    // starts rest, and everything after that goes to rest even if numeric. "move 1 2 3 pCube1"
    // gives values 1 2 3 and rest pCube1.
    std::vector<double> nums;
    for (const MelValue& v : a.objects()) {
        if (rest.empty() && nums.size() < 3 && v.isNumber()) nums.push_back(v.asFloat());
        else rest.push_back(v);
    }
    axis[0] = a.isSet("x");
    axis[1] = a.isSet("y");
    axis[2] = a.isSet("z");
    hasAxes = axis[0] || axis[1] || axis[2];
    Vec out;
    double* slot[3] = {&out.x, &out.y, &out.z};
    // Without axis flags exactly three values are needed, and all three axes count as given.
    if (!hasAxes) {
        if (nums.size() != 3) fail(cmd + ": Give three values (x y z), or one value with -x, -y or -z.");
        for (int i = 0; i < 3; ++i) *slot[i] = nums[static_cast<std::size_t>(i)];
        axis[0] = axis[1] = axis[2] = true;
        return out;
    }
    // One value per axis flag, or all three: with -x -z and "5 7", x is 5, z is 7, y stays 0 and
    // is not marked. Three values fill every slot, but only the flagged axes are marked.
    std::size_t want = static_cast<std::size_t>(axis[0]) + axis[1] + axis[2];
    if (nums.size() != want && nums.size() != 3)
        fail(cmd + ": Give one value per axis flag (" + std::to_string(want) + "), or three values.");
    std::size_t k = 0;
    for (int i = 0; i < 3; ++i) {
        if (nums.size() == 3) *slot[i] = nums[static_cast<std::size_t>(i)];
        else if (axis[i]) *slot[i] = nums[k++];
    }
    return out;
}

// Appends the flag word and its three numbers to an xform argument list.
void words3(const char* f, double x, double y, double z, std::vector<MelValue>& w) {
    w.insert(w.end(), {MelValue(std::string(f)), MelValue(x), MelValue(y), MelValue(z)});
}

// Direction of a vector given in the object's (or parent's) axes, in world axes.
Vec toWorldDir(const Matrix4& m, const Vec& v) {
    // Mapping the point and the origin and subtracting removes the matrix's translation, leaving
    // its rotation and scale: a matrix that only moves by (5,0,0) maps (1,0,0) to (6,0,0) and the
    // origin to (5,0,0), giving (1,0,0).
    double in[3] = {v.x, v.y, v.z}, o[3] = {0, 0, 0}, zero[3] = {0, 0, 0}, base[3];
    transformPoint(m, in, o);
    transformPoint(m, zero, base);
    return Vec{o[0] - base[0], o[1] - base[1], o[2] - base[2]};
}

}  // namespace

// Each target is moved through xform calls in world space, except absolute moves in object or
// local space, which write translate directly.
MelValue moveCmd(CommandContext& ctx) {
    static const ArgParser p = ArgParser()
                                   .flag("a", "absolute").flag("r", "relative")
                                   .flag("ws", "worldSpace").flag("os", "objectSpace").flag("ls", "localSpace")
                                   .flag("wd", "worldSpaceDistance")
                                   .flag("rpr", "rotatePivotRelative").flag("spr", "scalePivotRelative")
                                   .flag("x", "moveX").flag("y", "moveY").flag("z", "moveZ")
                                   .flag("pcp", "preserveChildPosition").flag("puv", "preserveUV");
    ParsedArgs a = p.parse(ctx);
    if (a.isSet("a") && a.isSet("r")) fail("move: -absolute and -relative cannot be used together.");
    std::vector<MelValue> rest;
    bool hasAxes, axis[3];
    Vec v = readValues(a, "move", rest, hasAxes, axis);
    bool rel = a.isSet("r");
    // 0 world, 1 object, 2 local; -os wins when both are given.
    int space = a.isSet("os") ? 1 : a.isSet("ls") ? 2 : 0;  // world by default
    UnitType L = UnitType::kDistance;

    // Words: objects, or pivots ("obj.rotatePivot", "obj.scalePivot").
    std::vector<std::pair<Node*, int>> targets;  // 0 object, 1 rotate pivot, 2 scale pivot
    std::vector<std::string> words;
    // Rest items can be string arrays; they are flattened into single words.
    for (const MelValue& w : rest) {
        if (w.isArray())
            for (const std::string& s : w.asStringArray()) words.push_back(s);
        else
            words.push_back(w.asString());
    }
    if (words.empty())
        for (Node* n : selectedNodes()) targets.push_back({n, 0});
    for (const std::string& w : words) {
        std::size_t dot = w.find('.');
        if (dot == std::string::npos) {
            for (Node* n : nodesMatching(w)) targets.push_back({n, 0});
            continue;
        }
        std::string attr = w.substr(dot + 1);
        // Only rotate and scale pivots, by long or short name, can be moved; any other attribute
        // fails.
        int kind = attr == "rotatePivot" || attr == "rp" ? 1 : attr == "scalePivot" || attr == "sp" ? 2 : -1;
        if (kind < 0) fail("move: Only objects and their pivots can be moved by this host, not '" + w + "'.");
        targets.push_back({findNode(w.substr(0, dot)), kind});
    }
    if (targets.empty()) fail("move: No object was specified or selected.");

    for (auto [n0, kind] : targets) {
        Node* n = transformOf(n0);
        // The target is passed through transformOf and must then be a transform; the name passed
        // to xform is the long form.
        if (!isTransform(n)) fail("move: Object '" + nodeName(n0) + "' is not a transform.");
        MelValue name(nodeName(n, true));
        // Pivots are read in world space: a relative move adds to the current pivot, an absolute
        // one keeps unflagged axes; space flags do not apply to pivots.
        if (kind != 0) {
            // Pivots: world positions, as the host's manipulators set them.
            const char* f = kind == 1 ? "-rp" : "-sp";
            std::vector<double> cur = runXform(ctx, {MelValue("-q"), MelValue("-ws"), MelValue(f), name}).asFloatArray();
            double want[3] = {v.x, v.y, v.z};
            for (int i = 0; i < 3; ++i)
                if (rel) want[i] = cur[static_cast<std::size_t>(i)] + want[i];
                else if (!axis[i]) want[i] = cur[static_cast<std::size_t>(i)];
            std::vector<MelValue> w;
            words3(f, want[0], want[1], want[2], w);
            w.push_back(MelValue("-ws"));
            w.push_back(name);
            runXform(ctx, w);
            continue;
        }
        if (rel) {
            Vec d = v;
            // Object space uses the node's own axes and local space its parent's; in world space
            // the values are used unchanged as a relative world translate.
            if (space == 1) d = toWorldDir(worldMatrix(n), v);
            else if (space == 2) d = toWorldDir(parentWorldMatrix(n), v);
            std::vector<MelValue> w{MelValue("-r"), MelValue("-ws")};
            words3("-t", d.x, d.y, d.z, w);
            w.push_back(name);
            runXform(ctx, w);
            continue;
        }
        // Absolute: world position of the object (or of its pivot with -rpr/-spr).
        bool pivotRel = a.isSet("rpr") || a.isSet("spr");
        // Values are converted from UI distance units and written to translate; unflagged axes
        // keep their current translate values.
        if (space != 0 && !pivotRel) {
            std::vector<double> cur = getVector(n, "translate");
            double want[3] = {fromUiUnits(L, v.x), fromUiUnits(L, v.y), fromUiUnits(L, v.z)};
            for (int i = 0; i < 3; ++i)
                if (!axis[i]) want[i] = cur[static_cast<std::size_t>(i)];
            checkWritable(n->plug("translate"));
            setVector(n, "translate", {want[0], want[1], want[2]});
            continue;
        }
        const char* q = a.isSet("rpr") ? "-rp" : a.isSet("spr") ? "-sp" : "-t";
        // The current world position is queried, the target computed, and only the difference
        // applied: at (1,2,3), -a -x 4 gives target (4,2,3) and a move of (3,0,0).
        std::vector<double> cur = runXform(ctx, {MelValue("-q"), MelValue("-ws"), MelValue(q), name}).asFloatArray();
        double want[3] = {v.x, v.y, v.z};
        for (int i = 0; i < 3; ++i)
            if (!axis[i]) want[i] = cur[static_cast<std::size_t>(i)];
        std::vector<MelValue> w{MelValue("-r"), MelValue("-ws")};
        words3("-t", want[0] - cur[0], want[1] - cur[1], want[2] - cur[2], w);
        w.push_back(name);
        runXform(ctx, w);
    }
    // The scene is marked changed once, after all targets move.
    S().touch();
    return MelValue();
}

namespace {

// rotate and scale: values onto the transforms, absolute by default.
MelValue rotateScale(CommandContext& ctx, bool rotate) {
    // Names the command in messages; the parser below is static, so rotate and scale accept the
    // same flags.
    const std::string cmd = rotate ? "rotate" : "scale";
    static const ArgParser p = ArgParser()
                                   .flag("a", "absolute").flag("r", "relative")
                                   .flag("ws", "worldSpace").flag("os", "objectSpace")
                                   .flag("x", "x").flag("y", "y").flag("z", "z")
                                   .flag("eu", "euler").flag("fo", "forceOrderXYZ")
                                   .flag("pcp", "preserveChildPosition").flag("puv", "preserveUV")
                                   .flag("p", "pivot", {ArgType::Float, ArgType::Float, ArgType::Float})
                                   .flag("ocp", "objectCenterPivot");
    ParsedArgs a = p.parse(ctx);
    if (a.isSet("a") && a.isSet("r")) fail(cmd + ": -absolute and -relative cannot be used together.");
    // Pivot and object-centre flags are refused before any values are read.
    if (a.isSet("p") || a.isSet("ocp"))
        fail(cmd + ": Rotating or scaling about another point is not supported here; set the pivot first (xform -piv).");
    std::vector<MelValue> rest;
    bool hasAxes, axis[3];
    Vec v = readValues(a, cmd, rest, hasAxes, axis);
    bool rel = a.isSet("r");
    // -ws is honoured only for rotate; scale is always given without it.
    bool ws = rotate && a.isSet("ws");
    std::vector<Node*> nodes;
    std::vector<std::string> words;
    for (const MelValue& w : rest) {
        if (w.isArray())
            for (const std::string& s : w.asStringArray()) words.push_back(s);
        else
            words.push_back(w.asString());
    }
    if (words.empty()) nodes = selectedNodes();
    for (const std::string& w : words) {
        // Dotted words are refused, since only whole objects are handled.
        if (w.find('.') != std::string::npos)
            fail(cmd + ": Only objects can be " + (rotate ? "rotated" : "scaled") + " by this host, not '" + w + "'.");
        for (Node* n : nodesMatching(w)) nodes.push_back(n);
    }
    if (nodes.empty()) fail(cmd + ": No object was specified or selected.");
    const char* f = rotate ? "-ro" : "-s";
    for (Node* n0 : nodes) {
        Node* n = transformOf(n0);
        if (!isTransform(n)) fail(cmd + ": Object '" + nodeName(n0) + "' is not a transform.");
        MelValue name(nodeName(n, true));
        double want[3] = {v.x, v.y, v.z};
        // Unflagged axes get the identity for the operation: "scale -r -y 2" gives factors
        // (1,2,1).
        if (rel) {
            // Relative along only some axes: the others stay (0 turn, factor 1).
            for (int i = 0; i < 3; ++i)
                if (!axis[i]) want[i] = rotate ? 0.0 : 1.0;
        } else if (hasAxes) {
            std::vector<MelValue> q{MelValue("-q"), MelValue(f), name};
            // -ws goes right after -q in the query words.
            if (ws) q.insert(q.begin() + 1, MelValue("-ws"));
            std::vector<double> cur = runXform(ctx, q).asFloatArray();
            for (int i = 0; i < 3; ++i)
                if (!axis[i]) want[i] = cur[static_cast<std::size_t>(i)];
        }
        std::vector<MelValue> w;
        // The final call uses -ro for rotate and -s for scale, relative only with -r.
        if (rel) w.push_back(MelValue("-r"));
        if (ws) w.push_back(MelValue("-ws"));
        words3(f, want[0], want[1], want[2], w);
        w.push_back(name);
        runXform(ctx, w);
    }
    S().touch();
    return MelValue();
}

}  // namespace

// rotate and scale share one implementation, chosen by the flag.
MelValue rotateCmd(CommandContext& ctx) { return rotateScale(ctx, true); }
MelValue scaleCmd(CommandContext& ctx) { return rotateScale(ctx, false); }

}  // namespace host::scene::cmds
