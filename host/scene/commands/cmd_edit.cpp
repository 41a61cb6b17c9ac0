// Editing commands of batch scripts: objectType, listAttr, hide/showHidden,
// move/rotate/scale, makeIdentity, keyTangent, setInfinity.
#include "scene/commands/cmd_common.h"

#include "api/math/units.h"
#include "scene/anim/anim_curve.h"
#include "scene/core/eval.h"
#include "scene/mesh/mesh_data.h"
#include "scene/nurbs/nurbs_data.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>

namespace host::scene::cmds {

namespace {

Scene& S() { return scene(); }
constexpr double kPi = 3.14159265358979323846;

// Nodes named by the words, or the selection; fails when there are none.
std::vector<Node*> targetNodes(const ParsedArgs& a, const std::string& cmd) {
    std::vector<std::string> words = objectWords(a);
    std::vector<Node*> out;
    if (words.empty()) out = selectedNodes();
    for (const std::string& w : words)
        for (Node* n : nodesMatching(w)) out.push_back(n);
    if (out.empty()) fail(cmd + ": No object was specified or selected.");
    return out;
}

// ------------------------------------------------------------------ objectType
MelValue objectTypeCmd(CommandContext& ctx) {
    static const ArgParser p =
        ArgParser().flag("i", "isType", {ArgType::String}).flag("isa", "isAType", {ArgType::String}).objects(1, 1);
    ParsedArgs a = p.parse(ctx);
    std::string w = objectWords(a).at(0);
    if (w.empty()) fail("objectType: No object name specified.");
    // A plug or component names its node.
    std::size_t dot = w.find('.');
    Node* n = findNode(dot == std::string::npos || dot == 0 ? w : w.substr(0, dot));
    if (a.isSet("i")) return MelValue(n->typeName() == a.flagString("i"));
    if (a.isSet("isa")) {
        std::string t = a.flagString("isa");
        if (!S().findType(t)) fail("objectType: Unknown object type: " + t);
        return MelValue(n->type->isA(t) || n->typeName() == t);
    }
    return MelValue(n->typeName());
}

// ------------------------------------------------------------------ listAttr
MelValue listAttrCmd(CommandContext& ctx) {
    static const ArgParser p = ArgParser()
                                   .flag("ud", "userDefined")
                                   .flag("k", "keyable")
                                   .flag("s", "scalar")
                                   .flag("m", "multi")
                                   .flag("r", "read")
                                   .flag("w", "write")
                                   .flag("st", "string", {ArgType::String}, true)
                                   .flag("cb", "channelBox")
                                   .flag("l", "locked")
                                   .flag("u", "unlocked")
                                   .flag("v", "visible")
                                   .flag("c", "connectable")
                                   .flag("sn", "shortNames")
                                   .flag("lf", "leaf");
    ParsedArgs a = p.parse(ctx);
    std::vector<std::string> words = objectWords(a);
    std::vector<Plug> roots;  // null path: every attribute of the node
    if (words.empty())
        for (Node* n : selectedNodes()) roots.push_back(Plug{n, {}});
    for (const std::string& w : words) {
        if (w.find('.') != std::string::npos) {
            for (const Plug& pl : plugsFor(w)) roots.push_back(pl);
        } else {
            for (Node* n : nodesMatching(w)) roots.push_back(Plug{n, {}});
        }
    }
    if (roots.empty()) fail("listAttr: No object was specified or selected.");
    std::vector<std::string> patterns = flagStrings(a, "st");
    bool shortNames = a.isSet("sn");

    std::vector<std::string> out;
    // Wanted: every filter given holds.
    auto wanted = [&](const Plug& pl, Attribute* at) {
        if (a.isSet("ud") && !at->top()->dynamic) return false;
        if (a.isSet("s") && (at->isCompound() || at->array || at->inArray() ||
                             (at->kind != AttrKind::Numeric && at->kind != AttrKind::Unit && at->kind != AttrKind::Enum)))
            return false;
        if (a.isSet("m") && !at->array) return false;
        if (a.isSet("r") && !at->readable) return false;
        if (a.isSet("w") && !at->writable) return false;
        if (a.isSet("v") && at->hidden) return false;
        if (a.isSet("c") && !at->connectable) return false;
        if (a.isSet("lf") && at->isCompound()) return false;
        bool simple = !at->inArray() && !pl.isNull();
        if (a.isSet("k") && !(simple ? plugKeyable(pl) : at->keyable)) return false;
        if (a.isSet("cb") && !(simple ? plugChannelBox(pl) && !plugKeyable(pl) : at->channelBox)) return false;
        if ((a.isSet("l") || a.isSet("u")) && simple) {
            bool locked = S().isLocked(pl);
            if (a.isSet("l") && !locked) return false;
            if (a.isSet("u") && locked) return false;
        } else if (a.isSet("l")) {
            return false;
        }
        if (!patterns.empty()) {
            bool hit = false;
            for (const std::string& pat : patterns)
                hit = hit || wildcardMatch(pat, at->name) || wildcardMatch(pat, at->shortName);
            if (!hit) return false;
        }
        return true;
    };
    // Children of compounds follow their parent; those inside arrays are
    // named with the path below the array, as the host lists them.
    std::function<void(Attribute*, const Plug&, const std::string&)> walk = [&](Attribute* at, const Plug& pl,
                                                                                  const std::string& prefix) {
        std::string name = prefix + (shortNames ? at->shortName : at->name);
        if (wanted(pl, at)) out.push_back(name);
        bool below = at->array || at->inArray();
        for (auto& c : at->children) {
            Plug cp = pl.isNull() || at->array ? Plug{} : pl.child(c.get());
            walk(c.get(), cp, below ? name + "." : std::string());
        }
    };
    for (const Plug& root : roots) {
        Node* n = root.node;
        if (root.path.empty()) {
            for (std::size_t i = 0; i < n->attributeCount(); ++i) {
                Attribute* at = n->attributeAt(i);
                if (at && !at->parent) walk(at, at->inArray() ? Plug{} : n->plug(at), "");
            }
        } else {
            walk(root.attr(), root, "");
        }
    }
    return MelValue(out);
}

// ------------------------------------------------------------------ hide / showHidden
void setVisible(Node* n, bool on) {
    Plug v = n->plug("visibility");
    if (v.isNull()) return;  // not a DAG node: nothing to show or hide
    if (S().getDouble(v) == (on ? 1.0 : 0.0)) return;
    checkWritable(v);
    setNumber(v, on ? 1.0 : 0.0);
}

std::vector<Node*> userDagNodes(bool transformsOnly) {
    std::vector<Node*> out;
    for (Node* n : S().dagDepthFirst())
        if (!n->isDefault && (!transformsOnly || isTransform(n))) out.push_back(n);
    return out;
}

// The objects named, or with -all every user DAG node (hiding needs only the roots).
std::vector<Node*> allOrTargets(const ParsedArgs& a, const char* cmd, bool rootsOnly) {
    if (!a.isSet("all")) return targetNodes(a, cmd);
    if (!objectWords(a).empty()) fail(std::string(cmd) + ": -all takes no objects.");
    std::vector<Node*> out;
    for (Node* n : userDagNodes(false))
        if (!rootsOnly || !n->parent) out.push_back(n);
    return out;
}

MelValue hideCmd(CommandContext& ctx) {
    static const ArgParser p = ArgParser().flag("all", "allObjects").flag("rh", "returnHidden").flag("cs", "clearSelection");
    ParsedArgs a = p.parse(ctx);
    std::vector<Node*> nodes = allOrTargets(a, "hide", true);
    std::vector<std::string> names;
    for (Node* n : nodes) {
        setVisible(n, false);
        names.push_back(nodeName(n));
    }
    if (a.isSet("cs")) S().activeSelection().clear();
    S().touch();
    if (a.isSet("rh")) return MelValue(names);
    return MelValue();
}

MelValue showHiddenCmd(CommandContext& ctx) {
    static const ArgParser p = ArgParser().flag("all", "allObjects").flag("a", "above").flag("b", "below");
    ParsedArgs a = p.parse(ctx);
    std::vector<Node*> nodes = allOrTargets(a, "showHidden", false);
    std::set<Node*> done;
    for (Node* n : nodes) {
        if (!done.insert(n).second) continue;
        setVisible(n, true);
        if (a.isSet("a"))
            for (Node* up = n->parent; up; up = up->parent)
                if (done.insert(up).second) setVisible(up, true);
        if (a.isSet("b"))
            for (Node* d : S().dagDepthFirst(n))
                if (done.insert(d).second) setVisible(d, true);
    }
    S().touch();
    return MelValue();
}

// ------------------------------------------------------------------ move / rotate / scale
struct Vec {
    double x = 0, y = 0, z = 0;
};

// The three values of a move/rotate/scale, with -x/-y/-z picking which ones
// one or more values given apply to; the rest keep `keep`.
Vec readValues(const ParsedArgs& a, const std::string& cmd, std::vector<MelValue>& rest, bool& hasAxes, bool axis[3]) {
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
    if (!hasAxes) {
        if (nums.size() != 3) fail(cmd + ": Give three values (x y z), or one value with -x, -y or -z.");
        for (int i = 0; i < 3; ++i) *slot[i] = nums[static_cast<std::size_t>(i)];
        axis[0] = axis[1] = axis[2] = true;
        return out;
    }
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

void words3(const char* f, double x, double y, double z, std::vector<MelValue>& w) {
    w.insert(w.end(), {MelValue(std::string(f)), MelValue(x), MelValue(y), MelValue(z)});
}

// Direction of a vector given in the object's (or parent's) axes, in world axes.
Vec toWorldDir(const Matrix4& m, const Vec& v) {
    double in[3] = {v.x, v.y, v.z}, o[3] = {0, 0, 0}, zero[3] = {0, 0, 0}, base[3];
    transformPoint(m, in, o);
    transformPoint(m, zero, base);
    return Vec{o[0] - base[0], o[1] - base[1], o[2] - base[2]};
}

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
    int space = a.isSet("os") ? 1 : a.isSet("ls") ? 2 : 0;  // world by default
    UnitType L = UnitType::kDistance;

    // Words: objects, or pivots ("obj.rotatePivot", "obj.scalePivot").
    std::vector<std::pair<Node*, int>> targets;  // 0 object, 1 rotate pivot, 2 scale pivot
    std::vector<std::string> words;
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
        int kind = attr == "rotatePivot" || attr == "rp" ? 1 : attr == "scalePivot" || attr == "sp" ? 2 : -1;
        if (kind < 0) fail("move: Only objects and their pivots can be moved by this host, not '" + w + "'.");
        targets.push_back({findNode(w.substr(0, dot)), kind});
    }
    if (targets.empty()) fail("move: No object was specified or selected.");

    for (auto [n0, kind] : targets) {
        Node* n = transformOf(n0);
        if (!isTransform(n)) fail("move: Object '" + nodeName(n0) + "' is not a transform.");
        MelValue name(nodeName(n, true));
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
        std::vector<double> cur = runXform(ctx, {MelValue("-q"), MelValue("-ws"), MelValue(q), name}).asFloatArray();
        double want[3] = {v.x, v.y, v.z};
        for (int i = 0; i < 3; ++i)
            if (!axis[i]) want[i] = cur[static_cast<std::size_t>(i)];
        std::vector<MelValue> w{MelValue("-r"), MelValue("-ws")};
        words3("-t", want[0] - cur[0], want[1] - cur[1], want[2] - cur[2], w);
        w.push_back(name);
        runXform(ctx, w);
    }
    S().touch();
    return MelValue();
}

// rotate and scale: values onto the transforms, absolute by default.
MelValue rotateScale(CommandContext& ctx, bool rotate) {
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
    if (a.isSet("p") || a.isSet("ocp"))
        fail(cmd + ": Rotating or scaling about another point is not supported here; set the pivot first (xform -piv).");
    std::vector<MelValue> rest;
    bool hasAxes, axis[3];
    Vec v = readValues(a, cmd, rest, hasAxes, axis);
    bool rel = a.isSet("r");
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
        if (rel) {
            // Relative along only some axes: the others stay (0 turn, factor 1).
            for (int i = 0; i < 3; ++i)
                if (!axis[i]) want[i] = rotate ? 0.0 : 1.0;
        } else if (hasAxes) {
            std::vector<MelValue> q{MelValue("-q"), MelValue(f), name};
            if (ws) q.insert(q.begin() + 1, MelValue("-ws"));
            std::vector<double> cur = runXform(ctx, q).asFloatArray();
            for (int i = 0; i < 3; ++i)
                if (!axis[i]) want[i] = cur[static_cast<std::size_t>(i)];
        }
        std::vector<MelValue> w;
        if (rel) w.push_back(MelValue("-r"));
        if (ws) w.push_back(MelValue("-ws"));
        words3(f, want[0], want[1], want[2], w);
        w.push_back(name);
        runXform(ctx, w);
    }
    S().touch();
    return MelValue();
}

MelValue rotateCmd(CommandContext& ctx) { return rotateScale(ctx, true); }
MelValue scaleCmd(CommandContext& ctx) { return rotateScale(ctx, false); }

// ------------------------------------------------------------------ makeIdentity
void pointTimes(const Matrix4& m, double p[3]) {
    double o[3];
    transformPoint(m, p, o);
    p[0] = o[0];
    p[1] = o[1];
    p[2] = o[2];
}

// Fails, before anything changes, when a shape's points cannot take a freeze.
void checkBakeable(Node* shape) {
    if (isMeshShape(shape)) return;
    if (nurbs::isCurveShape(shape)) {
        if (!S().sourceOf(shape->plug("create")).isNull())
            fail("makeIdentity: The curve '" + nodeName(shape) +
                 "' gets its points from construction history and cannot be frozen by this host.");
        if (!nurbs::shapeCurve(shape)) fail("makeIdentity: The curve '" + nodeName(shape) + "' has no geometry.");
        return;
    }
    fail("makeIdentity: The shape '" + nodeName(shape) + "' (" + shape->typeName() +
         ") cannot be frozen by this host; only meshes and curves can.");
}

void checkTransformWritable(Node* n) {
    for (const char* at : {"translate", "rotate", "scale", "shear"}) {
        Plug pl = n->plug(at);
        if (pl.isNull()) continue;
        checkWritable(pl);
        for (unsigned i = 0; i < pl.attr()->children.size(); ++i) checkWritable(pl.child(i));
    }
}

// Moves a shape's geometry by m (object space of its transform).
void bakeShape(Node* shape, const Matrix4& m) {
    if (isMeshShape(shape)) {
        MeshDataPtr g = editableShapeGeometry(shape);
        if (!g) return;
        std::vector<Mesh::Vec3f> pts = g->mesh.points();
        for (auto& q : pts) {
            double p[3] = {q.x, q.y, q.z};
            pointTimes(m, p);
            q = Mesh::Vec3f(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
        }
        g->mesh.setPoints(pts);
        geometryChanged(shape);
        return;
    }
    if (nurbs::isCurveShape(shape)) {
        NurbsCurveDataPtr c = nurbs::shapeCurve(shape);
        if (!c) return;
        auto copy = std::make_shared<NurbsCurveData>(*c);
        for (auto& cv : copy->curve.cvs) {
            double p[3] = {cv[0], cv[1], cv[2]};
            pointTimes(m, p);
            cv[0] = p[0];
            cv[1] = p[1];
            cv[2] = p[2];
        }
        if (copy->curve.dimension == 2) copy->curve.dimension = 3;
        std::string err;
        if (!nurbs::setShapeCurve(shape, copy, &err))
            fail("makeIdentity: Cannot change the curve '" + nodeName(shape) + "': " + err);
        return;
    }
    fail("makeIdentity: The shape '" + nodeName(shape) + "' (" + shape->typeName() +
         ") cannot be frozen by this host; only meshes and curves can.");
}

// The transform's local matrix (pivots, shear and all), as xform composes it.
Matrix4 localOf(Node* n, CommandContext& ctx) {
    std::vector<double> m = runXform(ctx, {MelValue("-q"), MelValue("-m"), MelValue(nodeName(n, true))}).asFloatArray();
    if (m.size() != 16) fail("makeIdentity: Cannot read the matrix of '" + nodeName(n) + "'.");
    Matrix4 out;
    for (int i = 0; i < 16; ++i) out.m[i / 4][i % 4] = m[static_cast<std::size_t>(i)];
    return out;
}

void freeze(Node* n, bool t, bool r, bool s, bool apply, CommandContext& ctx) {
    if (n->type->isA("joint")) fail("makeIdentity: Joints cannot be frozen by this host: '" + nodeName(n) + "'.");
    checkTransformWritable(n);
    if (apply)
        for (Node* c : n->children) {
            if (isShape(c) && !isIntermediate(c)) checkBakeable(c);
            else if (isTransform(c)) checkTransformWritable(c);
        }
    Matrix4 before = localOf(n, ctx);
    if (t) setVector(n, "translate", {0, 0, 0});
    if (r) setVector(n, "rotate", {0, 0, 0});
    if (s) {
        setVector(n, "scale", {1, 1, 1});
        setVector(n, "shear", {0, 0, 0});
    }
    bool all = t && r && s;
    if (all) {
        // With nothing left in the transform, pivots carry over to where they were.
        for (const char* pv : {"rotatePivot", "scalePivot"}) {
            std::vector<double> p = getVector(n, pv);
            if (p.size() == 3 && apply) {
                double q[3] = {p[0], p[1], p[2]};
                pointTimes(before, q);
                setVector(n, pv, {q[0], q[1], q[2]});
            }
        }
        setVector(n, "rotatePivotTranslate", {0, 0, 0});
        setVector(n, "scalePivotTranslate", {0, 0, 0});
    }
    if (!apply) return;
    Matrix4 after = localOf(n, ctx);
    // Geometry and children keep their world placement: old local = bake * new local.
    Matrix4 bake = before * after.inverse();
    if (bake.isIdentity(1e-12)) return;
    for (Node* c : std::vector<Node*>(n->children)) {
        if (isShape(c)) {
            if (!isIntermediate(c)) bakeShape(c, bake);
            continue;
        }
        if (!isTransform(c)) continue;
        Matrix4 moved = localOf(c, ctx) * bake;
        std::vector<double> m(&moved.m[0][0], &moved.m[0][0] + 16);
        std::vector<MelValue> w;
        w.reserve(18);
        w.emplace_back(std::string("-m"));
        for (double d : m) w.emplace_back(d);
        w.emplace_back(nodeName(c, true));
        runXform(ctx, w);
    }
}

MelValue makeIdentityCmd(CommandContext& ctx) {
    static const ArgParser p = ArgParser()
                                   .flag("a", "apply", {ArgType::Bool})
                                   .flag("t", "translate", {ArgType::Bool})
                                   .flag("r", "rotate", {ArgType::Bool})
                                   .flag("s", "scale", {ArgType::Bool})
                                   .flag("n", "normal", {ArgType::Int})
                                   .flag("pn", "preserveNormals", {ArgType::Bool})
                                   .flag("jo", "jointOrient");
    ParsedArgs a = p.parse(ctx);
    bool apply = a.isSet("a") && a.flagBool("a");
    bool any = a.isSet("t") || a.isSet("r") || a.isSet("s");
    bool t = any ? a.isSet("t") && a.flagBool("t") : true;
    bool r = any ? a.isSet("r") && a.flagBool("r") : true;
    bool s = any ? a.isSet("s") && a.flagBool("s") : true;
    std::vector<Node*> nodes = targetNodes(a, "makeIdentity");
    for (Node* n0 : nodes) {
        Node* n = transformOf(n0);
        if (!isTransform(n)) fail("makeIdentity: Object '" + nodeName(n0) + "' is not a transform.");
        freeze(n, t, r, s, apply, ctx);
    }
    S().touch();
    return MelValue();
}

// ------------------------------------------------------------------ keys: keyTangent, setInfinity
struct CurveRef {
    Node* curve;
    UnitType unit;  // of the values
};

UnitType curveUnit(Node* c) {
    if (c->type->isA("animCurveTL") || c->type->isA("animCurveUL")) return UnitType::kDistance;
    if (c->type->isA("animCurveTA") || c->type->isA("animCurveUA")) return UnitType::kAngle;
    return UnitType::kInvalid;
}

// Curves a key command works on: animation curves named directly, curves
// driving named plugs, or every curve on named (or selected) nodes (-at narrows).
std::vector<CurveRef> curvesFor(const ParsedArgs& a) {
    std::vector<std::string> words = objectWords(a);
    std::vector<std::string> attrs = flagStrings(a, "at");
    std::vector<Node*> nodes;
    std::vector<CurveRef> out;
    std::set<Node*> seen;
    auto add = [&](Node* c) {
        if (c && seen.insert(c).second) out.push_back({c, curveUnit(c)});
    };
    auto curveOf = [&](const Plug& pl) -> Node* {
        Plug src = S().sourceOf(pl);
        return !src.isNull() && src.node->hasFn(MFn::kAnimCurve) ? src.node : nullptr;
    };
    if (words.empty()) nodes = selectedNodes();
    for (const std::string& w : words) {
        if (w.find('.') != std::string::npos) {
            for (const Plug& pl : plugsFor(w)) {
                if (pl.isCompound()) {
                    for (unsigned i = 0; i < pl.attr()->children.size(); ++i) add(curveOf(pl.child(i)));
                } else {
                    add(curveOf(pl));
                }
            }
            continue;
        }
        for (Node* n : nodesMatching(w)) nodes.push_back(n);
    }
    for (Node* n : nodes) {
        if (n->hasFn(MFn::kAnimCurve)) {
            add(n);
            continue;
        }
        for (const auto& in : n->inputs) {
            if (!in.second.node || !in.second.node->hasFn(MFn::kAnimCurve)) continue;
            Plug dst{n, in.first};
            if (!attrs.empty()) {
                bool hit = false;
                for (const std::string& at : attrs) {
                    Attribute* x = n->attribute(at);
                    for (Attribute* d = dst.attr(); d && x && !hit; d = d->parent) hit = d == x;
                }
                if (!hit) continue;
            }
            add(in.second.node);
        }
    }
    return out;
}

// Keys a -t range ("10", "1:20", ":5") and -index range ("0", "1:3") select.
struct KeyFilter {
    double lo = -std::numeric_limits<double>::infinity(), hi = std::numeric_limits<double>::infinity();
    long ilo = 0, ihi = std::numeric_limits<long>::max();
    bool has(const AnimCurve& c, unsigned k) const {
        double t = c.key(k).time;
        return t >= lo - 1e-9 && t <= hi + 1e-9 && static_cast<long>(k) >= ilo && static_cast<long>(k) <= ihi;
    }
};

void parseRange(const MelValue& v, const char* what, bool frames, double& lo, double& hi) {
    std::string s = v.isNumber() ? std::to_string(v.asFloat()) : v.asString();
    std::size_t colon = s.find(':');
    auto num = [&](const std::string& t, double& out) {
        if (t.empty()) return;
        char* e = nullptr;
        double d = std::strtod(t.c_str(), &e);
        if (e == t.c_str() || *e || !std::isfinite(d)) fail(std::string("Invalid ") + what + " range: " + s);
        out = frames ? d / S().fps() : d;
    };
    if (colon == std::string::npos) {
        if (s.empty()) fail(std::string("Invalid ") + what + " range: " + s);
        num(s, lo);
        hi = lo;
    } else {
        num(s.substr(0, colon), lo);
        num(s.substr(colon + 1), hi);
    }
}

KeyFilter keyFilter(const ParsedArgs& a) {
    KeyFilter f;
    if (a.isSet("t")) parseRange(a.flagArg("t"), "time", true, f.lo, f.hi);
    if (a.isSet("index")) {
        double lo = 0, hi = static_cast<double>(std::numeric_limits<long>::max());
        parseRange(a.flagArg("index"), "index", false, lo, hi);
        if (lo < 0 || hi < lo) fail("Invalid index range: " + a.flagArg("index").asString());
        // Indices past any curve's key count select nothing; keep them in range of a long.
        const double cap = 2e9;
        f.ilo = static_cast<long>(std::min(lo, cap));
        f.ihi = hi >= cap ? std::numeric_limits<long>::max() : static_cast<long>(hi);
    }
    return f;
}

AnimCurve::TangentType tangentArg(const ParsedArgs& a, const char* flag) {
    AnimCurve::TangentType t;
    std::string name = a.flagString(flag);
    if (!tangentTypeFromName(name, t)) fail("keyTangent: Invalid tangent type: " + name);
    return t;
}

MelValue keyTangentCmd(CommandContext& ctx) {
    static const ArgParser p = ArgParser()
                                   .queryFlag("q", "query")
                                   .flag("e", "edit")
                                   .flag("itt", "inTangentType", {ArgType::String})
                                   .flag("ott", "outTangentType", {ArgType::String})
                                   .flag("ia", "inAngle", {ArgType::Float})
                                   .flag("oa", "outAngle", {ArgType::Float})
                                   .flag("l", "lock", {ArgType::Bool})
                                   .flag("wl", "weightLock", {ArgType::Bool})
                                   .flag("g", "global")
                                   .flag("t", "time", {ArgType::Any}, false, true)
                                   .flag("index", "index", {ArgType::Any}, false, true)
                                   .flag("at", "attribute", {ArgType::String}, true, true)
                                   .flag("an", "animation", {ArgType::String});
    ParsedArgs a = p.parse(ctx);
    if (a.isSet("g")) {
        // The default for keys set with the global tangent type.
        if (a.isQuery()) {
            if (a.isSet("ott") || a.isSet("itt"))
                return MelValue(std::vector<std::string>{tangentTypeName(AnimCurve::globalTangentType())});
            fail("keyTangent: Query -global with -inTangentType or -outTangentType.");
        }
        if (!a.isSet("itt") && !a.isSet("ott")) fail("keyTangent: -global needs -inTangentType or -outTangentType.");
        AnimCurve::TangentType t = tangentArg(a, a.isSet("ott") ? "ott" : "itt");
        if (t == AnimCurve::kTangentFixed || t == AnimCurve::kTangentGlobal)
            fail("keyTangent: \"" + tangentTypeName(t) + "\" cannot be the global tangent type.");
        AnimCurve::setGlobalTangentType(t);
        return MelValue();
    }
    std::vector<CurveRef> curves = curvesFor(a);
    KeyFilter f = keyFilter(a);
    if (a.isQuery()) {
        std::vector<std::string> names;
        std::vector<double> nums;
        bool strings = a.isSet("itt") || a.isSet("ott");
        for (const CurveRef& cr : curves) {
            AnimCurve c = readAnimCurve(*cr.curve);
            for (unsigned k = 0; k < c.numKeys(); ++k) {
                if (!f.has(c, k)) continue;
                const AnimCurve::Key& key = c.key(k);
                // Keys set with the global type report the type they use.
                auto typeOf = [](AnimCurve::TangentType t) {
                    return tangentTypeName(t == AnimCurve::kTangentGlobal ? AnimCurve::globalTangentType() : t);
                };
                if (a.isSet("itt")) names.push_back(typeOf(key.inType));
                if (a.isSet("ott")) names.push_back(typeOf(key.outType));
                // Angles with the value in UI units per second.
                double scale = toUiUnits(cr.unit, 1.0);
                if (a.isSet("ia")) nums.push_back(std::atan(c.inSlope(k) * scale) * 180.0 / kPi);
                if (a.isSet("oa")) nums.push_back(std::atan(c.outSlope(k) * scale) * 180.0 / kPi);
                if (a.isSet("l")) nums.push_back(key.tangentsLocked ? 1 : 0);
                if (a.isSet("wl")) nums.push_back(key.weightsLocked ? 1 : 0);
            }
        }
        if (strings) return MelValue(names);
        if (a.isSet("ia") || a.isSet("oa") || a.isSet("l") || a.isSet("wl")) {
            if (a.isSet("l") || a.isSet("wl")) {
                std::vector<int> ints;
                for (double d : nums) ints.push_back(static_cast<int>(d));
                return MelValue(ints);
            }
            return MelValue(nums);
        }
        fail("keyTangent: Nothing to query.");
    }
    bool any = a.isSet("itt") || a.isSet("ott") || a.isSet("ia") || a.isSet("oa") || a.isSet("l") || a.isSet("wl");
    if (!any) fail("keyTangent: Nothing to edit; give -inTangentType, -outTangentType, -inAngle, -outAngle or -lock.");
    AnimCurve::TangentType itt = AnimCurve::kTangentGlobal, ott = AnimCurve::kTangentGlobal;
    if (a.isSet("itt")) itt = tangentArg(a, "itt");
    if (a.isSet("ott")) ott = tangentArg(a, "ott");
    if (a.isSet("itt") && (itt == AnimCurve::kTangentStep || itt == AnimCurve::kTangentStepNext))
        fail("keyTangent: \"" + tangentTypeName(itt) + "\" is only valid as an out tangent.");
    if (curves.empty()) fail("keyTangent: No animation curves found on the objects given.");
    int changed = 0;
    for (const CurveRef& cr : curves) {
        AnimCurve c = readAnimCurve(*cr.curve);
        double scale = toUiUnits(cr.unit, 1.0);
        for (unsigned k = 0; k < c.numKeys(); ++k) {
            if (!f.has(c, k)) continue;
            if (a.isSet("l")) c.setTangentsLocked(k, a.flagBool("l"));
            if (a.isSet("wl")) c.setWeightsLocked(k, a.flagBool("wl"));
            if (a.isSet("itt")) c.setInTangentType(k, itt);
            if (a.isSet("ott")) c.setOutTangentType(k, ott);
            for (const char* fl : {"ia", "oa"}) {
                if (!a.isSet(fl)) continue;
                double ang = a.flagFloat(fl);
                if (!(ang > -90.0 && ang < 90.0)) fail("keyTangent: Angles must lie between -90 and 90 degrees.");
                double rad = ang * kPi / 180.0;
                // Direction in (seconds, internal value) from the angle in UI units.
                c.setTangent(k, std::cos(rad), std::sin(rad) / scale, fl[0] == 'i');
            }
            ++changed;
        }
        if (!writeAnimCurve(*cr.curve, c)) fail("keyTangent: Cannot write the keys of '" + cr.curve->name + "'.");
    }
    S().touch();
    return MelValue(changed);
}

MelValue setInfinityCmd(CommandContext& ctx) {
    static const ArgParser p = ArgParser()
                                   .queryFlag("q", "query")
                                   .flag("e", "edit")
                                   .flag("pri", "preInfinite", {ArgType::String})
                                   .flag("poi", "postInfinite", {ArgType::String})
                                   .flag("at", "attribute", {ArgType::String}, true, true)
                                   .flag("c", "controlPoints", {ArgType::Bool})
                                   .flag("s", "shape", {ArgType::Bool})
                                   .flag("hi", "hierarchy", {ArgType::String});
    ParsedArgs a = p.parse(ctx);
    std::vector<CurveRef> curves = curvesFor(a);
    if (a.isQuery()) {
        if (!a.isSet("pri") && !a.isSet("poi")) fail("setInfinity: Query -preInfinite or -postInfinite.");
        std::vector<std::string> out;
        for (const CurveRef& cr : curves) {
            AnimCurve c = readAnimCurve(*cr.curve);
            if (a.isSet("pri")) out.push_back(infinityTypeName(c.preInfinity()));
            if (a.isSet("poi")) out.push_back(infinityTypeName(c.postInfinity()));
        }
        return MelValue(out);
    }
    if (!a.isSet("pri") && !a.isSet("poi")) fail("setInfinity: Give -preInfinite or -postInfinite.");
    AnimCurve::InfinityType pre = AnimCurve::kConstant, post = AnimCurve::kConstant;
    for (const char* f : {"pri", "poi"}) {
        if (!a.isSet(f)) continue;
        std::string n = a.flagString(f);
        if (!infinityTypeFromName(n, f[1] == 'r' ? pre : post))
            fail("setInfinity: Invalid infinity type: " + n +
                 ". Use constant, linear, cycle, cycleRelative or oscillate.");
    }
    if (curves.empty()) fail("setInfinity: No animation curves found on the objects given.");
    for (const CurveRef& cr : curves) {
        AnimCurve c = readAnimCurve(*cr.curve);
        if (a.isSet("pri")) c.setPreInfinity(pre);
        if (a.isSet("poi")) c.setPostInfinity(post);
        if (!writeAnimCurve(*cr.curve, c)) fail("setInfinity: Cannot write '" + cr.curve->name + "'.");
    }
    S().touch();
    return MelValue();
}

}  // namespace

void registerEditCommands(host::mel::Interpreter& in) {
    in.registerCommand("objectType", objectTypeCmd);
    in.registerCommand("listAttr", listAttrCmd);
    in.registerCommand("hide", hideCmd);
    in.registerCommand("showHidden", showHiddenCmd);
    in.registerCommand("move", moveCmd);
    in.registerCommand("rotate", rotateCmd);
    in.registerCommand("scale", scaleCmd);
    in.registerCommand("makeIdentity", makeIdentityCmd);
    in.registerCommand("keyTangent", keyTangentCmd);
    in.registerCommand("setInfinity", setInfinityCmd);
}

}  // namespace host::scene::cmds
