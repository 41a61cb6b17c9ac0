// makeIdentity: freezing transforms into their children and shapes' points.
#include "scene/commands/edit_commands.h"

#include "scene/core/eval.h"
#include "scene/mesh/mesh_data.h"
#include "scene/nurbs/nurbs_data.h"

namespace host::scene::cmds {

namespace {

Scene& S() { return scene(); }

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
    // Meshes pass without further checks. Curves must have geometry and no connection into their
    // create plug; every other shape type fails.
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
    // A missing attribute is skipped. Otherwise the attribute and each of its child plugs must be
    // writable, so a locked channel stops the freeze before any value changes.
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
        // Points are stored as floats but transformed in double precision, then written back as
        // one set and reported through geometryChanged.
        std::vector<Mesh::Vec3f> pts = g->mesh.points();
        for (auto& q : pts) {
            double p[3] = {q.x, q.y, q.z};
            pointTimes(m, p);
            q = Mesh::Vec3f(Mesh::Vec3(p[0], p[1], p[2]));
        }
        g->mesh.setPoints(pts);
        geometryChanged(shape);
        return;
    }
    if (nurbs::isCurveShape(shape)) {
        NurbsCurveDataPtr c = nurbs::shapeCurve(shape);
        if (!c) return;
        // The curve is changed on a copy and installed through setShapeCurve, so the data
        // shapeCurve returned is not edited in place.
        auto copy = std::make_shared<NurbsCurveData>(*c);
        for (auto& cv : copy->curve.cvs) {
            double p[3] = {cv[0], cv[1], cv[2]};
            pointTimes(m, p);
            cv[0] = p[0];
            cv[1] = p[1];
            cv[2] = p[2];
        }
        // A 2D curve is made 3D, since its moved CVs may leave their plane.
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
    // xform is queried by full path. Its 16 values fill the matrix row by row: index 13 becomes
    // m[3][1].
    std::vector<double> m = runXform(ctx, {MelValue("-q"), MelValue("-m"), MelValue(nodeName(n, true))}).asFloatArray();
    if (m.size() != 16) fail("makeIdentity: Cannot read the matrix of '" + nodeName(n) + "'.");
    Matrix4 out;
    for (int i = 0; i < 16; ++i) out.m[i / 4][i % 4] = m[static_cast<std::size_t>(i)];
    return out;
}

// The order is: run all checks, read the old local matrix, reset the chosen channels, move the
// pivots, read the new matrix, then push the difference into shapes and child transforms.
void freeze(Node* n, bool t, bool r, bool s, bool apply, CommandContext& ctx) {
    if (n->type->isA("joint")) fail("makeIdentity: Joints cannot be frozen by this host: '" + nodeName(n) + "'.");
    checkTransformWritable(n);
    // Under -apply, children are checked before anything changes: shapes that are not intermediate
    // must be bakeable, and child transforms must be writable.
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
    // Pivots move only when all three channels are frozen together. For example, a rotatePivot of
    // (1,0,0) under an old translate of (5,0,0) becomes (6,0,0). The pivot translates are zeroed
    // even without -apply.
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
    // Without -apply only the channels are reset, and shapes and children are left as they were.
    if (!apply) return;
    Matrix4 after = localOf(n, ctx);
    // Geometry and children keep their world placement: old local = bake * new local.
    Matrix4 bake = before * after.inverse();
    if (bake.isIdentity(1e-12)) return;
    // The loop runs over a copy, so it does not depend on n->children staying unchanged while
    // shapes and xform are edited.
    for (Node* c : std::vector<Node*>(n->children)) {
        if (isShape(c)) {
            if (!isIntermediate(c)) bakeShape(c, bake);
            continue;
        }
        if (!isTransform(c)) continue;
        // The child's new local is its old local times bake. It is set through xform -m with 16
        // values then the full path, 18 values in all.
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

}  // namespace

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
    // -apply counts only when it is given and true.
    bool apply = a.isSet("a") && a.flagBool("a");
    // With none of -t, -r or -s given, all three freeze. Otherwise only those given true do, so
    // "-t 0 -r 1" freezes rotation alone.
    bool any = a.isSet("t") || a.isSet("r") || a.isSet("s");
    bool t = any ? a.isSet("t") && a.flagBool("t") : true;
    bool r = any ? a.isSet("r") && a.flagBool("r") : true;
    bool s = any ? a.isSet("s") && a.flagBool("s") : true;
    std::vector<Node*> nodes = targetNodes(a, "makeIdentity");
    for (Node* n0 : nodes) {
        // Each target is replaced by transformOf before the check, and the error names the object
        // as it was given.
        Node* n = transformOf(n0);
        if (!isTransform(n)) fail("makeIdentity: Object '" + nodeName(n0) + "' is not a transform.");
        freeze(n, t, r, s, apply, ctx);
    }
    S().touch();
    return MelValue();
}

}  // namespace host::scene::cmds
