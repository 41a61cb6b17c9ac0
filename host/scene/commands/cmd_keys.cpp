// Key commands: keyTangent, setInfinity.
#include "scene/commands/edit_commands.h"

#include "scene/anim/anim_curve.h"
#include "scene/core/eval.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace host::scene::cmds {

namespace {

// Shorthand for the scene accessor; the commands in this file read the scene and mark it changed
// through it.
Scene& S() { return scene(); }
constexpr double kPi = 3.14159265358979323846;

// ------------------------------------------------------------------ keys: keyTangent, setInfinity
struct CurveRef {
    // Animation curve node; curvesFor adds each curve node at most once.
    Node* curve;
    // Set by curveUnit from the curve's node type; keyTangent turns it into a scale between stored
    // values and UI units.
    UnitType unit;  // of the values
};

// Curves of type animCurveTL or animCurveUL store distances, animCurveTA or animCurveUA store
// angles, and any other curve type gets kInvalid, which is then passed unchanged to toUiUnits.
UnitType curveUnit(Node* c) {
    if (c->type->isA("animCurveTL") || c->type->isA("animCurveUL")) return UnitType::kDistance;
    if (c->type->isA("animCurveTA") || c->type->isA("animCurveUA")) return UnitType::kAngle;
    return UnitType::kInvalid;
}

// Curves a key command works on: animation curves named directly, curves
// driving named plugs, or every curve on named (or selected) nodes (-at narrows).
std::vector<CurveRef> curvesFor(const ParsedArgs& a) {
    // Object words are the command's positional names; -at may be given several times and narrows
    // only the curves found through node inputs.
    std::vector<std::string> words = objectWords(a);
    std::vector<std::string> attrs = flagStrings(a, "at");
    std::vector<Node*> nodes;
    std::vector<CurveRef> out;
    // A curve reached by several routes, such as named directly and also driving a named plug, is
    // kept once, at the place it was first found.
    std::set<Node*> seen;
    auto add = [&](Node* c) {
        if (c && seen.insert(c).second) out.push_back({c, curveUnit(c)});
    };
    // Gives the node feeding the plug only when that node is an animation curve; unconnected plugs
    // and other sources give null, which add ignores.
    auto curveOf = [&](const Plug& pl) -> Node* {
        Plug src = S().sourceOf(pl);
        return !src.isNull() && src.node->hasFn(MFn::kAnimCurve) ? src.node : nullptr;
    };
    // With no words the selection is searched instead, and -at still filters the inputs of the
    // selected nodes.
    if (words.empty()) nodes = selectedNodes();
    for (const std::string& w : words) {
        // A dotted word names plugs; for a compound plug each child is checked, so one word can
        // yield one curve per animated child. -at does not filter plug words.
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
        // Plain words are name patterns; their nodes are handled in the loop below, after all plug
        // words.
        for (Node* n : nodesMatching(w)) nodes.push_back(n);
    }
    for (Node* n : nodes) {
        // A curve node named or selected directly is taken as it is, without the -at test.
        if (n->hasFn(MFn::kAnimCurve)) {
            add(n);
            continue;
        }
        // Only inputs whose source node is an animation curve are considered; in.first is the
        // destination attribute on n.
        for (const auto& in : n->inputs) {
            if (!in.second.node || !in.second.node->hasFn(MFn::kAnimCurve)) continue;
            Plug dst{n, in.first};
            // The -at test walks from the connected attribute up through its parents, so naming a
            // compound parent matches curves on any of its children; an -at name that n does not
            // have never matches.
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
    // With no -t the time bounds are infinite, so every key passes the time test.
    double lo = -std::numeric_limits<double>::infinity(), hi = std::numeric_limits<double>::infinity();
    // With no -index every key index from zero upward passes.
    long ilo = 0, ihi = std::numeric_limits<long>::max();
    // A key passes only when both its time and its index lie in range. The 1e-9 slack lets a frame
    // range converted to seconds still match exact keys, e.g. -t 10 at 24 fps compares against
    // 10/24.
    bool has(const AnimCurve& c, unsigned k) const {
        double t = c.key(k).time;
        return t >= lo - 1e-9 && t <= hi + 1e-9 && static_cast<long>(k) >= ilo && static_cast<long>(k) <= ihi;
    }
};

// A single value sets both ends; "a:b" sets both; ":b" or "a:" leaves the missing end at the value
// the caller passed in. With frames set, each end is divided by fps, so "12:24" at 24 fps becomes
// 0.5 to 1.0 seconds.
void parseRange(const MelValue& v, const char* what, bool frames, double& lo, double& hi) {
    // A number is first turned into text so that numbers and strings take the same parsing path.
    std::string s = v.isNumber() ? std::to_string(v.asFloat()) : v.asString();
    std::size_t colon = s.find(':');
    auto num = [&](const std::string& t, double& out) {
        if (t.empty()) return;
        char* e = nullptr;
        double d = std::strtod(t.c_str(), &e);
        // The whole text must parse, with no trailing characters, and give a finite number;
        // otherwise the range is reported as invalid.
        if (e == t.c_str() || *e || !std::isfinite(d)) fail(std::string("Invalid ") + what + " range: " + s);
        out = frames ? d / S().fps() : d;
    };
    if (colon == std::string::npos) {
        // An empty word is an error, but ":" alone leaves both ends unchanged and so selects
        // everything.
        if (s.empty()) fail(std::string("Invalid ") + what + " range: " + s);
        num(s, lo);
        hi = lo;
    } else {
        num(s.substr(0, colon), lo);
        num(s.substr(colon + 1), hi);
    }
}

// Builds the filter from -t (frames, converted to seconds) and -index (plain key indices); a flag
// that is not given leaves its bounds open.
KeyFilter keyFilter(const ParsedArgs& a) {
    KeyFilter f;
    if (a.isSet("t")) parseRange(a.flagArg("t"), "time", true, f.lo, f.hi);
    if (a.isSet("index")) {
        // Open defaults, so "3:" selects every key from index 3 on.
        double lo = 0, hi = static_cast<double>(std::numeric_limits<long>::max());
        parseRange(a.flagArg("index"), "index", false, lo, hi);
        // Negative or reversed index ranges are rejected; a reversed -t range is not checked and
        // simply matches no key.
        if (lo < 0 || hi < lo) fail("Invalid index range: " + a.flagArg("index").asString());
        // Indices past any curve's key count select nothing; keep them in range of a long.
        const double cap = 2e9;
        // Ends at or above the cap are clamped before the cast so it stays within long; an upper
        // end at or above the cap becomes the largest long, e.g. the default upper end.
        f.ilo = static_cast<long>(std::min(lo, cap));
        f.ihi = hi >= cap ? std::numeric_limits<long>::max() : static_cast<long>(hi);
    }
    return f;
}

// Reads the named flag as a tangent type name and reports an invalid name by its text.
AnimCurve::TangentType tangentArg(const ParsedArgs& a, const char* flag) {
    AnimCurve::TangentType t;
    std::string name = a.flagString(flag);
    if (!tangentTypeFromName(name, t)) fail("keyTangent: Invalid tangent type: " + name);
    return t;
}

}  // namespace

// Three modes: -g reads or sets the default tangent type, -q lists values for every filtered key
// of every curve found, and otherwise the filtered keys are edited and their count is returned.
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
    // -global touches no curve, so curves and key filters are not looked up in this branch.
    if (a.isSet("g")) {
        // The default for keys set with the global tangent type.
        if (a.isQuery()) {
            // The query answers with one name whichever of -itt or -ott is given.
            if (a.isSet("ott") || a.isSet("itt"))
                return MelValue(std::vector<std::string>{tangentTypeName(AnimCurve::globalTangentType())});
            fail("keyTangent: Query -global with -inTangentType or -outTangentType.");
        }
        if (!a.isSet("itt") && !a.isSet("ott")) fail("keyTangent: -global needs -inTangentType or -outTangentType.");
        // When both type flags are given, the out type is used.
        AnimCurve::TangentType t = tangentArg(a, a.isSet("ott") ? "ott" : "itt");
        // Fixed and global are refused here; a global default of global would refer only to
        // itself.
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
        // When a type flag is set, only names are returned, and any numeric flags in the same
        // query are collected but not returned.
        bool strings = a.isSet("itt") || a.isSet("ott");
        for (const CurveRef& cr : curves) {
            AnimCurve c = readAnimCurve(*cr.curve);
            // Values are grouped per key in flag order: with -itt -ott on two keys the result is
            // in1, out1, in2, out2.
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
            // If either lock flag is set, the whole list is returned as integers.
            if (a.isSet("l") || a.isSet("wl")) {
                std::vector<int> ints;
                for (double d : nums) ints.push_back(static_cast<int>(d));
                return MelValue(ints);
            }
            return MelValue(nums);
        }
        fail("keyTangent: Nothing to query.");
    }
    // A key range alone is not an edit; at least one value flag must be given.
    bool any = a.isSet("itt") || a.isSet("ott") || a.isSet("ia") || a.isSet("oa") || a.isSet("l") || a.isSet("wl");
    if (!any) fail("keyTangent: Nothing to edit; give -inTangentType, -outTangentType, -inAngle, -outAngle or -lock.");
    // Global here is only a starting value; a type is applied only when its flag is set.
    AnimCurve::TangentType itt = AnimCurve::kTangentGlobal, ott = AnimCurve::kTangentGlobal;
    if (a.isSet("itt")) itt = tangentArg(a, "itt");
    if (a.isSet("ott")) ott = tangentArg(a, "ott");
    // Step types are refused for in tangents before any curve is read.
    if (a.isSet("itt") && (itt == AnimCurve::kTangentStep || itt == AnimCurve::kTangentStepNext))
        fail("keyTangent: \"" + tangentTypeName(itt) + "\" is only valid as an out tangent.");
    // Checked after the flag checks, so a bad type name is reported before a missing curve.
    if (curves.empty()) fail("keyTangent: No animation curves found on the objects given.");
    int changed = 0;
    for (const CurveRef& cr : curves) {
        AnimCurve c = readAnimCurve(*cr.curve);
        double scale = toUiUnits(cr.unit, 1.0);
        for (unsigned k = 0; k < c.numKeys(); ++k) {
            if (!f.has(c, k)) continue;
            // Per key, locks are set first, then tangent types, then angles.
            if (a.isSet("l")) c.setTangentsLocked(k, a.flagBool("l"));
            if (a.isSet("wl")) c.setWeightsLocked(k, a.flagBool("wl"));
            if (a.isSet("itt")) c.setInTangentType(k, itt);
            if (a.isSet("ott")) c.setOutTangentType(k, ott);
            // An angle in degrees becomes the direction (cos, sin / scale), so its value part is
            // back in stored units; 45 degrees with scale 1 gives about (0.707, 0.707), a slope of
            // 1.
            for (const char* fl : {"ia", "oa"}) {
                if (!a.isSet(fl)) continue;
                double ang = a.flagFloat(fl);
                // The range check runs per key, so an out-of-range angle is reported only when
                // some key matches; NaN fails too, because both comparisons are false. Ninety
                // degrees is excluded, where the time part would be zero.
                if (!(ang > -90.0 && ang < 90.0)) fail("keyTangent: Angles must lie between -90 and 90 degrees.");
                double rad = ang * kPi / 180.0;
                // Direction in (seconds, internal value) from the angle in UI units.
                c.setTangent(k, std::cos(rad), std::sin(rad) / scale, fl[0] == 'i');
            }
            // Counts matched keys across all curves, not curves.
            ++changed;
        }
        // Each curve is written back even if none of its keys matched; a failed write stops the
        // loop, and curves written before it keep their new keys.
        if (!writeAnimCurve(*cr.curve, c)) fail("keyTangent: Cannot write the keys of '" + cr.curve->name + "'.");
    }
    // The scene is marked changed once, after all curves are written.
    S().touch();
    return MelValue(changed);
}

// Queries or sets the pre- and post-infinity type of every curve curvesFor finds.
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
        // The query returns names per curve, pre before post for each curve when both flags are
        // given.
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
    // Constant is only a placeholder; each type is applied only when its flag is set.
    AnimCurve::InfinityType pre = AnimCurve::kConstant, post = AnimCurve::kConstant;
    for (const char* f : {"pri", "poi"}) {
        if (!a.isSet(f)) continue;
        std::string n = a.flagString(f);
        // The second letter tells "pri" from "poi" and picks which variable receives the parsed
        // type.
        if (!infinityTypeFromName(n, f[1] == 'r' ? pre : post))
            fail("setInfinity: Invalid infinity type: " + n +
                 ". Use constant, linear, cycle, cycleRelative or oscillate.");
    }
    // Checked after the names are validated, so an invalid type name is reported before a missing
    // curve.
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

}  // namespace host::scene::cmds
