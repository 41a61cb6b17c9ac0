// polyReduce on a flat plane of 2 by 2 quads (8 triangles once cut), as
// its corners and border edges let it be counted by hand.
#include <algorithm>
#include "poly_fixture.h"

namespace {

double area(const Mesh& m) {
    double a = 0;
    for (int f = 0; f < m.numFaces(); ++f) {
        Vec3 p0 = m.points()[size_t(m.faceVertex(f, 0))].d();
        for (int i = 1; i + 1 < m.faceCount(f); ++i) {
            Vec3 e1 = m.points()[size_t(m.faceVertex(f, i))].d() - p0, e2 = m.points()[size_t(m.faceVertex(f, i + 1))].d() - p0;
            a += 0.5 * std::sqrt(std::pow(e1.y * e2.z - e1.z * e2.y, 2) + std::pow(e1.z * e2.x - e1.x * e2.z, 2) +
                                 std::pow(e1.x * e2.y - e1.y * e2.x, 2));
        }
    }
    return a;
}

TEST_F(Poly, ReduceCountsAndBorders) {
    struct Case {
        const char* settings;
        int verts;
        const char* stopped;  // the warning's count when the kept border holds it short
    } cases[] = {
        // The border kept: only the middle vertex can go, into a border
        // neighbour; its four triangles become two. Half of 9 was asked for.
        {"setAttr red.percentage 50;", 8, "stopped at 8 vertices, not 5"},
        // Border free to move along itself: down to the four corners and
        // one more, the outline unchanged.
        {"setAttr red.keepBorder 0; setAttr red.termination 1; setAttr red.vertexCount 5;", 5, nullptr},
        // About four triangles: two vertices go.
        {"setAttr red.keepBorder 0; setAttr red.termination 2; setAttr red.triangleCount 4;", 7, nullptr},
    };
    for (const Case& c : cases) {
        host::scene::scene().newScene();
        warnings.clear();
        // The plane's edges are all hard: these cases are about the border.
        ok("polyPlane -n p -sx 2 -sy 2 -ch 0; createNode polyReduce -n red; setAttr red.keepHardEdge 0;"
           "connectAttr pShape.outMesh red.inputPolymesh; createNode transform -n r; createNode mesh -n rShape -p r;"
           "connectAttr red.output rShape.inMesh;");
        const Mesh in = mesh("pShape");
        ok(c.settings);
        const Mesh& m = mesh("rShape");
        ASSERT_EQ(m.numVertices(), c.verts) << c.settings;
        // A triangulated disc: faces = 2 vertices - outline vertices - 2.
        int outline = 0;
        for (const Vec3f& p : m.points())
            if (std::fabs(std::fabs(p.x) - 0.5) < 1e-9 || std::fabs(std::fabs(p.z) - 0.5) < 1e-9) ++outline;
        EXPECT_EQ(m.numFaces(), 2 * c.verts - outline - 2) << c.settings;
        for (int f = 0; f < m.numFaces(); ++f) EXPECT_EQ(m.faceCount(f), 3);
        EXPECT_NEAR(area(m), 1.0, 1e-9) << c.settings;
        for (const Vec3f& p : m.points()) EXPECT_NEAR(p.y, 0, 1e-9) << c.settings;
        // The corners stay, and stay in their order.
        std::vector<int> corners;
        for (int v = 0; v < m.numVertices(); ++v)
            if (std::fabs(std::fabs(m.points()[size_t(v)].x) - 0.5) < 1e-9 && std::fabs(std::fabs(m.points()[size_t(v)].z) - 0.5) < 1e-9)
                corners.push_back(v);
        EXPECT_EQ(corners.size(), 4u) << c.settings;
        if (c.verts == 8) {
            // Every vertex but the middle one, in its place and order.
            for (int v = 0, w = 0; v < 9; ++v) {
                if (v == 4) continue;
                expectNear(m.points()[size_t(w++)], in.points()[size_t(v)].x, 0, in.points()[size_t(v)].z, "vertex " + std::to_string(v));
            }
        }
        ASSERT_EQ(warnings.size(), c.stopped ? 2u : 1u) << c.settings;
        for (const auto& w : warnings) EXPECT_NE(w.find("red (polyReduce): "), std::string::npos) << w;
        if (c.stopped) {
            EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(),
                                    [&](const std::string& w) { return w.find(c.stopped) != std::string::npos; }))
                << c.settings;
        }
    }
}

// A plane's edges are all hard: kept, they hold every vertex, and the node
// says it stopped short rather than hand back the mesh as if reduced.
TEST_F(Poly, ReduceHeldByKeptHardEdgesSaysSo) {
    ok("polyPlane -n p -sx 2 -sy 2 -ch 0; createNode polyReduce -n red; setAttr red.keepBorder 0;"
       "setAttr red.termination 1; setAttr red.vertexCount 5; connectAttr pShape.outMesh red.inputPolymesh;"
       "createNode transform -n r; createNode mesh -n rShape -p r; connectAttr red.output rShape.inMesh;");
    EXPECT_EQ(mesh("rShape").numVertices(), 9);
    bool said = false;
    for (const auto& w : warnings) said = said || w.find("red (polyReduce): stopped at 9 vertices, not 5") != std::string::npos;
    EXPECT_TRUE(said);
    // Not kept, the same plane goes down to what was asked.
    ok("setAttr red.keepHardEdge 0;");
    EXPECT_EQ(mesh("rShape").numVertices(), 5);
}

// Counts and percentages no int holds, or NaN, mean "keep all" or "as few
// as may be", never an undefined conversion.
TEST_F(Poly, ReduceCountsBeyondRange) {
    struct Case {
        const char* settings;
        bool reduced;
    };
    const Case cases[] = {
        {"setAttr red.termination 1; setAttr red.vertexCount 1e300;", false},
        {"setAttr red.termination 1; setAttr red.vertexCount -1e300;", true},
        {"setAttr red.termination 2; setAttr red.triangleCount 1e300;", false},
        {"setAttr red.termination 2; setAttr red.triangleCount -1e300;", true},
        {"setAttr red.percentage 1e300;", true},
        {"float $inf = 1e308 * 10; setAttr red.percentage ($inf - $inf);", false},
    };
    for (const Case& c : cases) {
        host::scene::scene().newScene();
        ok(std::string("polySphere -n s -sx 12 -sy 8 -ch 0; createNode polyReduce -n red;") + c.settings +
           "connectAttr sShape.outMesh red.inputPolymesh; createNode transform -n r; createNode mesh -n rShape -p r;"
           "connectAttr red.output rShape.inMesh;");
        const int in = mesh("sShape").numVertices();
        const Mesh& m = mesh("rShape");
        ASSERT_GT(m.numVertices(), 0) << c.settings;
        if (c.reduced) EXPECT_LT(m.numVertices(), in / 2) << c.settings;
        else EXPECT_EQ(m.numVertices(), in) << c.settings;
    }
}

// On a sphere the cheapest place for a collapse is mostly a new point;
// keepOriginalVertices keeps every vertex where it was. Settings this host
// does not follow are named.
TEST_F(Poly, ReduceKeepsOriginalVerticesAndNamesWhatItIgnores) {
    struct Case {
        const char* settings;
        bool allOriginal;
        const char* named;  // a warning to find, "" for none beyond the usual one
    };
    const Case cases[] = {
        {"", false, ""},
        {"setAttr red.keepOriginalVertices 1;", true, ""},
        {"setAttr red.useVirtualSymmetry 1;", false, "virtual symmetry is not followed"},
        {"setAttr red.triangulate 0;", false, "the result is triangles"},
    };
    for (const Case& c : cases) {
        host::scene::scene().newScene();
        warnings.clear();
        ok(std::string("polySphere -n s -sx 12 -sy 8 -ch 0; createNode polyReduce -n red; setAttr red.percentage 50;") + c.settings +
           "connectAttr sShape.outMesh red.inputPolymesh; createNode transform -n r; createNode mesh -n rShape -p r;"
           "connectAttr red.output rShape.inMesh;");
        const Mesh in = mesh("sShape");
        const Mesh& m = mesh("rShape");
        ASSERT_GT(m.numVertices(), 0) << c.settings;
        EXPECT_LT(m.numVertices(), in.numVertices()) << c.settings;
        int moved = 0;
        for (const Vec3f& p : m.points()) {
            bool found = false;
            for (const Vec3f& q : in.points()) found = found || p == q;
            moved += found ? 0 : 1;
        }
        if (c.allOriginal) EXPECT_EQ(moved, 0) << c.settings;
        else EXPECT_GT(moved, 0) << c.settings;
        bool named = !*c.named;
        for (const auto& w : warnings) named = named || w.find(c.named) != std::string::npos;
        EXPECT_TRUE(named) << c.settings;
    }
}

// A flat 4 by 4 plane of side 4, soft but for a hard line along x = 0; a
// UV cut along z = 0 (values equal, ids split). With the border kept, the
// inner vertices are the only ones that may go, and whether the last can
// depends on the order; with both lines, the crossing stays and all else
// inside goes. With the border free, the lines' ends and
// crossing and the plane's corners are what must stay.
TEST_F(Poly, ReduceKeepsHardEdgesAndUVSeams) {
    struct Case {
        const char* settings;
        int fewest, most;  // vertices
        bool hardLine, seamLine;  // the line must come out whole
        std::vector<std::pair<double, double>> stay;  // (x, z) of vertices that must stay put
    };
    const std::vector<std::pair<double, double>> corners = {{-2, -2}, {2, -2}, {-2, 2}, {2, 2}};
    auto with = [&](std::vector<std::pair<double, double>> more) {
        more.insert(more.end(), corners.begin(), corners.end());
        return more;
    };
    const Case cases[] = {
        {"", 17, 17, true, true, with({{0, 0}})},
        {"setAttr red.keepHardEdge 0; setAttr red.keepMapBorder 0;", 16, 17, false, false, corners},
        {"setAttr red.keepMapBorder 0;", 16, 17, true, false, corners},
        {"setAttr red.keepHardEdge 0;", 16, 17, false, true, corners},
        {"setAttr red.keepOriginalVertices 1;", 17, 17, true, true, with({{0, 0}})},
        // Asked for 9, the most that may go; the order may leave a few more.
        {"setAttr red.keepBorder 0; setAttr red.termination 1; setAttr red.vertexCount 9;", 9, 12, true, true,
         with({{0, 0}, {0, -2}, {0, 2}, {-2, 0}, {2, 0}})},
    };
    for (const Case& c : cases) {
        host::scene::scene().newScene();
        warnings.clear();
        ok("polyPlane -n p -w 4 -h 4 -sx 4 -sy 4 -ch 0;");
        std::string hardList, cutList;
        {
            const Mesh& plane = mesh("pShape");
            for (int e = 0; e < plane.numEdges(); ++e) {
                const Vec3f a = plane.points()[size_t(plane.edge(e).v0)], b = plane.points()[size_t(plane.edge(e).v1)];
                if (a.x == 0 && b.x == 0) hardList += " \"e[" + std::to_string(e) + "]\"";
                if (a.z == 0 && b.z == 0) cutList += " \"e[" + std::to_string(e) + "]\"";
            }
        }
        ok("createNode polySoftEdge -n soft; setAttr soft.a 180; setAttr soft.ics -type componentList 1 \"e[*]\";"
           "connectAttr pShape.outMesh soft.ip; createNode polySoftEdge -n crease; setAttr crease.a 0;"
           "setAttr crease.ics -type componentList 4" + hardList + "; connectAttr soft.out crease.ip;"
           "createNode polyMapCut -n cut; setAttr cut.ics -type componentList 4" + cutList + "; connectAttr crease.out cut.ip;"
           "createNode polyReduce -n red; setAttr red.percentage 50; connectAttr cut.out red.inputPolymesh;"
           "createNode transform -n r; createNode mesh -n rShape -p r; connectAttr red.output rShape.inMesh;"
           "createNode transform -n i; createNode mesh -n iShape -p i; connectAttr cut.out iShape.inMesh;");
        const Mesh in = mesh("iShape");
        ok(c.settings);
        const Mesh& m = mesh("rShape");
        EXPECT_GE(m.numVertices(), c.fewest) << c.settings;
        EXPECT_LE(m.numVertices(), c.most) << c.settings;
        for (const auto& [x, z] : c.stay) {
            bool found = false;
            for (const Vec3f& p : m.points()) found = found || (p.x == x && p.y == 0 && p.z == z);
            EXPECT_TRUE(found) << c.settings << " (" << x << ", " << z << ") moved or went";
        }
        // A line comes out whole: every edge of its kind on it, end to end.
        auto uvOf = [&](int f, int v) { return m.uvId(0, m.findCorner(f, v)); };
        double hardLength = 0, seamLength = 0;
        for (int e = 0; e < m.numEdges(); ++e) {
            const Vec3f a = m.points()[size_t(m.edge(e).v0)], b = m.points()[size_t(m.edge(e).v1)];
            const double len = (b.d() - a.d()).length();
            if (!m.edge(e).smooth) {
                if (c.hardLine) { EXPECT_TRUE(a.x == 0 && b.x == 0) << c.settings << " hard edge " << e; }
                hardLength += len;
            }
            const std::vector<int>& fs = m.edgeFaces(e);
            if (fs.size() == 2 && (uvOf(fs[0], m.edge(e).v0) != uvOf(fs[1], m.edge(e).v0) ||
                                   uvOf(fs[0], m.edge(e).v1) != uvOf(fs[1], m.edge(e).v1))) {
                if (c.seamLine) { EXPECT_TRUE(a.z == 0 && b.z == 0) << c.settings << " seam edge " << e; }
                seamLength += len;
            }
        }
        if (c.hardLine) { EXPECT_NEAR(hardLength, 4, 1e-9) << c.settings; }
        if (c.seamLine) { EXPECT_NEAR(seamLength, 4, 1e-9) << c.settings; }
        // Where seams are kept, a corner at one of the plane's points has
        // that point's UV.
        for (int fv = 0; c.seamLine && fv < m.numFaceVertices(); ++fv) {
            const Vec3f p = m.points()[size_t(m.faceVertexList()[size_t(fv)])];
            for (int v = 0; v < in.numVertices(); ++v) {
                if (!(in.points()[size_t(v)] == p)) continue;
                const int ifv = in.findCorner(in.vertexFaces(v)[0], v);
                EXPECT_EQ(m.uvSet(0).u[size_t(m.uvId(0, fv))], in.uvSet(0).u[size_t(in.uvId(0, ifv))]) << c.settings << " corner " << fv;
                EXPECT_EQ(m.uvSet(0).v[size_t(m.uvId(0, fv))], in.uvSet(0).v[size_t(in.uvId(0, ifv))]) << c.settings << " corner " << fv;
            }
        }
    }
}

// A bend in a hard line is its shape: the vertex there stays where it is,
// the straight stretches may lose theirs. keepQuadsWeight, which this host
// does not follow, is named.
TEST_F(Poly, ReduceKeepsTheBendOfAHardLine) {
    // Up x = 0 from the border to the middle, then along z = 0 to the border.
    ok("polyPlane -n p -w 4 -h 4 -sx 4 -sy 4 -ch 0;");
    std::string hardList;
    {
        const Mesh& plane = mesh("pShape");
        for (int e = 0; e < plane.numEdges(); ++e) {
            const Vec3f a = plane.points()[size_t(plane.edge(e).v0)], b = plane.points()[size_t(plane.edge(e).v1)];
            if ((a.x == 0 && b.x == 0 && a.z <= 0 && b.z <= 0) || (a.z == 0 && b.z == 0 && a.x >= 0 && b.x >= 0))
                hardList += " \"e[" + std::to_string(e) + "]\"";
        }
    }
    ok("createNode polySoftEdge -n soft; setAttr soft.a 180; setAttr soft.ics -type componentList 1 \"e[*]\";"
       "connectAttr pShape.outMesh soft.ip; createNode polySoftEdge -n crease; setAttr crease.a 0;"
       "setAttr crease.ics -type componentList 4" + hardList + "; connectAttr soft.out crease.ip;"
       "createNode polyReduce -n red; setAttr red.keepMapBorder 0; setAttr red.keepQuadsWeight 0.5;"
       "setAttr red.termination 1; setAttr red.vertexCount 4; connectAttr crease.out red.inputPolymesh;"
       "createNode transform -n r; createNode mesh -n rShape -p r; connectAttr red.output rShape.inMesh;");
    const Mesh& m = mesh("rShape");
    // The border's 16 and the bend; the line's two inner vertices may go.
    EXPECT_GE(m.numVertices(), 17);
    EXPECT_LE(m.numVertices(), 19);
    int atBend = 0;
    for (const Vec3f& p : m.points()) atBend += p.x == 0 && p.y == 0 && p.z == 0 ? 1 : 0;
    EXPECT_EQ(atBend, 1);
    // The hard line whole: its edges on its two legs, 4 long.
    double length = 0;
    for (int e = 0; e < m.numEdges(); ++e)
        if (!m.edge(e).smooth) {
            const Vec3f a = m.points()[size_t(m.edge(e).v0)], b = m.points()[size_t(m.edge(e).v1)];
            EXPECT_TRUE((a.x == 0 && b.x == 0 && a.z <= 0 && b.z <= 0) || (a.z == 0 && b.z == 0 && a.x >= 0 && b.x >= 0)) << "edge " << e;
            length += (b.d() - a.d()).length();
        }
    EXPECT_NEAR(length, 4, 1e-9);
    bool named = false;
    for (const auto& w : warnings) named = named || w.find("red (polyReduce): keepQuadsWeight is not followed") != std::string::npos;
    EXPECT_TRUE(named);
}

}  // namespace
