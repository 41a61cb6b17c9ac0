// ordSelection and advSubdivide in the host: what the cuts make of a face,
// what ends up selected, and that undo gives back the mesh exactly.
#include "FaceGeometry.h"

#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnMesh.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>

#include <vl2test/plugin_scene_test.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using vl2mesh::EdgeCandidate;
using vl2mesh::edgePointOf;
using vl2mesh::faceCorners;

// Vertex ids are the positions plus 10, so each expected list checks that faceCorners returns ids
// rather than positions. The lists also fix which corner comes first; for example, the plain
// square starts from its last vertex, position 3.
TEST(FaceGeometry, CornersAreWhereTheOutlineTurns) {
    struct Case {
        const char* what;
        std::vector<MPoint> points;
        std::vector<int> corners;  // as face vertex positions
    };
    // Vertices lying on a straight side are left out, while the 0.01 bend of the slanted case is
    // enough to keep vertex 1 as a corner; triangles and pentagons still return their three and
    // five corners.
    const Case cases[] = {
        {"square", {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {3, 0, 1, 2}},
        {"quad with a vertex inside one side", {{0, 0, 0}, {0.5, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {4, 0, 2, 3}},
        {"extra vertex on the closing side", {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}, {0, 0, 1.2}}, {0, 1, 2, 3}},
        {"two extra vertices on one side", {{0, 0, 0}, {0.3, 0, 0}, {0.7, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {5, 0, 3, 4}},
        {"triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {2, 0, 1}},
        {"pentagon", {{1, 0, 0}, {0.31, 0.95, 0}, {-0.81, 0.59, 0}, {-0.81, -0.59, 0}, {0.31, -0.95, 0}}, {4, 0, 1, 2, 3}},
        {"slanted quad, slight bend counts", {{0, 0, 0}, {1, 0.01, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, {4, 0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        std::vector<int> ids;
        for (std::size_t i = 0; i < c.points.size(); ++i) ids.push_back(int(i) + 10);
        std::vector<int> want;
        for (int k : c.corners) want.push_back(k + 10);
        EXPECT_EQ(faceCorners(ids, c.points), want) << c.what;
    }
}

// Each candidate is an edge id with its two end points. The expected t runs from the first end and
// is pulled to 0.5 within 0.0001 of the middle and to 0 near the start (0.00005 gives 0);
// elsewhere it stays as is, as 0.9999 on the length-3 edge 9 gives 0.3333.
TEST(FaceGeometry, EdgePointIsOnTheNearestEdgeWithItsParameterSnapped) {
    const std::vector<EdgeCandidate> edges = {
        {4, {0, 0, 0}, {1, 0, 0}}, {7, {1, 0, 0}, {2, 0, 0}}, {9, {0, 0, 0}, {0, 0, 3}}};
    struct Case {
        MPoint m;
        int edge;
        double t;
    };
    const Case cases[] = {
        {{0.5, 0, 0}, 4, 0.5},
        {{0.50004, 0, 0}, 4, 0.5},      // within 0.0001 of the middle
        {{1, 0, 0}, 4, 1.0},            // a tie between two edges: the first wins, at its end
        {{1.25, 0, 0}, 7, 0.25},
        {{0, 0, 0.9999}, 9, 0.9999 / 3},
        {{0.00005, 0, 0}, 4, 0.0},
    };
    for (const Case& c : cases) {
        const auto p = edgePointOf(c.m, edges);
        EXPECT_EQ(p.edge, c.edge) << c.m.x << " " << c.m.z;
        EXPECT_NEAR(p.t, c.t, 1e-12) << c.m.x << " " << c.m.z;
    }
    // With no candidates the result's edge is -1.
    EXPECT_EQ(edgePointOf({0, 0, 0}, {}).edge, -1);
}

const char kPlugin[] = "MeshEditTools";

// A mesh's shape as numbers, for comparing before and after.
struct MeshState {
    std::vector<MPoint> points;
    std::vector<std::vector<int>> faces;
    int edges = 0;
    // Counts, per-face vertex lists and the edge count must match exactly, and points are compared
    // with isEquivalent at tolerance 0, so undo must restore each coordinate exactly rather than
    // nearly.
    bool operator==(const MeshState& o) const {
        if (points.size() != o.points.size() || faces != o.faces || edges != o.edges) return false;
        for (std::size_t i = 0; i < points.size(); ++i)
            if (!points[i].isEquivalent(o.points[i], 0)) return false;
        return true;
    }
};

class MeshEdit : public vl2test::PluginSceneTest<kPlugin> {
protected:
    // EXPECT rather than ASSERT because gtest's fatal assertions need a void function; on a bad
    // name the returned path stays as constructed.
    static MDagPath pathOf(const std::string& name) {
        MSelectionList list;
        MDagPath path;
        EXPECT_FALSE(list.add(name.c_str()).error()) << name;
        list.getDagPath(0, path);
        return path;
    }
    // Reads points in MFnMesh's default object space, each face's vertex ids in order, and the
    // edge count, for comparison with operator==.
    static MeshState state(const std::string& shape) {
        MFnMesh mesh(pathOf(shape));
        MeshState s;
        MPointArray pts;
        mesh.getPoints(pts);
        s.points.assign(pts.begin(), pts.end());
        for (int f = 0; f < mesh.numPolygons(); ++f) {
            MIntArray v;
            mesh.getPolygonVertices(f, v);
            s.faces.emplace_back(v.begin(), v.end());
        }
        s.edges = mesh.numEdges();
        return s;
    }
    // One area per face, in face order, as getPolygonArea reports it.
    static std::vector<double> areas(const std::string& shape) {
        MFnMesh mesh(pathOf(shape));
        std::vector<double> r;
        for (int f = 0; f < mesh.numPolygons(); ++f) {
            double a = 0;
            mesh.getPolygonArea(f, a);
            r.push_back(a);
        }
        return r;
    }
    // A mesh "name" (transform) made from points and faces.
    static void makeMesh(const std::string& name, const std::vector<MPoint>& points, const std::vector<std::vector<int>>& faces) {
        MPointArray pts;
        for (const MPoint& p : points) pts.append(p);
        MIntArray counts, connects;
        for (const auto& f : faces) {
            counts.append(int(f.size()));
            for (int v : f) connects.append(v);
        }
        MFnMesh fn;
        // Created without a parent, so create returns a new transform whose first child is the
        // shape; both are renamed so tests can address them as name and nameShape, as the
        // warnings' |m|mShape path shows.
        MObject transform = fn.create(int(points.size()), int(faces.size()), pts, counts, connects);
        ASSERT_FALSE(transform.isNull());
        MFnDagNode dag(transform);
        const std::string shape = MFnDagNode(dag.child(0)).partialPathName().asChar();
        const std::string top = dag.partialPathName().asChar();
        ASSERT_TRUE(run("rename " + shape + " " + name + "Shape; rename " + top + " " + name + ";").ok);
    }
    std::string selection() { return vl2test::show(run("ls -sl").value); }
    // ordSelection's lines.
    std::string ordSelection() {
        // The command's lines are taken from the process's standard output, captured just around
        // the run.
        testing::internal::CaptureStdout();
        const auto r = run("ordSelection");
        std::string text = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(r.ok) << r.error;
        return text;
    }
};

TEST_F(MeshEdit, OrdSelectionListsItemsInSelectionOrder) {
    EXPECT_EQ(ordSelection(), "*** Start of current selection ***\n--- end of selection list ---\n");
    ok("polyPlane -n pPlane1 -sx 2 -sy 2; polyCube -n box; createNode transform -n empty;");
    // A mix of a face, whole objects, a face range, an edge, a plug and a plain transform;
    // pPlane1.f[0:1] must stay one item, numbered #2, not split per face.
    ok("select -r pPlane1.f[2] box pPlane1.f[0:1] box.e[3] pPlane1.sx empty;");
    EXPECT_EQ(selection(), "pPlane1.f[2] box pPlane1.f[0:1] box.e[3] pPlane1.sx empty");
    EXPECT_EQ(ordSelection(), "*** Start of current selection ***\n"
                              "#0=\n\tpPlane1.f[2]\n#1=\n\tbox\n#2=\n\tpPlane1.f[0:1]\n#3=\n\tbox.e[3]\n"
                              "#4=\n\tpPlane1.sx\n#5=\n\tempty\n"
                              "--- end of selection list ---\n");
    // The API's list gives the same strings, item by item.
    MSelectionList active;
    MGlobal::getActiveSelectionList(active);
    MStringArray all;
    // Six entries confirm the command printed every item and merged none.
    active.getSelectionStrings(all);
    ASSERT_EQ(all.length(), 6u);
    EXPECT_EQ(all[2], MString("pPlane1.f[0:1]"));
}

TEST_F(MeshEdit, QuadBecomesFourQuadsAroundItsCentreAndUndoGivesItBack) {
    struct Case {
        const char* transform;  // the mesh is cut in world space
    };
    // The second case scales, rotates and moves the plane; the object-space checks below must hold
    // in both cases.
    for (const Case& c : {Case{""}, Case{"setAttr plane.s 3 1 0.5; setAttr plane.r 30 40 0; setAttr plane.t 2 3 4;"}}) {
        reset();
        ok(std::string("polyPlane -n plane -w 2 -h 2 -sx 1 -sy 1; polyCube -n other;") + c.transform +
           "select -r other plane.f[0];");
        const MeshState before = state("planeShape");
        ok("advSubdivide");
        const MeshState after = state("planeShape");
        // A 2 by 2 quad cut through its side middles gives 4 faces, 3 by 3 = 9 points, and 12
        // edges (3 lines of 2 edges in each direction).
        ASSERT_EQ(after.faces.size(), 4u) << c.transform;
        EXPECT_EQ(after.points.size(), 9u);
        EXPECT_EQ(after.edges, 12);
        for (const auto& f : after.faces) EXPECT_EQ(f.size(), 4u);
        for (double a : areas("planeShape")) EXPECT_NEAR(a, 1.0, 1e-9) << c.transform;
        // Every new face has the centre as a corner.
        int centre = -1;
        for (std::size_t v = 0; v < after.points.size(); ++v)
            if (after.points[v].isEquivalent(MPoint(0, 0, 0), 1e-9)) centre = int(v);
        ASSERT_GE(centre, 0);
        for (const auto& f : after.faces) EXPECT_NE(std::find(f.begin(), f.end(), centre), f.end());
        // The object selected with the face stays, face 0 is kept as one quarter, and the three
        // new faces follow as f[1:3].
        EXPECT_EQ(selection(), "other plane.f[0] plane.f[1:3]");

        // Undo, redo and undo again must each reproduce the earlier mesh exactly along with the
        // matching selection, so undo and redo replay the same cuts.
        ok("undo");
        EXPECT_TRUE(state("planeShape") == before) << c.transform;
        EXPECT_EQ(selection(), "other plane.f[0]");
        ok("redo");
        EXPECT_TRUE(state("planeShape") == after) << c.transform;
        EXPECT_EQ(selection(), "other plane.f[0] plane.f[1:3]");
        ok("undo");
        EXPECT_TRUE(state("planeShape") == before) << c.transform;
    }
}

TEST_F(MeshEdit, UndoTakesBackOnlyTheCutsOfTheCommand) {
    // Two faces in one command, after a cut of the user's own that must stay.
    ok("polyPlane -n p -w 2 -h 1 -sx 2 -sy 1; polyPlane -n q -sx 1 -sy 1; select -r q; polySplit -ep 0 0.5 -ep 3 0.5;");
    const MeshState plane = state("pShape"), userCut = state("qShape");
    ok("select -r p.f[0] p.f[1]; advSubdivide;");
    EXPECT_EQ(state("pShape").faces.size(), 8u);
    // The new faces come as one range per source face, not merged into a single range.
    EXPECT_EQ(selection(), "p.f[0] p.f[1] p.f[2:4] p.f[5:7]");
    ok("undo");
    // One undo takes back both faces' cuts at once and leaves q's split.
    EXPECT_TRUE(state("pShape") == plane);
    EXPECT_TRUE(state("qShape") == userCut);
    ok("undo");  // the user's own cut is next
    EXPECT_EQ(state("qShape").faces.size(), 1u);
    // A third undo fails with a message about no more commands, so the command left no extra
    // entries on the queue.
    const auto r = run("undo");  // and nothing else
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("no more commands"), std::string::npos) << r.error;
}

TEST_F(MeshEdit, ExtraSideVertexStillGivesFourQuads) {
    // The bottom side has a vertex at its middle: that side's midpoint falls on it.
    makeMesh("m", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 0, -2}, {0, 0, -2}}, {{0, 1, 2, 3, 4}});
    ok("select -r m.f[0]; advSubdivide;");
    const MeshState after = state("mShape");
    ASSERT_EQ(after.faces.size(), 4u);
    EXPECT_EQ(after.points.size(), 9u);  // no second vertex at (1, 0, 0)
    for (const auto& f : after.faces) EXPECT_EQ(f.size(), 4u);
    for (double a : areas("mShape")) EXPECT_NEAR(a, 1.0, 1e-9);
    // No warning either: the face counts as a quad, not as a face of five vertices.
    EXPECT_TRUE(warnings.empty()) << warnings;
    ok("undo");
    EXPECT_EQ(state("mShape").faces, (std::vector<std::vector<int>>{{0, 1, 2, 3, 4}}));
}

TEST_F(MeshEdit, TrianglesAndPentagonsAreSkippedWithAWarning) {
    // Three faces, selected together: a triangle, a regular pentagon whose five corners are not
    // colinear, and a unit quad.
    makeMesh("m",
             {{0, 0, 0}, {1, 0, 0}, {0, 1, 0},                                               // triangle
              {4, 0, 0}, {3.31, 0.95, 0}, {2.19, 0.59, 0}, {2.19, -0.59, 0}, {3.31, -0.95, 0},  // pentagon
              {5, 0, 0}, {6, 0, 0}, {6, 1, 0}, {5, 1, 0}},                                   // quad
             {{0, 1, 2}, {3, 4, 5, 6, 7}, {8, 9, 10, 11}});
    ok("select -r m.f[0:2]; advSubdivide;");
    // Warnings name the shape by full path and the face by index, with its count of non-colinear
    // vertices.
    EXPECT_NE(warnings.find("Skipping subdivision of |m|mShape face 0.  It has 3 non-colinear vertices, not the desired 4."),
              std::string::npos)
        << warnings;
    EXPECT_NE(warnings.find("Skipping subdivision of |m|mShape face 1.  It has 5 non-colinear vertices, not the desired 4."),
              std::string::npos)
        << warnings;
    const MeshState after = state("mShape");
    // Only the quad, face 2, is cut: it keeps its index and adds faces 3 to 5, while faces 0 and 1
    // keep their vertex lists.
    EXPECT_EQ(after.faces.size(), 6u);  // the quad was still cut
    EXPECT_EQ(after.faces[0], (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(after.faces[1], (std::vector<int>{3, 4, 5, 6, 7}));
    EXPECT_EQ(selection(), "m.f[0:2] m.f[3:5]");
    // Only faces of meshes are cut: a plain object passes through.
    reset();
    // A whole cube selected as an object, with no faces picked, keeps its six faces and the
    // selection is unchanged.
    ok("polyCube -n c; select -r c; advSubdivide;");
    EXPECT_EQ(state("cShape").faces.size(), 6u);
    EXPECT_EQ(selection(), "c");
}

TEST_F(MeshEdit, EditsRunWithTheUndoSwitchOffStayOffTheQueue) {
    ok("polyPlane -n p -sx 1 -sy 1; select -r p;");
    // executeCommand's last argument turns undo off here, so this split never reaches the queue
    // and the undo below fails.
    ASSERT_FALSE(MGlobal::executeCommand("polySplit -ep 0 0.5 -ep 3 0.5", false, false).error());
    EXPECT_EQ(state("pShape").faces.size(), 2u);
    EXPECT_FALSE(run("undo").ok);
    // This time undo is on, so one undo takes back only this three-edge split, leaving the earlier
    // two faces.
    ASSERT_FALSE(MGlobal::executeCommand("polySplit -ep 1 0.5 -ep 6 0.5 -ep 2 0.5", false, true).error());
    EXPECT_EQ(state("pShape").faces.size(), 4u);
    ok("undo");
    EXPECT_EQ(state("pShape").faces.size(), 2u);
}

}  // namespace
