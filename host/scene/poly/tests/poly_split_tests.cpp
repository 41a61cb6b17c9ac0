// The polySplit command.
#include "poly_fixture.h"

namespace {

// ------------------------------------------------------------ polySplit

TEST_F(Poly, SplitThroughEdgeMidpoints) {
    ok("polyPlane -sx 1 -sy 1 -ch off -n p; select -r p;");
    // Edges 0 (0-1) and 3 (2-3) are opposite sides: one cut through the middle.
    ok("polySplit -ep 0 0.5 -ep 3 0.5");
    const Mesh& a = mesh("pShape");
    ASSERT_EQ(a.numVertices(), 6);
    ASSERT_EQ(a.numFaces(), 2);
    ASSERT_EQ(a.numEdges(), 7);
    expectNear(a.points()[4], 0, 0, 0.5, "point on edge 0");
    expectNear(a.points()[5], 0, 0, -0.5, "point on edge 3");
    EXPECT_EQ(std::make_pair(a.edge(6).v0, a.edge(6).v1), std::make_pair(4, 5));  // the cut is the last edge
    EXPECT_EQ(std::make_pair(a.edge(0).v0, a.edge(0).v1), std::make_pair(0, 4));  // split edge keeps its first half
    EXPECT_NEAR(a.area(), 1.0, 1e-9);
    for (int f = 0; f < 2; ++f) {
        EXPECT_NEAR(a.faceArea(f), 0.5, 1e-9);
        EXPECT_GT(a.faceNormal(f).y, 0.99);
        ASSERT_TRUE(a.faceHasUVs(0, f));
        // UVs follow the points: u = x + 0.5, v = 0.5 - z.
        for (int i = 0; i < a.faceCount(f); ++i) {
            int id = a.uvId(0, a.faceOffset(f) + i);
            Vec3f p = a.points()[a.faceVertex(f, i)];
            EXPECT_NEAR(a.uvSet(0).u[id], p.x + 0.5, 1e-6);
            EXPECT_NEAR(a.uvSet(0).v[id], 0.5 - p.z, 1e-6);
        }
    }
    // The second cut of a quad subdivision: across, through the middle of the first cut.
    ok("polySplit -ep 1 0.5 -ep 6 0.5 -ep 2 0.5 p");
    const Mesh& b = mesh("pShape");
    EXPECT_EQ(b.numVertices(), 9);
    EXPECT_EQ(b.numFaces(), 4);
    EXPECT_EQ(b.numEdges(), 12);
    for (int f = 0; f < 4; ++f) {
        EXPECT_EQ(b.faceCount(f), 4) << f;
        EXPECT_NEAR(b.faceArea(f), 0.25, 1e-9) << f;
    }
    std::string err;
    EXPECT_TRUE(b.validate(&err)) << err;
}

// polySplit is undoable: undo gives back exactly the mesh before the cut,
// history connection and tweaks included; redo makes the cut again.
TEST_F(Poly, SplitUndoRestoresTheMeshExactly) {
    host::plugins::registerPluginCommands(interpreter());
    ok("polyPlane -sx 1 -sy 1 -n p; setAttr pShape.pt[2] -type float3 0 1 0; select -r p;");
    Mesh before = mesh("pShape");
    ok("polySplit -ep 0 0.5 -ep 3 0.5");
    Mesh cut = mesh("pShape");
    ASSERT_EQ(cut.numFaces(), 2);
    ok("polySplit -ep 1 0.5 -ep 6 0.5 -ep 2 0.5 p");
    ASSERT_EQ(mesh("pShape").numFaces(), 4);
    ok("undo");
    {
        SCOPED_TRACE(__LINE__);
        expectSameMesh(mesh("pShape"), cut);
    }
    ok("undo");
    {
        SCOPED_TRACE(__LINE__);
        expectSameMesh(mesh("pShape"), before);
    }
    // The history drives the shape again, with its tweak kept.
    ok("setAttr polyPlane1.width 3");
    expectNear(mesh("pShape").points()[1], 1.5, 0, 0.5, "history after undo");
    expectNear(mesh("pShape").points()[2], -1.5, 1, -0.5, "tweak after undo");
    ok("setAttr polyPlane1.width 1");
    ok("redo");
    {
        SCOPED_TRACE(__LINE__);
        expectSameMesh(mesh("pShape"), cut);
    }
    ok("setAttr polyPlane1.width 3");
    {
        SCOPED_TRACE(__LINE__);
        expectSameMesh(mesh("pShape"), cut);
    }  // baked again: history no longer matters
    ok("redo");
    EXPECT_EQ(mesh("pShape").numFaces(), 4);
    ok("undo; undo;");
    ok("setAttr polyPlane1.width 1");  // the history is back in charge
    {
        SCOPED_TRACE(__LINE__);
        expectSameMesh(mesh("pShape"), before);
    }
    // A failed split records nothing to undo.
    ok("select -r p; polySplit -ep 0 0.5 -ep 3 0.5");
    EXPECT_FALSE(run("polySplit -ep 0 0.5 -ep 40 0.5").ok);
    ok("undo");
    {
        SCOPED_TRACE(__LINE__);
        expectSameMesh(mesh("pShape"), before);
    }
    // Undo after the mesh is gone fails without touching anything else.
    ok("polySplit -ep 0 0.5 -ep 3 0.5; delete p;");
    auto r = run("undo");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("Undo of polySplit failed"), std::string::npos) << r.error;
}

// undoInfo answers the undo queue's real switch: "-st off" stops recording
// and empties the queue, "-swf off" stops recording and keeps it.
TEST_F(Poly, UndoInfoStateIsTheUndoQueueSwitch) {
    host::plugins::registerPluginCommands(interpreter());
    struct BackOn {
        ~BackOn() { interpreter().execute("undoInfo -st on", "", false); }
    } backOn;
    auto state = [&](const std::string& query) {
        auto r = run(query);
        EXPECT_TRUE(r.ok) << query << ": " << r.error;
        return r.value.asInt();
    };
    EXPECT_EQ(state("undoInfo -q -st"), 1);
    EXPECT_EQ(state("undoInfo -query -state"), 1);
    ok("polyPlane -sx 1 -sy 1 -n p; select -r p;");
    Mesh before = mesh("pShape");
    ok("polySplit -ep 0 0.5 -ep 3 0.5");
    Mesh cut = mesh("pShape");

    ok("undoInfo -swf off");  // off, the cut stays on the queue
    EXPECT_EQ(state("undoInfo -q -st"), 0);
    EXPECT_EQ(state("undoInfo -q -swf"), 0);
    ok("polySplit -ep 1 0.5 -ep 6 0.5 p");  // not recorded
    ASSERT_EQ(mesh("pShape").numFaces(), 3);
    ok("undoInfo -swf on; undo");  // the first cut is the last thing recorded
    {
        SCOPED_TRACE(__LINE__);
        expectSameMesh(mesh("pShape"), before);
    }
    ok("redo");
    {
        SCOPED_TRACE(__LINE__);
        expectSameMesh(mesh("pShape"), cut);
    }
    EXPECT_EQ(state("undoInfo -q -st"), 1);

    ok("polySplit -ep 1 0.5 -ep 6 0.5 p");
    ok("undoInfo -st off");  // off and the queue emptied
    EXPECT_EQ(state("undoInfo -q -st"), 0);
    ok("undoInfo -st 1");
    EXPECT_EQ(state("undoInfo -q -st"), 1);
    const int faces = mesh("pShape").numFaces();
    auto r = run("undo");  // nothing left to take back
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("no more commands to undo"), std::string::npos) << r.error;
    EXPECT_EQ(mesh("pShape").numFaces(), faces);
    EXPECT_FALSE(run("undoInfo -st maybe").ok);
}

TEST_F(Poly, SplitEndpointsAndErrors) {
    // A cut between two existing corners (t snapped to the ends).
    ok("polyPlane -sx 1 -sy 1 -n p; select -r p;");
    ok("polySplit -ep 0 0 -ep 3 1");  // vertex 0 to vertex 3: a diagonal
    const Mesh& m = mesh("pShape");
    EXPECT_EQ(m.numVertices(), 4);
    EXPECT_EQ(m.numFaces(), 2);
    EXPECT_EQ(m.faceCount(0), 3);
    // The edit is baked in: changing the creation node no longer matters.
    ok("setAttr polyPlane1.width 5");
    EXPECT_EQ(mesh("pShape").numFaces(), 2);
    struct Case {
        const char* mel;
        const char* msg;
    };
    const std::vector<Case> cases = {
        {"polySplit -ep 0 0.5", "at least two edge points"},
        {"polySplit -ep 0 0.5 -ep 40 0.5", "edge 40 does not exist"},
        {"polySplit -ep 0 1.5 -ep 3 0.5", "must lie in 0..1"},
        {"polySplit -ep 0 0.5 -ep 0 0.25", "split twice"},
        {"polySplit -fp 0 0.3 0.3 0.3 -ep 0 0.5", "not supported"},
        {"select -cl; polySplit -ep 0 0.5 -ep 3 0.5", "no polygon mesh"},
    };
    for (const Case& c : cases) {
        ok("select -r p;");
        int faces = mesh("pShape").numFaces();
        auto r = run(c.mel);
        EXPECT_FALSE(r.ok) << c.mel;
        EXPECT_NE(r.error.find(c.msg), std::string::npos) << c.mel << ": " << r.error;
        EXPECT_EQ(mesh("pShape").numFaces(), faces) << c.mel;
    }
    // Points that share no face.
    Mesh cube;
    std::string err;
    ASSERT_TRUE(host::scene::primitives::makeCube({}, Vec3(0, 1, 0), true, cube, &err));
    Mesh before = cube;
    EXPECT_FALSE(host::scene::splitMesh(cube, {{0, 0.5}, {9, 0.5}}, &err));  // bottom-front and back-top edges
    EXPECT_NE(err.find("do not lie on one face"), std::string::npos) << err;
    EXPECT_EQ(cube.numVertices(), before.numVertices());
}

}  // namespace
