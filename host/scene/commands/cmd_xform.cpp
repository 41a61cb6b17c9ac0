// Transforms and time: xform, currentUnit, currentTime, playbackOptions.
#include "scene/commands/cmd_common.h"
#include "scene/poly/poly_commands.h"

#include "api/math/units.h"
#include "api/math/xform.h"

#include <maya/MAngle.h>
#include <maya/MDistance.h>
#include <maya/MTime.h>

#include <cmath>

namespace host::scene::cmds {

namespace {

// Shorthand for the scene accessor used by every command in this file.
Scene& S() { return scene(); }
using host::math::TransformComponents;

// toM and fromM copy element by element with the same row and column indices, so no transpose
// takes place.
MMatrix toM(const Matrix4& m) {
    MMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r[i][j] = m.m[i][j];
    return r;
}
Matrix4 fromM(const MMatrix& m) {
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = m[i][j];
    return r;
}

// Falls back to def when the plug is missing or holds fewer than three numbers; extra numbers are
// ignored.
MVector vecAttr(Node* n, const char* name, MVector def = MVector()) {
    Plug p = n->plug(name);
    if (p.isNull()) return def;
    std::vector<double> v = S().getNumbers(p);
    if (v.size() < 3) return def;
    return MVector(v[0], v[1], v[2]);
}

bool isJoint(Node* n) { return n->type->isA("joint"); }

// A missing rotateOrder reads as 0 and a missing scale as (1,1,1); joint-only fields are read only
// for joints, and segmentScaleCompensate counts as on when its plug is absent.
TransformComponents readComponents(Node* n) {
    TransformComponents c;
    c.translate = vecAttr(n, "translate");
    c.rotate = vecAttr(n, "rotate");
    Plug ro = n->plug("rotateOrder");
    c.rotateOrder = ro.isNull() ? 0 : static_cast<int>(S().getDouble(ro));
    c.scale = vecAttr(n, "scale", MVector(1, 1, 1));
    c.shear = vecAttr(n, "shear");
    c.rotatePivot = vecAttr(n, "rotatePivot");
    c.rotatePivotTranslate = vecAttr(n, "rotatePivotTranslate");
    c.scalePivot = vecAttr(n, "scalePivot");
    c.scalePivotTranslate = vecAttr(n, "scalePivotTranslate");
    c.rotateAxis = vecAttr(n, "rotateAxis");
    if (isJoint(n)) {
        c.jointOrient = vecAttr(n, "jointOrient");
        Plug ssc = n->plug("segmentScaleCompensate");
        c.segmentScaleCompensate = ssc.isNull() || S().getDouble(ssc) != 0.0;
        c.inverseParentScale = vecAttr(n, "inverseScale", MVector(1, 1, 1));
    }
    return c;
}

// Joints compose with their own rule, which includes jointOrient and inverse parent scale.
MMatrix localMatrix(Node* n, const TransformComponents& c) {
    return isJoint(n) ? host::math::composeJoint(c) : host::math::composeTransform(c);
}

void writeVec(Node* n, const char* name, const MVector& v) { setVector(n, name, {v.x, v.y, v.z}); }

std::vector<double> uiVec(const MVector& v, UnitType u) {
    return {toUiUnits(u, v.x), toUiUnits(u, v.y), toUiUnits(u, v.z)};
}

// Reads three values of flag f and converts each from UI units to internal units.
MVector flagVec(const ParsedArgs& a, const std::string& f, UnitType u) {
    return MVector(fromUiUnits(u, a.flagFloat(f, 0)), fromUiUnits(u, a.flagFloat(f, 1)), fromUiUnits(u, a.flagFloat(f, 2)));
}

MPoint mul(const MPoint& p, const MMatrix& m) {
    // Maps a point through m by way of transformPoint on the math library's matrix type.
    double in[3] = {p.x, p.y, p.z}, out[3];
    transformPoint(fromM(m), in, out);
    return MPoint(out[0], out[1], out[2]);
}

// Rotation of a matrix (scale and shear removed) as angles in the given order.
MVector eulerOf(const MMatrix& m, int order) {
    TransformComponents c;
    c.rotateOrder = order;
    MMatrix r = m;
    // Translation is cleared before decomposing, and only the rotate part of the result is kept.
    r[3][0] = r[3][1] = r[3][2] = 0;
    host::math::decomposeTransform(r, c);
    return c.rotate;
}

// Array index equals the rotateOrder attribute value, from 0 for "xyz" to 5 for "zyx".
const char* kOrders[] = {"xyz", "yzx", "zxy", "xzy", "yxz", "zyx"};

MelValue xformCmd(CommandContext& ctx) {
    using F = ArgType;
    static const ArgParser p = ArgParser()
                                   .queryFlag("q", "query")
                                   .flag("e", "edit")
                                   .flag("t", "translation", {F::Float, F::Float, F::Float})
                                   .flag("ro", "rotation", {F::Float, F::Float, F::Float})
                                   .flag("s", "scale", {F::Float, F::Float, F::Float})
                                   .flag("sh", "shear", {F::Float, F::Float, F::Float})
                                   .flag("rp", "rotatePivot", {F::Float, F::Float, F::Float})
                                   .flag("sp", "scalePivot", {F::Float, F::Float, F::Float})
                                   .flag("piv", "pivots", {F::Float, F::Float, F::Float})
                                   .flag("ra", "rotateAxis", {F::Float, F::Float, F::Float})
                                   .flag("m", "matrix", {F::Float, F::Float, F::Float, F::Float, F::Float, F::Float, F::Float, F::Float,
                                                         F::Float, F::Float, F::Float, F::Float, F::Float, F::Float, F::Float, F::Float})
                                   .flag("roo", "rotateOrder", {F::String})
                                   .flag("ws", "worldSpace")
                                   .flag("os", "objectSpace")
                                   .flag("r", "relative")
                                   .flag("a", "absolute")
                                   .flag("p", "preserve", {F::Bool})
                                   .flag("wd", "worldSpaceDistance")
                                   .flag("eu", "euler")
                                   .flag("bb", "boundingBox");
    ParsedArgs a = p.parse(ctx);
    std::vector<std::string> words = objectWords(a);
    // If componentXform reports that it handled the words, its result is returned and nothing
    // below runs.
    if (MelValue r; componentXform(a, words, r)) return r;
    std::vector<Node*> objs;
    // With no words the selection is used; each word goes through findNode, which handles names
    // that do not resolve.
    if (words.empty()) objs = selectedNodes();
    for (const std::string& w : words) objs.push_back(findNode(w));
    if (objs.empty()) fail("No object was specified.");
    // Bounding boxes are asked of shapes too.
    if (a.isQuery() && a.isSet("bb")) {
        if (!objs.front()->isDag() || objs.front()->isWorld())
            fail("Object '" + nodeName(objs.front()) + "' is not a DAG node.");
        return xformBoundingBox(objs.front(), a.isSet("ws"));
    }
    // Every remaining mode needs transforms, and one non-transform fails the command before
    // anything is edited.
    for (Node* n : objs)
        if (!isTransform(n)) fail("Object '" + nodeName(n) + "' is not a transform.");
    bool ws = a.isSet("ws");
    const UnitType L = UnitType::kDistance, A = UnitType::kAngle;

    // The query reads only the first object, and the first flag found in this order wins: m, t,
    // ro, s, sh, ra, roo, pivots.
    if (a.isQuery()) {
        Node* n = objs.front();
        TransformComponents c = readComponents(n);
        MMatrix parent = toM(parentWorldMatrix(n));
        MMatrix world = toM(worldMatrix(n));
        if (a.isSet("m")) {
            // The object-space matrix is rebuilt from the attributes, while the world matrix comes
            // from worldMatrix.
            MMatrix m = ws ? world : localMatrix(n, c);
            std::vector<double> out;
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) out.push_back(m[i][j]);
            return MelValue(out);
        }
        if (a.isSet("t")) {
            if (!ws) return MelValue(uiVec(c.translate, L));
            // World translation is the last row of the world matrix, following the row-vector
            // layout used throughout.
            return MelValue(uiVec(MVector(world[3][0], world[3][1], world[3][2]), L));
        }
        if (a.isSet("ro")) {
            if (!ws) return MelValue(uiVec(c.rotate, A));
            // World rotation is decomposed in the node's own rotate order.
            return MelValue(uiVec(eulerOf(world, c.rotateOrder), A));
        }
        if (a.isSet("s")) {
            if (!ws) return MelValue(uiVec(c.scale, UnitType::kInvalid));
            MVector sc, sh;
            MMatrix rot;
            host::math::splitScaleShearRotation(world, sc, sh, rot);
            // World scale is split out of the world matrix and returned as is, without unit
            // conversion.
            return MelValue(std::vector<double>{sc.x, sc.y, sc.z});
        }
        // Shear and rotate axis always report object-space values, with or without -worldSpace.
        if (a.isSet("sh")) return MelValue(uiVec(c.shear, UnitType::kInvalid));
        if (a.isSet("ra")) return MelValue(uiVec(c.rotateAxis, A));
        if (a.isSet("roo")) {
            // An out-of-range rotate order is reported as "xyz".
            int k = c.rotateOrder >= 0 && c.rotateOrder < 6 ? c.rotateOrder : 0;
            return MelValue(std::string(kOrders[k]));
        }
        auto pivotWs = [&](bool rotate) {
            // The pivot is first placed in parent space from the components, then carried to world
            // space by the parent's world matrix.
            MPoint pp = rotate ? host::math::rotatePivotInParent(c) : host::math::scalePivotInParent(c);
            MPoint w = mul(pp, parent);
            return MVector(w.x, w.y, w.z);
        };
        if (a.isSet("rp") || a.isSet("sp")) {
            bool rot = a.isSet("rp");
            if (!ws) return MelValue(uiVec(rot ? c.rotatePivot : c.scalePivot, L));
            return MelValue(uiVec(pivotWs(rot), L));
        }
        if (a.isSet("piv")) {
            // -pivots returns six numbers, the rotate pivot followed by the scale pivot.
            std::vector<double> r = ws ? uiVec(pivotWs(true), L) : uiVec(c.rotatePivot, L);
            std::vector<double> s = ws ? uiVec(pivotWs(false), L) : uiVec(c.scalePivot, L);
            r.insert(r.end(), s.begin(), s.end());
            return MelValue(r);
        }
        fail("xform: nothing to query.");
    }

    bool rel = a.isSet("r");
    // Edits run per object in a fixed order (rotate order, matrix, scale, shear, rotate axis,
    // rotation, pivots, translation), and each later step reads attributes the earlier ones
    // already wrote.
    for (Node* n : objs) {
        if (a.isSet("roo")) {
            std::string o = a.flagString("roo");
            int k = -1;
            for (int i = 0; i < 6; ++i)
                if (o == kOrders[i]) k = i;
            if (k < 0) fail("Invalid rotate order: " + o);
            // Setting the order first means a rotation given in the same call is decomposed in the
            // new order.
            setNumber(n->plug("rotateOrder"), k);
        }
        if (a.isSet("m")) {
            MMatrix m;
            // The sixteen values fill the matrix row by row: value i goes to row i/4, column i%4.
            for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = a.flagFloat("m", static_cast<std::size_t>(i));
            // With the parent's world inverse on the right, world = local × parentWorld gives the
            // local matrix.
            if (ws) m = m * toM(parentWorldMatrix(n)).inverse();
            TransformComponents c = readComponents(n);
            // Decomposing into the current components keeps pivots and other fields intact; only
            // translate, rotate, scale and, for non-joints, shear are written back.
            bool ok = isJoint(n) ? host::math::decomposeJoint(m, c) : host::math::decomposeTransform(m, c);
            if (!ok) fail("The matrix given to xform cannot be decomposed.");
            writeVec(n, "translate", c.translate);
            writeVec(n, "rotate", c.rotate);
            writeVec(n, "scale", c.scale);
            if (!isJoint(n)) writeVec(n, "shear", c.shear);
        }
        if (a.isSet("s")) {
            // Scale is unitless and not converted; relative scale multiplies per axis, so a
            // current (2,1,1) with -r -s 3 1 1 becomes (6,1,1).
            MVector s(a.flagFloat("s", 0), a.flagFloat("s", 1), a.flagFloat("s", 2));
            if (rel) {
                MVector cur = vecAttr(n, "scale", MVector(1, 1, 1));
                s = MVector(cur.x * s.x, cur.y * s.y, cur.z * s.z);
            }
            writeVec(n, "scale", s);
        }
        if (a.isSet("sh")) {
            MVector s(a.flagFloat("sh", 0), a.flagFloat("sh", 1), a.flagFloat("sh", 2));
            // Relative shear and rotate axis add to the current values instead of multiplying.
            if (rel) s += vecAttr(n, "shear");
            writeVec(n, "shear", s);
        }
        if (a.isSet("ra")) {
            MVector r = flagVec(a, "ra", A);
            if (rel) r += vecAttr(n, "rotateAxis");
            writeVec(n, "rotateAxis", r);
        }
        if (a.isSet("ro")) {
            MVector r = flagVec(a, "ro", A);
            TransformComponents c = readComponents(n);
            if (ws) {
                // World orientation wanted: take the parent's rotation out.
                MMatrix target = host::math::rotationMatrix(r, c.rotateOrder);
                // Relative world rotation puts the node's current world rotation, rebuilt from its
                // Euler angles, ahead of the given rotation in the product.
                if (rel) target = host::math::rotationMatrix(eulerOf(toM(worldMatrix(n)), c.rotateOrder), c.rotateOrder) * target;
                MMatrix parent = toM(parentWorldMatrix(n));
                MVector sc, sh;
                MMatrix prot;
                host::math::splitScaleShearRotation(parent, sc, sh, prot);
                // The transpose of a pure rotation is its inverse, so this removes the parent's
                // rotation from the target.
                MMatrix local = target * prot.transpose();
                r = eulerOf(local, c.rotateOrder);
            } else if (rel) {
                // Relative object-space rotation adds the given angles to the current ones per
                // axis.
                r += c.rotate;
            }
            writeVec(n, "rotate", r);
        }
        auto objectPoint = [&](const MVector& w) {
            // Converts a world point into the node's object space with the inverse of its world
            // matrix.
            MPoint o = mul(MPoint(w.x, w.y, w.z), toM(worldMatrix(n)).inverse());
            return MVector(o.x, o.y, o.z);
        };
        if (a.isSet("rp") || a.isSet("piv")) {
            // -pivots sets both pivots to the same point; when -rotatePivot or -scalePivot is also
            // given, that flag's values are used for its own pivot.
            MVector v = flagVec(a, a.isSet("rp") ? "rp" : "piv", L);
            if (ws) v = objectPoint(v);
            // In relative mode the offset is added after any world-to-object conversion.
            if (rel) v += vecAttr(n, "rotatePivot");
            writeVec(n, "rotatePivot", v);
        }
        if (a.isSet("sp") || a.isSet("piv")) {
            MVector v = flagVec(a, a.isSet("sp") ? "sp" : "piv", L);
            if (ws) v = objectPoint(v);
            if (rel) v += vecAttr(n, "scalePivot");
            writeVec(n, "scalePivot", v);
        }
        if (a.isSet("t")) {
            MVector t = flagVec(a, "t", L);
            TransformComponents c = readComponents(n);
            if (ws) {
                MMatrix world = toM(worldMatrix(n));
                MVector curWorld(world[3][0], world[3][1], world[3][2]);
                // The wanted world position is either absolute or the current world position plus
                // t.
                MVector want = rel ? curWorld + t : t;
                // The translate enters the local matrix as a pure offset of its last row.
                MMatrix local = localMatrix(n, c);
                // base is the part of the local last row that does not come from translate, namely
                // what pivots and their translates add. With a local row of (5,0,0) and translate
                // (2,0,0), base is (3,0,0), so a wanted parent-space point of (10,0,0) writes
                // translate (7,0,0).
                MVector base(local[3][0] - c.translate.x, local[3][1] - c.translate.y, local[3][2] - c.translate.z);
                MPoint inParent = mul(MPoint(want.x, want.y, want.z), toM(parentWorldMatrix(n)).inverse());
                t = MVector(inParent.x, inParent.y, inParent.z) - base;
            } else if (rel) {
                t += c.translate;
            }
            writeVec(n, "translate", t);
        }
    }
    return MelValue();
}

// ------------------------------------------------------------------ currentUnit
struct LinearName {
    // Pairs the short and full names of a linear unit with its MDistance unit, for query answers.
    const char* shortName;
    const char* fullName;
    MDistance::Unit unit;
};
const LinearName kLinear[] = {
    {"mm", "millimeter", MDistance::kMillimeters}, {"cm", "centimeter", MDistance::kCentimeters},
    {"m", "meter", MDistance::kMeters},            {"km", "kilometer", MDistance::kKilometers},
    {"in", "inch", MDistance::kInches},            {"ft", "foot", MDistance::kFeet},
    {"yd", "yard", MDistance::kYards},             {"mi", "mile", MDistance::kMiles},
};
struct AngleName {
    const char* shortName;
    const char* fullName;
    MAngle::Unit unit;
};
// Angle names are also used when setting, where full names and their plurals are accepted.
const AngleName kAngle[] = {
    {"deg", "degree", MAngle::kDegrees},
    {"rad", "radian", MAngle::kRadians},
    {"min", "minute", MAngle::kAngMinutes},
    {"sec", "second", MAngle::kAngSeconds},
};

MelValue currentUnitCmd(CommandContext& ctx) {
    static const ArgParser p = ArgParser()
                                   .queryFlag("q", "query")
                                   .flag("l", "linear", {ArgType::String})
                                   .flag("a", "angle", {ArgType::String})
                                   .flag("t", "time", {ArgType::String})
                                   .flag("f", "fullName")
                                   .flag("ua", "updateAnimation", {ArgType::Bool});
    ParsedArgs a = p.parse(ctx);
    if (a.isQuery()) {
        bool full = a.isSet("f");
        if (a.isSet("a")) {
            // Answers with the current UI angle unit and falls back to "deg" when the unit is not
            // in the table; the linear query below falls back to "cm" the same way.
            for (const AngleName& n : kAngle)
                if (n.unit == MAngle::uiUnit()) return MelValue(std::string(full ? n.fullName : n.shortName));
            return MelValue(std::string("deg"));
        }
        if (a.isSet("t")) return MelValue(host::math::timeUnitName(MTime::uiUnit()));
        // Without -angle or -time, the query answers the linear unit.
        for (const LinearName& n : kLinear)
            if (n.unit == MDistance::uiUnit()) return MelValue(std::string(full ? n.fullName : n.shortName));
        return MelValue(std::string("cm"));
    }
    if (a.isSet("l")) {
        std::string s = a.flagString("l");
        MDistance::Unit u;
        if (!host::math::linearUnitFromName(s, u)) fail("Invalid linear unit: " + s);
        MDistance::setUIUnit(u);
    }
    if (a.isSet("a")) {
        std::string s = a.flagString("a");
        MAngle::Unit u;
        // When the library parser rejects a name, full names from the table and their plurals,
        // like "radian" or "degrees", are tried.
        if (!host::math::angleUnitFromName(s, u)) {
            bool found = false;
            for (const AngleName& n : kAngle)
                if (s == n.fullName || s == std::string(n.fullName) + "s") {
                    u = n.unit;
                    found = true;
                }
            if (!found) fail("Invalid angular unit: " + s);
        }
        MAngle::setUIUnit(u);
    }
    if (a.isSet("t")) {
        std::string s = a.flagString("t");
        MTime::Unit u;
        if (!host::math::timeUnitFromName(s, u)) fail("Invalid time unit: " + s);
        // A name that parses but yields a non-positive frame rate is still rejected, before the UI
        // unit changes.
        double fps = host::math::framesPerSecond(u);
        if (fps <= 0) fail("Invalid time unit: " + s);
        // The current time stays at the same moment; its frame number changes.
        MTime::setUIUnit(u);

    }
    return MelValue();
}

// ------------------------------------------------------------------ currentTime
MelValue currentTimeCmd(CommandContext& ctx) {
    static const ArgParser p = ArgParser()
                                   .queryFlag("q", "query")
                                   .flag("e", "edit")
                                   .flag("u", "update", {ArgType::Bool})
                                   .objects(0, 1);
    ParsedArgs a = p.parse(ctx);
    // A query, or a call with no value, answers the current time in frames; a call with neither
    // -query nor a value fails.
    if (a.isQuery() || a.objects().empty()) {
        if (!a.isQuery() && a.objects().empty()) fail("Not enough objects or values.");
        // The scene stores time in seconds, so frames = seconds × fps, and setting divides by fps
        // again.
        return MelValue(S().currentTime() * S().fps());
    }
    const MelValue& v = a.objects()[0];
    double frames;
    if (v.isNumber()) {
        // Numeric values are taken as frames directly.
        frames = v.asFloat();
    } else {
        std::string s = v.asString();
        char* end = nullptr;
        // A string is a leading number with an optional unit name; with a unit of 0.5 seconds per
        // unit, "4" plus that unit at 24 fps gives 4 × 0.5 × 24 = 48 frames.
        frames = std::strtod(s.c_str(), &end);
        if (end == s.c_str()) fail("Invalid time value: " + s);
        std::string unit(end);
        if (!unit.empty()) {
            MTime::Unit u;
            if (!host::math::timeUnitFromName(unit, u)) fail("Invalid time value: " + s);
            frames = frames * MTime::secondsPerUnit(u) * S().fps();
        }
    }
    // Non-finite values such as "inf", which strtod accepts, are refused here.
    if (!std::isfinite(frames)) fail("Invalid time value: " + v.asString());
    S().setCurrentTime(frames / S().fps());
    return MelValue(frames);
}

// ------------------------------------------------------------------ playbackOptions
MelValue playbackOptionsCmd(CommandContext& ctx) {
    static const ArgParser p = ArgParser()
                                   .queryFlag("q", "query")
                                   .flag("e", "edit")
                                   .flag("min", "minTime", {ArgType::Float})
                                   .flag("max", "maxTime", {ArgType::Float})
                                   .flag("ast", "animationStartTime", {ArgType::Float})
                                   .flag("aet", "animationEndTime", {ArgType::Float})
                                   .flag("by", "by", {ArgType::Float})
                                   .flag("l", "loop", {ArgType::String})
                                   .flag("ps", "playbackSpeed", {ArgType::Float})
                                   .flag("mps", "maxPlaybackSpeed", {ArgType::Float})
                                   .flag("v", "view", {ArgType::String})
                                   .flag("fps", "framesPerSecond", {ArgType::Float});
    ParsedArgs a = p.parse(ctx);
    // A reference, so the edits below write straight into the scene's playback state.
    Scene::Playback& pb = S().playback();
    if (a.isQuery()) {
        if (a.isSet("min")) return MelValue(pb.min);
        if (a.isSet("max")) return MelValue(pb.max);
        if (a.isSet("ast")) return MelValue(pb.animStart);
        if (a.isSet("aet")) return MelValue(pb.animEnd);
        // Step, speed and loop answers are fixed values; they are not read from any stored state.
        if (a.isSet("by")) return MelValue(1.0);
        if (a.isSet("ps")) return MelValue(1.0);
        if (a.isSet("l")) return MelValue(std::string("continuous"));
        fail("playbackOptions: nothing to query.");
    }
    // Flags left unset keep their current values.
    double mn = a.flagFloatOr("min", pb.min), mx = a.flagFloatOr("max", pb.max);
    double as = a.flagFloatOr("ast", pb.animStart), ae = a.flagFloatOr("aet", pb.animEnd);
    for (double v : {mn, mx, as, ae})
        if (!std::isfinite(v)) fail("Invalid time value.");
    // The animation range always holds the playback range.
    if (a.isSet("min") && !a.isSet("ast") && mn < as) as = mn;
    // Raising -max past the animation end without -aet extends the end: max 200 with animEnd 100
    // makes animEnd 200.
    if (a.isSet("max") && !a.isSet("aet") && mx > ae) ae = mx;
    // Moving the animation start inside the playback range pulls the range in: -ast 10 with min 1
    // and no -min makes min 10.
    if (a.isSet("ast") && !a.isSet("min") && as > mn) mn = as;
    if (a.isSet("aet") && !a.isSet("max") && ae < mx) mx = ae;
    // All four values are written together after the adjustments above.
    pb.min = mn;
    pb.max = mx;
    pb.animStart = as;
    pb.animEnd = ae;
    return MelValue();
}

}  // namespace

MelValue runXform(CommandContext& ctx, const std::vector<MelValue>& words) {
    // Runs xform with the given words in a new context named "xform" that shares the caller's
    // interpreter, so other commands can reuse its parsing and logic.
    static const std::string name = "xform";
    CommandContext sub(ctx.interpreter(), name, words);
    return xformCmd(sub);
}

void registerTransformCommands(host::mel::Interpreter& in) {
    in.registerCommand("xform", xformCmd);
    in.registerCommand("currentUnit", currentUnitCmd);
    in.registerCommand("currentTime", currentTimeCmd);
    in.registerCommand("playbackOptions", playbackOptionsCmd);
    // The bounds commands are registered together with the transform and time commands.
    registerBoundsCommands(in);
}

}  // namespace host::scene::cmds
