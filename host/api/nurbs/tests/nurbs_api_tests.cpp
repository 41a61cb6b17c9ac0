// The NURBS function sets over scene shapes and data objects: queries in
// object and world space, creation, editing, and tessellation into meshes.
#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnMeshData.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnNurbsCurveData.h>
#include <maya/MFnNurbsSurface.h>
#include <maya/MFnNurbsSurfaceData.h>
#include <maya/MFnSingleIndexedComponent.h>
#include <maya/MIntArray.h>
#include <maya/MPointArray.h>
#include <maya/MStringArray.h>
#include <maya/MGlobal.h>
#include <maya/MSelectionList.h>

#include "mel/interpreter.h"
#include "scene/commands/scene_commands.h"
#include "scene/core/scene.h"

#include <gtest/gtest.h>

#include <cmath>

using host::mel::interpreter;

namespace {

// Used for the quarter-circle check: the rational quadratic arc of radius 1 built in
// CreateIntoDataTransformsAndNewNodes has length pi/2.
constexpr double kPi = 3.14159265358979323846;

// Every test starts from a new scene with an empty active selection and the scene commands
// registered with the interpreter. Units are then set to centimetres, degrees and film time.
class NurbsApi : public ::testing::Test {
protected:
    // Commands are registered before anything else runs, because the currentUnit line at the end
    // goes through the same interpreter. Resetting the units keeps one test's settings out of the
    // next.
    void SetUp() override {
        host::scene::registerSceneCommands(interpreter());
        host::scene::scene().newScene();
        host::scene::scene().activeSelection().clear();
        mel("currentUnit -l cm -a deg -t film;");
    }
    // On any interpreter error the current test fails, printing the MEL text and the error.
    // ASSERT_TRUE inside this helper returns only from the helper, so the calling test keeps
    // running after a failure.
    void mel(const std::string& text) {
        host::mel::ExecResult r = interpreter().execute(text, "", false);
        ASSERT_TRUE(r.ok) << text << "\n  error: " << r.error;
    }
    // A name is resolved through a selection list. A failed add or lookup records a non-fatal
    // failure and returns a default-constructed path, which later function sets will refuse.
    MDagPath path(const char* name) {
        MSelectionList l;
        EXPECT_EQ(l.add(name), MStatus::kSuccess) << name;
        MDagPath p;
        EXPECT_EQ(l.getDagPath(0, p), MStatus::kSuccess) << name;
        return p;
    }
};

// The x, y and z components are compared within tol. The weight w is not checked, so tests that
// care about weights check p.w themselves.
void expectPoint(const MPoint& p, double x, double y, double z, double tol, const char* what) {
    EXPECT_NEAR(p.x, x, tol) << what;
    EXPECT_NEAR(p.y, y, tol) << what;
    EXPECT_NEAR(p.z, z, tol) << what;
}

// Cubic along x with CVs at its Greville points (x = 3t), knots 0 0 0 1 2 3 3 3.
const char* kLine =
    "curve -n path -d 3 -p 0 0 0 -p 1 0 0 -p 3 0 0 -p 6 0 0 -p 8 0 0 -p 9 0 0 -k 0 -k 0 -k 0 -k 1 -k 2 -k 3 -k 3 -k 3;";

}  // namespace

// With translate (10, 0, 5) and scale 2, world x is 2 * object x + 10. CV 2 at x = 3 maps to 16,
// the last CV at 9 maps to 28, and parameter 1.5 (object x 4.5) maps to 19.
TEST_F(NurbsApi, CurveQueriesInObjectAndWorldSpace) {
    mel(kLine);
    mel("setAttr path.t 10 0 5; setAttr path.s 2 2 2;");
    MStatus st;
    MFnNurbsCurve fn(path("path"), &st);  // a transform's path reaches its shape
    ASSERT_EQ(st, MStatus::kSuccess);
    EXPECT_EQ(fn.degree(), 3);
    EXPECT_EQ(fn.form(), MFnNurbsCurve::kOpen);
    // Besides the enum, the numeric value of the open form is pinned to 1.
    EXPECT_EQ(static_cast<int>(fn.form()), 1);
    EXPECT_EQ(fn.numCVs(), 6);
    // The counts follow knots = CVs + degree - 1 = 6 + 3 - 1 = 8, and spans = CVs - degree = 6 - 3
    // = 3.
    EXPECT_EQ(fn.numKnots(), 8);
    EXPECT_EQ(fn.numSpans(), 3);
    EXPECT_EQ(fn.knot(3), 1.0);
    // Index 8 is one past the last knot, so the read fails with kInvalidParameter rather than
    // returning a value.
    fn.knot(8, &st);
    EXPECT_EQ(st, MStatus::kInvalidParameter);
    MDoubleArray knots;
    ASSERT_EQ(fn.getKnots(knots), MStatus::kSuccess);
    EXPECT_EQ(knots.vec(), std::vector<double>({0, 0, 0, 1, 2, 3, 3, 3}));
    double t0 = -1, t1 = -1;
    // The domain runs from knot[degree - 1] = knot[2] = 0 to knot[numKnots - degree] = knot[5] =
    // 3.
    ASSERT_EQ(fn.getKnotDomain(t0, t1), MStatus::kSuccess);
    EXPECT_EQ(t0, 0);
    EXPECT_EQ(t1, 3);

    MPoint p;
    ASSERT_EQ(fn.getCV(2, p, MSpace::kObject), MStatus::kSuccess);
    expectPoint(p, 3, 0, 0, 1e-12, "CV 2 object");
    EXPECT_EQ(p.w, 1.0);
    ASSERT_EQ(fn.getCV(2, p, MSpace::kWorld), MStatus::kSuccess);
    expectPoint(p, 16, 0, 5, 1e-12, "CV 2 world");
    EXPECT_EQ(fn.getCV(6, p), MStatus::kInvalidParameter);
    MPointArray all;
    ASSERT_EQ(fn.getCVs(all, MSpace::kWorld), MStatus::kSuccess);
    ASSERT_EQ(all.length(), 6u);
    expectPoint(all[5], 28, 0, 5, 1e-12, "last CV world");

    ASSERT_EQ(fn.getPointAtParam(1.5, p, MSpace::kObject), MStatus::kSuccess);
    expectPoint(p, 4.5, 0, 0, 1e-12, "point object");
    ASSERT_EQ(fn.getPointAtParam(1.5, p, MSpace::kWorld), MStatus::kSuccess);
    expectPoint(p, 19, 0, 5, 1e-12, "point world");
    // Parameters outside [0, 3] are rejected, not clamped to the ends. The end value 3.0 itself
    // still counts as on the curve.
    EXPECT_EQ(fn.getPointAtParam(3.5, p), MStatus::kInvalidParameter);
    EXPECT_EQ(fn.getPointAtParam(-0.1, p), MStatus::kInvalidParameter);
    EXPECT_TRUE(fn.isParamOnCurve(3.0));
    EXPECT_FALSE(fn.isParamOnCurve(3.2));

    // The expected 9 is the object-space length from x = 0 to x = 9; scale 2 would make it 18 in
    // world space.
    EXPECT_NEAR(fn.length(), 9.0, 1e-9);
    // Length grows as 3t along this curve, so length 4.5 maps back to t = 1.5.
    EXPECT_NEAR(fn.findParamFromLength(4.5), 1.5, 1e-9);
    // The world tangent comes back with x = 1, not the raw derivative 2 * 3 = 6, so it is
    // normalised.
    MVector tan = fn.tangent(0.7, MSpace::kWorld);
    EXPECT_NEAR(tan.x, 1.0, 1e-12);
    double param = -1;
    // The point (5, 3, 0) projects straight down onto the x axis at x = 5, which is parameter 5 /
    // 3 on x = 3t.
    MPoint c = fn.closestPoint(MPoint(5, 3, 0), &param);
    EXPECT_NEAR(param, 5.0 / 3.0, 1e-6);
    expectPoint(c, 5, 0, 0, 1e-6, "closest point");
    MVector normal;
    EXPECT_FALSE(fn.isPlanar(&normal)) << "collinear CVs span no single plane";
}

// A periodic cubic with 8 spans has 8 + 3 = 11 CVs, the last three repeating the first three. That
// gives 11 + 3 - 1 = 13 knots and the domain 0 to 8.
TEST_F(NurbsApi, CircleIsPeriodicWithItsParameterRange) {
    mel("circle -n ring -r 3 -nr 0 1 0;");
    MFnNurbsCurve fn(path("ringShape"));
    EXPECT_EQ(fn.form(), MFnNurbsCurve::kPeriodic);
    // The numeric value of the periodic form is pinned to 3.
    EXPECT_EQ(static_cast<int>(fn.form()), 3);
    EXPECT_EQ(fn.numCVs(), 11);
    EXPECT_EQ(fn.numKnots(), 13);
    EXPECT_EQ(fn.numSpans(), 8);
    double t0, t1;
    fn.getKnotDomain(t0, t1);
    EXPECT_EQ(t0, 0);
    EXPECT_EQ(t1, 8);
    // Both ends of the periodic domain are sampled, along with every integer parameter between
    // them. Each sample must lie at radius 3 in the xz plane, since the circle's normal is y.
    for (int t = 0; t <= 8; ++t) {
        MPoint p;
        ASSERT_EQ(fn.getPointAtParam(t, p, MSpace::kWorld), MStatus::kSuccess);
        EXPECT_NEAR(std::hypot(p.x, p.z), 3.0, 1e-12) << "t=" << t;
        EXPECT_NEAR(p.y, 0.0, 1e-12);
    }
    MVector n;
    // Only the axis of the plane normal is pinned; its sign is not, hence fabs.
    EXPECT_TRUE(fn.isPlanar(&n));
    EXPECT_NEAR(std::fabs(n.y), 1.0, 1e-12);
    // History owns the geometry: direct edits are refused.
    EXPECT_EQ(fn.setCV(0, MPoint(0, 0, 0)), MStatus::kFailure);
}

// "cv[...]" names a curve's control vertices in selection lists and sets;
// the ids reach the CVs the function set reports.
TEST_F(NurbsApi, CvComponentsInSelectionsAndSets) {
    mel(kLine);                                  // 6 CVs
    mel("circle -n ring -r 3 -nr 0 1 0;");     // periodic: 8 distinct CVs of 11
    // Each case gives a selection string, the partial path name it should resolve to, and the CV
    // ids expected in its component.
    struct Case {
        const char* text;
        const char* shape;
        std::vector<int> ids;  // empty: the node itself, no component
    } cases[] = {
        {"path.cv[3]", "pathShape", {3}},
        {"path.cv[1:2]", "pathShape", {1, 2}},
        {"pathShape.cv[4:9]", "pathShape", {4, 5}},  // cut at the last CV
        {"path.cv[*]", "pathShape", {0, 1, 2, 3, 4, 5}},
        {"ring.cv[*]", "ringShape", {0, 1, 2, 3, 4, 5, 6, 7}},
        {"path.cv[6]", "path", {}},                  // past the end: no component
    };
    for (const Case& c : cases) {
        MSelectionList l;
        ASSERT_EQ(l.add(c.text), MStatus::kSuccess) << c.text;
        MDagPath p;
        MObject comp;
        ASSERT_EQ(l.getDagPath(0, p, comp), MStatus::kSuccess) << c.text;
        // Valid CV components resolve to the shape, while an out-of-range CV leaves the plain
        // transform "path" with a null component.
        EXPECT_EQ(p.partialPathName(), MString(c.shape)) << c.text;
        if (c.ids.empty()) {
            EXPECT_TRUE(comp.isNull()) << c.text;
            continue;
        }
        ASSERT_FALSE(comp.isNull()) << c.text;
        EXPECT_EQ(comp.apiType(), MFn::kCurveCVComponent) << c.text;
        MFnSingleIndexedComponent fc(comp);
        MIntArray got;
        fc.getElements(got);
        std::vector<int> ids;
        for (unsigned i = 0; i < got.length(); ++i) ids.push_back(got[i]);
        // For a complete component such as cv[*], the ids are rebuilt through element(i) over
        // elementCount(). That indexed route is what the whole-curve cases compare against.
        if (fc.isComplete()) {
            ids.clear();
            for (int i = 0; i < fc.elementCount(); ++i) ids.push_back(fc.element(i));
        }
        EXPECT_EQ(ids, c.ids) << c.text;
    }
    // CV id 3 reaches the fourth point of kLine, at x = 6.
    MFnNurbsCurve fn(path("pathShape"));
    MPoint cv;
    ASSERT_EQ(fn.getCV(3, cv), MStatus::kSuccess);
    expectPoint(cv, 6, 0, 0, 1e-12, "cv[3]");

    // Sets keep CV lists and give single CVs back; a whole curve loses one CV as a list.
    mel("sets -n picks path.cv[1:3]; sets -e -rm picks path.cv[2]; sets -n all ringShape; sets -e -rm all ring.cv[0];");
    // In picks, removing cv[2] from cv[1:3] leaves two single CVs. The whole ringShape minus cv[0]
    // leaves its other seven distinct CVs, reported as the range 1:7.
    MStringArray picks, all;
    ASSERT_TRUE(MGlobal::executeCommand("sets -q picks", picks));
    ASSERT_EQ(picks.length(), 2u);
    EXPECT_EQ(picks[0], "pathShape.cv[1]");
    EXPECT_EQ(picks[1], "pathShape.cv[3]");
    ASSERT_TRUE(MGlobal::executeCommand("sets -q all", all));
    ASSERT_EQ(all.length(), 1u);
    EXPECT_EQ(all[0], "ringShape.cv[1:7]");
}

// Three CVs with the middle weight sqrt(0.5) and knots 0 0 1 1 (3 + 2 - 1 = 4) form a rational
// quadratic quarter of the unit circle from (1, 0, 0) to (0, 1, 0).
TEST_F(NurbsApi, CreateIntoDataTransformsAndNewNodes) {
    const double w = std::sqrt(0.5);
    MPointArray cvs;
    cvs.append(1, 0, 0, 1);
    cvs.append(1, 1, 0, w);
    cvs.append(0, 1, 0, 1);
    MDoubleArray knots;
    for (double k : {0.0, 0.0, 1.0, 1.0}) knots.append(k);

    MFnNurbsCurveData dataFn;
    MObject data = dataFn.create();
    MFnNurbsCurve fn;
    MStatus st;
    // The flags are false for a 3D curve and true for rational. With a curve-data owner, the
    // returned object is that data itself.
    MObject r = fn.create(cvs, knots, 2, MFnNurbsCurve::kOpen, false, true, data, &st);
    ASSERT_EQ(st, MStatus::kSuccess);
    EXPECT_EQ(r, data);
    EXPECT_TRUE(data.hasFn(MFn::kNurbsCurveData));
    MPoint p;
    // At t = 0.5 the numerator is 0.25 * (1, 0) + 0.5 * w * (1, 1) + 0.25 * (0, 1), or about
    // (0.604, 0.604), and the denominator is 0.5 + 0.5 * w, about 0.854. Dividing gives (w, w).
    ASSERT_EQ(fn.getPointAtParam(0.5, p), MStatus::kSuccess);
    expectPoint(p, w, w, 0, 1e-12, "rational middle");
    ASSERT_EQ(fn.getCV(1, p), MStatus::kSuccess);
    EXPECT_NEAR(p.w, w, 1e-15);

    // Without an owner a transform is made and returned.
    std::size_t before = host::scene::scene().nodes().size();
    // With a null owner, one transform and one curve shape are added, hence before + 2.
    MObject xf = fn.create(cvs, knots, 2, MFnNurbsCurve::kOpen, false, true, MObject::kNullObj, &st);
    ASSERT_EQ(st, MStatus::kSuccess);
    EXPECT_TRUE(xf.hasFn(MFn::kTransform));
    MFnDagNode dag(xf);
    ASSERT_EQ(dag.childCount(), 1u);
    EXPECT_TRUE(dag.child(0).hasFn(MFn::kNurbsCurve));
    EXPECT_EQ(host::scene::scene().nodes().size(), before + 2);
    // The function set now points at the new shape. A length of pi / 2 confirms the weights
    // survived creation.
    EXPECT_NEAR(fn.length(), kPi / 2, 1e-9);

    // Under an existing transform the shape is returned.
    MObject shape = fn.create(cvs, knots, 2, MFnNurbsCurve::kOpen, false, true, xf, &st);
    ASSERT_EQ(st, MStatus::kSuccess);
    EXPECT_TRUE(shape.hasFn(MFn::kNurbsCurve));
    // The second shape joins the transform that already holds one, so it now has two children.
    EXPECT_EQ(dag.childCount(), 2u);

    // Bad input fails and makes nothing.
    before = host::scene::scene().nodes().size();
    // A fifth knot breaks knots = CVs + degree - 1 = 4, so creation fails before any node is made.
    knots.append(2.0);
    fn.create(cvs, knots, 2, MFnNurbsCurve::kOpen, false, true, MObject::kNullObj, &st);
    EXPECT_EQ(st, MStatus::kInvalidParameter);
    EXPECT_EQ(host::scene::scene().nodes().size(), before);
    MFnNurbsSurfaceData wrongOwner;
    MObject surfaceData = wrongOwner.create();
    // Removing index 4 restores the four valid knots, so the next failure comes only from the
    // surface-data owner.
    knots.remove(4);
    fn.create(cvs, knots, 2, MFnNurbsCurve::kOpen, false, true, surfaceData, &st);
    EXPECT_EQ(st, MStatus::kInvalidParameter);

    // Attaching to something that is not a curve fails.
    mel("createNode transform -n empty;");
    // The transform has no curve shape below it. The set stays unattached, and later calls fail
    // and return 0.
    MFnNurbsCurve none(path("empty"), &st);
    EXPECT_EQ(st, MStatus::kInvalidParameter);
    EXPECT_EQ(none.numCVs(&st), 0);
    EXPECT_EQ(st, MStatus::kInvalidParameter);
}

// A curve built from points without history accepts direct edits, unlike the circle.
TEST_F(NurbsApi, EditingAShapeWithoutHistory) {
    mel(kLine);
    mel("setAttr path.tx 100;");
    MFnNurbsCurve fn(path("path"));
    // The knots end in a triple 3, so the curve passes through its last CV at parameter 3. Moving
    // CV 5 therefore moves the end point.
    ASSERT_EQ(fn.setCV(5, MPoint(9, 4, 0)), MStatus::kSuccess);
    MPoint p;
    fn.getPointAtParam(3.0, p);
    expectPoint(p, 9, 4, 0, 1e-12, "moved end");
    // World-space writes go through the inverse placement.
    ASSERT_EQ(fn.setCV(5, MPoint(109, 0, 0), MSpace::kWorld), MStatus::kSuccess);
    // The world point (109, 0, 0) minus the translate of 100 gives object (9, 0, 0).
    fn.getCV(5, p);
    expectPoint(p, 9, 0, 0, 1e-12, "back in object space");
    MDoubleArray k;
    // Writing -1 at knot 3 would put it below knot 2, which is 0. The call is rejected and knot 3
    // keeps its value 1.
    k.append(-1);
    EXPECT_EQ(fn.setKnots(k, 3, 3), MStatus::kInvalidParameter) << "knots may not decrease";
    EXPECT_EQ(fn.knot(3), 1.0);
    EXPECT_EQ(fn.setCV(6, p), MStatus::kInvalidParameter);
}

// The sphere has radius 2 about the y axis and is centred at (0, 5, 0). In U, 4 open spans give 4
// + 3 = 7 CVs and 9 knots; in V, 8 periodic spans give 11 CVs and 13 knots.
TEST_F(NurbsApi, SurfaceQueries) {
    mel("sphere -n ball -r 2 -ax 0 1 0; setAttr ball.t 0 5 0;");
    MFnNurbsSurface fn(path("ball"));
    EXPECT_EQ(fn.degreeU(), 3);
    EXPECT_EQ(fn.degreeV(), 3);
    EXPECT_EQ(fn.formInU(), MFnNurbsSurface::kOpen);
    EXPECT_EQ(fn.formInV(), MFnNurbsSurface::kPeriodic);
    EXPECT_EQ(fn.numCVsInU(), 7);
    EXPECT_EQ(fn.numCVsInV(), 11);
    EXPECT_EQ(fn.numSpansInU(), 4);
    EXPECT_EQ(fn.numSpansInV(), 8);
    EXPECT_EQ(fn.numKnotsInU(), 9);
    EXPECT_EQ(fn.numKnotsInV(), 13);
    double u0, u1, v0, v1;
    ASSERT_EQ(fn.getKnotDomain(u0, u1, v0, v1), MStatus::kSuccess);
    EXPECT_EQ(u0, 0);
    EXPECT_EQ(u1, 4);
    EXPECT_EQ(v0, 0);
    EXPECT_EQ(v1, 8);
    MPoint p;
    // u = 0 is a pole, so any v gives the top point 0 + (2 + 5) on y.
    ASSERT_EQ(fn.getPointAtParam(0, 3, p, MSpace::kWorld), MStatus::kSuccess);
    expectPoint(p, 0, 7, 0, 1e-12, "north pole, world");
    // u = 4.5 lies past the U domain end of 4.
    EXPECT_EQ(fn.getPointAtParam(4.5, 0, p), MStatus::kInvalidParameter);
    MVector n = fn.normal(2, 1.5, MSpace::kWorld);
    ASSERT_EQ(fn.getPointAtParam(2, 1.5, p, MSpace::kWorld), MStatus::kSuccess);
    // The normal is compared against the direction from the world centre (0, 5, 0).
    MVector out(p.x, p.y - 5, p.z);
    EXPECT_GT(n * out / out.length(), 0.99) << "normal points away from the centre";
    // U index 7 is one past the seven CVs in U.
    EXPECT_EQ(fn.getCV(7, 0, p), MStatus::kInvalidParameter);
    // The whole first row of CVs collapses onto the pole at (0, 7, 0).
    ASSERT_EQ(fn.getCV(0, 0, p, MSpace::kWorld), MStatus::kSuccess);
    expectPoint(p, 0, 7, 0, 1e-12, "collapsed pole CV");
}

// The sphere is centred at the origin with radius 2, so every tessellated vertex should lie near
// radius 2.
TEST_F(NurbsApi, TesselateGivesClosedOutwardMeshes) {
    mel("sphere -n ball -r 2 -ax 0 0 1;");
    MFnNurbsSurface fn(path("ball"));
    struct Case {
        const char* name;
        MTesselationParams params;
        int vertices, faces;
    };
    MTesselationParams quads(MTesselationParams::kGeneralFormat, MTesselationParams::kQuads);
    // In triangle mode, the 16 pole faces stay single triangles and the 16 middle quads split in
    // two: 16 + 32 = 48.
    MTesselationParams tris(MTesselationParams::kGeneralFormat, MTesselationParams::kTriangles);
    // Two cuts per span in U over 4 spans give 9 samples, so 7 rings plus 2 poles. Three cuts per
    // span in V over 8 spans give 24 columns. That makes 7 * 24 + 2 vertices and 8 bands of 24
    // faces.
    MTesselationParams fine(MTesselationParams::kGeneralFormat, MTesselationParams::kQuads);
    fine.setUNumber(2);
    fine.setVNumber(3);
    // Poles weld to one vertex each, the seam column joins the first: a
    // 5 x 9 sample grid gives 3 rings of 8 and 2 poles.
    const Case cases[] = {
        {"quads, one cut per span", quads, 26, 32},
        {"triangles, one cut per span", tris, 26, 48},
        {"quads, 2 x 3 cuts per span", fine, 7 * 24 + 2, 8 * 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MFnMeshData dataFn;
        MObject data = dataFn.create();
        MStatus st;
        MObject r = fn.tesselate(c.params, data, &st);
        ASSERT_EQ(st, MStatus::kSuccess);
        EXPECT_EQ(r, data);
        MFnMesh mesh(data);
        EXPECT_EQ(mesh.numVertices(), c.vertices);
        EXPECT_EQ(mesh.numPolygons(), c.faces);
        // For the coarse quad case, 26 - E + 32 = 2 means E = 56: 3 rings of 8 plus 8 columns of 4
        // meridian edges.
        EXPECT_EQ(mesh.numVertices() - mesh.numEdges() + mesh.numPolygons(), 2) << "a closed sphere";
        for (int v = 0; v < mesh.numVertices(); ++v) {
            MPoint p;
            MVector n;
            mesh.getPoint(v, p);
            mesh.getVertexNormal(v, false, n);
            MVector out(p.x, p.y, p.z);
            EXPECT_NEAR(out.length(), 2.0, 0.05);
            // A dot product above 0.95 keeps each vertex normal within about 18 degrees of the
            // radial direction.
            EXPECT_GT(n * out / (n.length() * out.length()), 0.95) << "vertex " << v;
        }
        for (int f = 0; f < mesh.numPolygons(); ++f) {
            MVector n;
            mesh.getPolygonNormal(f, n);
            MIntArray verts;
            mesh.getPolygonVertices(f, verts);
            MPoint p;
            mesh.getPoint(verts[0], p);
            // A positive dot product of the face normal with a vertex position means the winding
            // faces outward.
            EXPECT_GT(n * MVector(p.x, p.y, p.z), 0.0) << "face " << f;
        }
        MFloatArray us, vs;
        mesh.getUVs(us, vs);
        ASSERT_GT(us.length(), 0u);
        for (unsigned i = 0; i < us.length(); ++i) {
            EXPECT_GE(us[i], 0.0f);
            EXPECT_LE(us[i], 1.0f);
            EXPECT_GE(vs[i], 0.0f);
            EXPECT_LE(vs[i], 1.0f);
        }
    }

    // The default (fit to a chord tolerance) is finer still and just as closed.
    MStatus st;
    // With a null owner, tesselate makes a transform. The mesh is reached by its name through
    // path(), which finds the shape.
    MObject xf = fn.tesselate(MTesselationParams::fsDefaultTesselationParams, MObject::kNullObj, &st);
    ASSERT_EQ(st, MStatus::kSuccess);
    EXPECT_TRUE(xf.hasFn(MFn::kTransform));
    MFnMesh mesh(path(MFnDagNode(xf).name().asChar()));
    EXPECT_GT(mesh.numPolygons(), 100);
    EXPECT_EQ(mesh.numVertices() - mesh.numEdges() + mesh.numPolygons(), 2);
    MIntArray counts, ids;
    mesh.getVertices(counts, ids);
    for (int c : counts) EXPECT_EQ(c, 3) << "triangles by default";

    // A triangle budget lands near its count.
    MTesselationParams budget(MTesselationParams::kTriangleCountFormat);
    // The mesh is accepted anywhere within a factor of two of the 400-triangle budget.
    budget.setTriangleCount(400);
    MFnMeshData dataFn;
    MObject data = dataFn.create();
    fn.tesselate(budget, data, &st);
    ASSERT_EQ(st, MStatus::kSuccess);
    EXPECT_GE(MFnMesh(data).numPolygons(), 200);
    EXPECT_LE(MFnMesh(data).numPolygons(), 800);
}

// A degree-1 plane of width 4 on the y axis, with 2 patches in u and 1 in v, gives 3 x 2 = 6
// vertices and 2 quads.
TEST_F(NurbsApi, TesselatePlaneUnderATransform) {
    mel("nurbsPlane -n sheet -w 4 -u 2 -v 1 -d 1 -ax 0 1 0; createNode transform -n holder;");
    MFnNurbsSurface fn(path("sheet"));
    MTesselationParams params(MTesselationParams::kGeneralFormat, MTesselationParams::kQuads);
    MStatus st;
    MObject holder = path("holder").node();
    // With a transform as owner, tesselate returns the new mesh shape under it, not the transform.
    MObject shape = fn.tesselate(params, holder, &st);
    ASSERT_EQ(st, MStatus::kSuccess);
    EXPECT_TRUE(shape.hasFn(MFn::kMesh));
    MFnMesh mesh(shape);
    EXPECT_EQ(mesh.numVertices(), 6);
    EXPECT_EQ(mesh.numPolygons(), 2);
    for (int v = 0; v < mesh.numVertices(); ++v) {
        MVector n;
        mesh.getVertexNormal(v, false, n);
        EXPECT_NEAR(n.y, 1.0, 1e-6) << "up, along the plane's axis";
    }
    float u, v;
    // The last of the six UVs sits exactly at the (1, 1) corner.
    ASSERT_EQ(mesh.getUV(5, u, v), MStatus::kSuccess);
    EXPECT_EQ(u, 1.0f);
    EXPECT_EQ(v, 1.0f);
    // Unattached sets and bad owners fail cleanly.
    MFnNurbsSurface empty;
    // A default-constructed surface set has no geometry to tessellate, so it fails with
    // kInvalidParameter.
    empty.tesselate(params, MObject::kNullObj, &st);
    EXPECT_EQ(st, MStatus::kInvalidParameter);
    // The sheet's own shape is rejected as an owner.
    fn.tesselate(params, path("sheetShape").node(), &st);
    EXPECT_EQ(st, MStatus::kInvalidParameter) << "a shape is no owner";
}
