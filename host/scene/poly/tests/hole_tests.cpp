// Faces with holes: from files, through history, and bad holes.
#include "poly_fixture.h"

namespace {

// ------------------------------------------------------------ faces with holes

// A 4 x 4 square in the xy plane (normal +z) with a 2 x 2 square hole, as
// scene files store it: the outline, then the hole walked the other way.
const char* kHoledFile = R"(createNode transform -n "frame";
createNode mesh -n "frameShape" -p "frame";
	setAttr ".uvst[0].uvsn" -type "string" "map1";
	setAttr -s 8 ".uvst[0].uvsp[0:7]" -type "float2" 0 0 1 0 1 1 0 1 0.25 0.25 0.75 0.25 0.75 0.75 0.25 0.75;
	setAttr -s 8 ".vt[0:7]"  -2 -2 0 2 -2 0 2 2 0 -2 2 0 -1 -1 0 1 -1 0 1 1 0 -1 1 0;
	setAttr -s 8 ".ed[0:7]"  0 1 0 1 2 0 2 3 0 3 0 0 4 5 0 5 6 0 6 7 0 7 4 0;
	setAttr -s 1 -ch 8 ".fc[0]" -type "polyFaces"
		f 4 0 1 2 3
		h 4 -8 -7 -6 -5
		mu 0 8 0 1 2 3 4 7 6 5;
)";

TEST_F(Poly, FacesWithHolesKeepTheirHoles) {
    ok(kHoledFile);
    const Mesh& m = mesh("frameShape");
    ASSERT_EQ(m.numFaces(), 1);
    EXPECT_EQ(m.numVertices(), 8);
    // The face's corners: the outline's, then the hole's.
    EXPECT_EQ(faceVerts(m, 0), (std::vector<int>{0, 1, 2, 3, 4, 7, 6, 5}));
    EXPECT_EQ(faceUVs(m, 0), (std::vector<int>{0, 1, 2, 3, 4, 7, 6, 5}));
    ASSERT_TRUE(m.faceHasHoles(0));
    ASSERT_EQ(m.faceLoopCount(0), 2);
    EXPECT_EQ(m.faceLoopStart(0, 1), 4);
    EXPECT_EQ(m.faceLoopSize(0, 1), 4);
    EXPECT_EQ(m.nextCorner(0, 7), 4);  // corners wrap within their own loop
    EXPECT_EQ(m.prevCorner(0, 4), 7);
    EXPECT_EQ(m.nextCorner(0, 3), 0);
    // The hole stays open: the triangles cover the frame only.
    EXPECT_NEAR(m.faceArea(0), 12.0, 1e-9);
    EXPECT_EQ(m.faceTriangleCount(0), 8);
    const auto& tri = m.faceTriangles(0);
    for (size_t t = 0; t + 2 < tri.size(); t += 3) {
        Vec3 c;
        for (int k = 0; k < 3; ++k) c += m.points()[size_t(m.faceVertex(0, tri[t + size_t(k)]))].d();
        c = c * (1.0 / 3);
        EXPECT_FALSE(std::fabs(c.x) < 1 && std::fabs(c.y) < 1) << "triangle " << t / 3 << " lies in the hole";
        Vec3 a = m.points()[size_t(m.faceVertex(0, tri[t]))].d(), b = m.points()[size_t(m.faceVertex(0, tri[t + 1]))].d(),
             d = m.points()[size_t(m.faceVertex(0, tri[t + 2]))].d();
        EXPECT_GT((b - a).cross(d - a).z, 0) << "triangle " << t / 3 << " faces the wrong way";
    }
    EXPECT_NEAR(m.faceNormal(0).z, 1.0, 1e-12);
    for (int fv = 0; fv < m.numFaceVertices(); ++fv) EXPECT_NEAR(m.faceVertexNormal(fv).z, 1.0, 1e-9) << fv;
    host::scene::MeshHit hit;
    ASSERT_TRUE(m.closestPoint(Vec3(0, 0, 1), hit));
    EXPECT_NEAR(hit.distance, std::sqrt(2.0), 1e-9);  // nearest is the hole's rim, not its middle
    EXPECT_TRUE(warnings.empty()) << warnings.front();

    // Saved and read back, the hole is still there.
    std::vector<std::string> lines = host::scene::meshSetAttrStatements(m);
    std::string joined;
    for (const std::string& l : lines) joined += l + "\n";
    EXPECT_NE(joined.find("h 4 -8 -7 -6 -5"), std::string::npos) << joined;
    Mesh before = m;
    std::string text = host::files::mayaAsciiText({});
    host::scene::scene().newScene();
    host::files::MaReadResult r = host::files::readMayaAsciiText(text, "holes.ma");
    ASSERT_TRUE(r.ok) << r.error;
    expectSameMesh(mesh("frameShape"), before);
    EXPECT_TRUE(mesh("frameShape").faceHasHoles(0));

    // A mesh with holes is not split (the cut would lose them), and says so.
    ok("select -r frame;");
    auto split = run("polySplit -ep 0 0.5 -ep 2 0.5");
    EXPECT_FALSE(split.ok);
    EXPECT_NE(split.error.find("holes"), std::string::npos) << split.error;
    EXPECT_TRUE(mesh("frameShape").faceHasHoles(0));
}

TEST_F(Poly, HoledFacesThroughHistoryAndBadHoles) {
    // Deleting another face keeps the hole of the face that stays; deleting
    // the holed face takes its hole with it.
    std::string file = kHoledFile;
    file = file.substr(0, file.find("\tsetAttr -s 8 \".vt")) +
           "\tsetAttr -s 11 \".vt[0:10]\"  -2 -2 0 2 -2 0 2 2 0 -2 2 0 -1 -1 0 1 -1 0 1 1 0 -1 1 0 3 0 0 4 0 0 3 1 0;\n"
           "\tsetAttr -s 11 \".ed[0:10]\"  0 1 0 1 2 0 2 3 0 3 0 0 4 5 0 5 6 0 6 7 0 7 4 0 8 9 0 9 10 0 10 8 0;\n"
           "\tsetAttr -s 2 -ch 11 \".fc[0:1]\" -type \"polyFaces\" f 4 0 1 2 3 h 4 -8 -7 -6 -5 mu 0 8 0 1 2 3 4 7 6 5"
           " f 3 8 9 10;\n";
    ok(file);
    ok("setAttr frameShape.io yes; rename frameShape frameOrig; createNode mesh -n frameShape -p frame;"
       "createNode deleteComponent -n dc; setAttr dc.dc -type componentList 1 \"f[1]\";"
       "connectAttr frameOrig.worldMesh[0] dc.inputGeometry; connectAttr dc.outputGeometry frameShape.inMesh;");
    {
        const Mesh& m = mesh("frameShape");
        ASSERT_EQ(m.numFaces(), 1);
        EXPECT_EQ(m.numVertices(), 8);
        EXPECT_TRUE(m.faceHasHoles(0));
        EXPECT_NEAR(m.faceArea(0), 12.0, 1e-9);
        EXPECT_EQ(faceUVs(m, 0), (std::vector<int>{0, 1, 2, 3, 4, 7, 6, 5}));
    }
    ok("setAttr dc.dc -type componentList 1 \"f[0]\";");
    {
        const Mesh& m = mesh("frameShape");
        ASSERT_EQ(m.numFaces(), 1);
        EXPECT_EQ(m.numVertices(), 3);
        EXPECT_FALSE(m.faceHasHoles(0));
        EXPECT_TRUE(m.holeStarts().empty());
    }
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    // An edge of a hole cannot merge two faces: it stays, with one warning.
    ok("setAttr dc.dc -type componentList 1 \"e[4]\";");
    {
        const Mesh& m = mesh("frameShape");
        ASSERT_EQ(m.numFaces(), 2);
        EXPECT_TRUE(m.faceHasHoles(0));
        EXPECT_EQ(m.numEdges(), 11);
    }
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("edge 4 bounds a hole"), std::string::npos) << warnings[0];

    struct Case {
        const char* faces;
        const char* msg;
    } cases[] = {
        {"f 4 0 1 2 3 h 3 -8 -7 -6", "hole edges do not form a loop"},
        {"f 4 0 1 2 3 h 4 -8 -7 -6", "hole declares 4 ids but holds 3"},
        {"f 4 0 1 2 3 h 2 4 5", "hole with 2 edges"},
        {"f 4 0 1 2 3 h 4 -8 -7 -6 -12", "edge 11"},
        {"f 4 0 1 2 3 h 4 -8 -7 -6 -5 mu 0 5 0 1 2 3 4", "8 corners but 5 UV ids"},
    };
    for (const Case& c : cases) {
        host::scene::scene().newScene();
        std::string text = kHoledFile;
        text = text.substr(0, text.find("\tsetAttr -s 1 -ch 8")) + "\tsetAttr -s 1 -ch 8 \".fc[0]\" -type \"polyFaces\" " +
               c.faces + ";\n";
        host::files::MaReadResult r = host::files::readMayaAsciiText(text, "bad.ma");
        warnings.clear();
        bool failed = !r.ok || r.errors > 0 || host::scene::shapeGeometry(host::scene::scene().find("frameShape")) == nullptr;
        std::string all = r.ok ? r.firstError : r.error;
        for (const std::string& w : warnings) all += "\n" + w;
        EXPECT_TRUE(failed) << c.faces;
        EXPECT_NE(all.find(c.msg), std::string::npos) << c.faces << ": " << all;
    }
    // A bad face after one with holes is named by its own index.
    host::scene::scene().newScene();
    std::string text = kHoledFile;
    text = text.substr(0, text.find("\tsetAttr -s 1 -ch 8")) +
           "\tsetAttr -s 2 -ch 12 \".fc[0:1]\" -type \"polyFaces\" f 4 0 1 2 3 h 4 -8 -7 -6 -5 f 4 0 1 -3 3;\n";
    ASSERT_TRUE(host::files::readMayaAsciiText(text, "bad.ma").ok);
    warnings.clear();
    EXPECT_EQ(host::scene::shapeGeometry(host::scene::scene().find("frameShape")), nullptr);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("face 1: face edges do not form a loop"), std::string::npos) << warnings[0];
    host::scene::scene().newScene();
}

}  // namespace
