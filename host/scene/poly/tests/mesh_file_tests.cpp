// Meshes as scene files store them: reading, building, saving.
#include "poly_fixture.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// ------------------------------------------------------------ file attributes

TEST_F(Poly, SceneFileMeshMatchesTheCreatedCube) {
    ok(kCubeFile);
    ok("polyCube -ch off -n made");
    expectSameMesh(mesh("boxShape"), mesh("madeShape"));
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

TEST_F(Poly, StoredNormalsColoursAndTweaks) {
    std::string file = kCubeFile;
    file += "\tsetAttr \".clst[0].clsn\" -type \"string\" \"colorSet1\";\n"
            "\tsetAttr -s 2 \".clst[0].clsp[0:1]\" 1 0 0 1 0 0 1 0.5;\n"
            "\tsetAttr -s 24 \".n[0:23]\" -type \"float3\" 0 0 1";
    for (int i = 1; i < 24; ++i) file += " 1e+20 1e+20 1e+20";
    file += ";\n\tsetAttr -s 2 \".pt\";\n\tsetAttr \".pt[3]\" -type \"float3\" 0 1 0;\n"
            "\tsetAttr \".pt[7]\" -type \"float3\" 0.25 0 0;\n";
    ok(file);
    const Mesh& m = mesh("boxShape");
    expectNear(m.points()[3], 0.5, 1.5, 0.5, "tweaked vertex 3");
    expectNear(m.points()[7], 0.75, -0.5, -0.5, "tweaked vertex 7");
    expectNear(m.points()[0], -0.5, -0.5, 0.5, "untweaked vertex 0");
    EXPECT_TRUE(m.isNormalLocked(0));
    EXPECT_FALSE(m.isNormalLocked(1));
    ASSERT_EQ(m.numColorSets(), 1);
    EXPECT_EQ(m.colorSet(0).name, "colorSet1");
    EXPECT_FLOAT_EQ(m.colorSet(0).colors[1].a, 0.5f);
    // Tweaks on a shape with history sit on top of what the history makes.
    ok("polyCube -n h; setAttr hShape.pt[0] -type float3 0 0 2;");
    expectNear(mesh("hShape").points()[0], -0.5, -0.5, 2.5, "tweak over history");
    ok("setAttr polyCube1.h 3");
    expectNear(mesh("hShape").points()[0], -0.5, -1.5, 2.5, "tweak over re-evaluated history");
}

// Two quads meeting at a right angle along edge 3 (vertices 0 and 1): a floor
// facing +y and a wall facing +z. The shared edge's file flag decides.
TEST_F(Poly, FileEdgeFlagsDecideHardOrSmoothNormals) {
    struct Case {
        const char* sharedFlag;
        double y, z;  // expected normal at the floor's corners on the shared edge
        int normals;  // entries of the normal array: one per smooth fan around a vertex
    } cases[] = {
        {"0", 1, 0, 8},                            // hard: each face keeps its own normal
        {"1", std::sqrt(0.5), std::sqrt(0.5), 6},  // smooth: one shared, averaged normal at 0 and 1
    };
    for (const Case& c : cases) {
        host::scene::scene().newScene();
        ok(std::string(R"(createNode transform -n "hinge";
createNode mesh -n "hingeShape" -p "hinge";
	setAttr -s 6 ".vt[0:5]" 0 0 0  1 0 0  0 0 1  1 0 1  0 1 0  1 1 0;
	setAttr -s 7 ".ed[0:6]" 0 2 0  2 3 0  3 1 0  0 1 )") + c.sharedFlag + R"(  1 5 0  5 4 0  4 0 0;
	setAttr -s 2 ".fc[0:1]" -type "polyFaces" f 4 0 1 2 -4 f 4 3 4 5 6;
)");
        const Mesh& m = mesh("hingeShape");
        ASSERT_EQ(m.numFaces(), 2);
        expectNear(Vec3f(m.faceNormal(0)), 0, 1, 0, "floor");
        expectNear(Vec3f(m.faceNormal(1)), 0, 0, 1, "wall");
        for (int v : {0, 1}) {
            int floorCorner = m.findCorner(0, v), wallCorner = m.findCorner(1, v);
            ASSERT_GE(floorCorner, 0);
            ASSERT_GE(wallCorner, 0);
            expectNear(Vec3f(m.faceVertexNormal(floorCorner)), 0, c.y, c.z, std::string("floor corner, flag ") + c.sharedFlag);
            // Smooth: the wall's corner shares the averaged normal; hard: its own.
            const bool hard = c.sharedFlag[0] == '0';
            double wy = hard ? 0 : c.y, wz = hard ? 1 : c.z;
            expectNear(Vec3f(m.faceVertexNormal(wallCorner)), 0, wy, wz, std::string("wall corner, flag ") + c.sharedFlag);
        }
        // Corners away from the shared edge see only their own face.
        expectNear(Vec3f(m.faceVertexNormal(m.findCorner(0, 3))), 0, 1, 0, "floor far corner");
        EXPECT_EQ(m.numNormals(), c.normals) << c.sharedFlag;
    }
}

TEST_F(Poly, BadMeshDataFailsWithFileAndLine) {
    const std::string head = R"(createNode mesh -n "m";
	setAttr -s 4 ".vt[0:3]" 0 0 0 1 0 0 1 1 0 0 1 0;
	setAttr -s 4 ".ed[0:3]" 0 1 0 1 2 0 2 3 0 3 0 0;
)";
    struct Case {
        const char* fc;
        const char* msg;
    };
    const std::vector<Case> cases = {
        {"setAttr \".fc[0]\" -type \"polyFaces\" f 4 0 1 2 7;", "names edge 7 but the mesh has 4 edges"},
        {"setAttr \".fc[0]\" -type \"polyFaces\" f 4 0 1 2;", "declares 4 ids but holds 3"},
        {"setAttr \".fc[0]\" -type \"polyFaces\" f 4 0 1 2 3 mu 0 4 0 1;", "declares 4 ids but holds 2"},
        {"setAttr \".fc[0]\" -type \"polyFaces\" f 4 0 1 2 3 zz 1;", "unknown section 'zz'"},
        {"setAttr \".fc[0]\" -type \"polyFaces\" 4 0 1 2 3;", "expected 'f'"},
        {"setAttr \".fc[0]\" -type \"polyFaces\" f x 0 1 2;", "needs a count"},
        {"setAttr \".fc[0]\" -type \"polyFaces\" f 2 0 1;", "at least 3 edges"},
    };
    // A range of faces whose words run out before its last element.
    host::scene::PolyFacesData pf;
    std::vector<std::string> words = {"f", "3", "0", "1", "2"};
    size_t pos = words.size();
    std::string err;
    EXPECT_FALSE(host::scene::parsePolyFaces(words, pos, -1, pf, &err));
    EXPECT_NE(err.find("expected 'f' to start a face, got nothing"), std::string::npos) << err;
    for (const Case& c : cases) {
        host::scene::scene().newScene();
        auto r = run(head + "\t" + c.fc + "\n", "bad.ma");
        EXPECT_FALSE(r.ok) << c.fc;
        EXPECT_NE(r.error.find(c.msg), std::string::npos) << c.fc << ": " << r.error;
        EXPECT_NE(r.error.find("bad.ma"), std::string::npos) << r.error;
        EXPECT_NE(r.error.find("line 4"), std::string::npos) << r.error;
    }
    // Data that only disagrees once the whole mesh is known: a warning naming
    // the shape, and no geometry instead of a broken one.
    // Faces read in bulk (a range long enough for the compact store) name the face refused.
    std::string longRange = "\tsetAttr -s 13 \".fc[0:12]\" -type \"polyFaces\"";
    for (int f = 0; f < 12; ++f) longRange += " f 4 0 1 2 3";
    longRange += " f 4 0 1 -3 3;\n";
    const std::vector<std::pair<std::string, const char*>> late = {
        {head + "\tsetAttr \".fc[0]\" -type \"polyFaces\" f 4 0 1 -3 3;\n", "do not form a loop"},
        {head + "\tsetAttr -s 2 \".fc[0:1]\" -type \"polyFaces\" f 4 0 1 2 3 f 4 0 1 -3 3;\n", "face 1: face edges do not form a loop"},
        {head + longRange, "face 12: face edges do not form a loop"},
        {head + "\tsetAttr \".fc[0]\" -type \"polyFaces\" f 4 0 1 2 3 mu 0 4 0 1 2 3;\n", "UV id 0 out of range"},
        {head + "\tsetAttr \".fc[1]\" -type \"polyFaces\" f 4 0 1 2 3;\n", "face 0 is missing"},
    };
    for (const auto& [text, msg] : late) {
        host::scene::scene().newScene();
        warnings.clear();
        ok(text);
        host::scene::Node* n = host::scene::scene().find("m");
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(host::scene::shapeGeometry(n), nullptr) << msg;
        ASSERT_EQ(warnings.size(), 1u) << msg;
        EXPECT_NE(warnings[0].find(msg), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find("mesh m"), std::string::npos) << warnings[0];
    }
    // Normals that do not fit the faces cost only the normals: the geometry
    // stays, with computed normals and a warning naming the mesh.
    host::scene::scene().newScene();
    warnings.clear();
    ok(head + "\tsetAttr -s 3 \".n[0:2]\" 0 0 1 0 0 1 0 0 1;\n\tsetAttr \".fc[0]\" -type \"polyFaces\" f 4 0 1 2 3;\n");
    host::scene::Node* n = host::scene::scene().find("m");
    ASSERT_NE(n, nullptr);
    auto g = host::scene::shapeGeometry(n);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->mesh.numFaceVertices(), 4);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("Mesh m: .n holds 3 normals for 4 face-vertices; the normals are computed instead."), std::string::npos)
        << warnings[0];
}

TEST_F(Poly, SavedStatementsRebuildTheSameMesh) {
    ok("polySphere -sx 6 -sy 4 -ch off -n ball");
    host::scene::Node* shape = host::scene::scene().find("ballShape");
    ASSERT_NE(shape, nullptr);
    auto g = host::scene::editableShapeGeometry(shape);
    ASSERT_NE(g, nullptr);
    Mesh& m = g->mesh;
    // Things a plain primitive lacks: a second UV set, a colour set, a
    // locked normal, a hard edge, an odd float.
    int s2 = m.createUVSet("lightmap");
    m.setUVs(s2, {0.1f, 0.2f, 0.3f}, {0.7f, 0.8f, 1.0f / 3.0f});
    ASSERT_TRUE(m.setFaceUVIds(s2, 0, {0, 1, 2, 1}));
    int cs = m.createColorSet("paint");
    m.setColorRepresentation(cs, 3);
    m.setVertexColor(cs, 2, {0.25f, 0.5f, 0.75f, 1});
    m.setFaceVertexNormal(5, Vec3(0, 0.6, 0.8));
    m.setEdgeSmooth(3, false);
    m.setPoint(4, Vec3f(0.1f, 1.0f / 7.0f, -3e-8f));
    host::scene::geometryChanged(shape);
    Mesh original = m;

    std::vector<std::string> lines = host::scene::meshSetAttrStatements(original);
    std::string text = "createNode transform -n copy; createNode mesh -n copyShape -p copy;\n";
    for (const std::string& l : lines) text += l + "\n";
    ok(text);
    expectSameMesh(mesh("copyShape"), original);
}

TEST_F(Poly, SceneFilesSaveAndReopenMeshes) {
    ok("polySphere -sx 5 -sy 4 -ch off -n ball; polyCube -n hist; setAttr polyCube1.sw 2;"
       "setAttr histShape.pt[1] -type float3 0 2 0;");
    host::scene::Node* ballShape = host::scene::scene().find("ballShape");
    ASSERT_NE(ballShape, nullptr);
    auto g = host::scene::editableShapeGeometry(ballShape);
    g->mesh.setFaceVertexNormal(2, Vec3(1, 0, 0));
    int cs = g->mesh.createColorSet("dirt");
    g->mesh.setVertexColor(cs, 0, {0.5f, 0.25f, 0, 1});
    host::scene::geometryChanged(ballShape);
    Mesh ball = mesh("ballShape"), hist = mesh("histShape");
    expectNear(hist.points()[1], 0, 1.5, 0.5, "tweaked history vertex");

    std::string text = host::files::mayaAsciiText({});
    host::scene::scene().newScene();
    host::files::MaReadResult r = host::files::readMayaAsciiText(text, "round.ma");
    ASSERT_TRUE(r.ok) << r.error << "\n" << text;
    expectSameMesh(mesh("ballShape"), ball);
    expectSameMesh(mesh("histShape"), hist);
    // The history came back as history: it still drives the shape.
    ok("setAttr polyCube1.sw 1;");
    EXPECT_EQ(mesh("histShape").numVertices(), 8);
    expectNear(mesh("histShape").points()[1], 0.5, 1.5, 0.5, "tweak kept over history");
}

// Long ranges (vertices, edges, UVs) are read in bulk; single elements set
// after them still count, and a range past any sane size is refused.
TEST_F(Poly, LongFileRangesBuildTheMeshAndSingleElementsOverlayThem) {
    ok("polyPlane -sx 4 -sy 4 -ch off -n made");
    Mesh made = mesh("madeShape");
    std::string text = "createNode transform -n \"g\";\ncreateNode mesh -n \"gShape\" -p \"g\";\n";
    for (const std::string& l : host::scene::meshSetAttrStatements(made)) text += l + "\n";
    ASSERT_NE(text.find(".vt[0:24]"), std::string::npos) << text;
    text += "\tsetAttr \".vt[6]\" -type \"float3\" 0 7 0;\n\tsetAttr \".uvst[0].uvsp[2]\" -type \"float2\" 0.5 0.75;\n";
    host::scene::scene().newScene();
    host::files::MaReadResult r = host::files::readMayaAsciiText(text, "plane.ma");
    ASSERT_TRUE(r.ok) << r.error;
    const Mesh& m = mesh("gShape");
    ASSERT_EQ(m.numVertices(), made.numVertices());
    ASSERT_EQ(m.numFaces(), made.numFaces());
    expectNear(m.points()[6], 0, 7, 0, "vertex set after the range");
    expectNear(m.points()[7], made.points()[7].x, made.points()[7].y, made.points()[7].z, "vertex from the range");
    EXPECT_FLOAT_EQ(m.uvSet(0).u[2], 0.5f);
    EXPECT_FLOAT_EQ(m.uvSet(0).v[2], 0.75f);
    EXPECT_FLOAT_EQ(m.uvSet(0).u[3], made.uvSet(0).u[3]);
    EXPECT_EQ(m.edges().size(), made.edges().size());

    // Faces given as one long range read the same as through setAttr, and a
    // broken face still fails the read with the face parser's reason.
    host::scene::scene().newScene();
    r = host::files::readMayaAsciiText(kCubeFile, "cube.ma");
    ASSERT_TRUE(r.ok) << r.error;
    ok("polyCube -ch off -n made");
    expectSameMesh(mesh("boxShape"), mesh("madeShape"));
    std::string broken = kCubeFile;
    broken.replace(broken.find("mu 0 4 4 5 7 6"), 2, "zz");
    host::scene::scene().newScene();
    r = host::files::readMayaAsciiText(broken, "broken.ma");
    EXPECT_EQ(r.errors, 1);
    EXPECT_NE(r.firstError.find("unknown section 'zz'"), std::string::npos) << r.firstError;

    // A range ending at a huge index fails the statement with a reason.
    std::string huge = "createNode mesh -n \"hugeShape\";\n\tsetAttr -s 16 \".vt[59999990:60000005]\"";
    for (int i = 0; i < 48; ++i) huge += " 1";
    huge += ";\n";
    host::scene::scene().newScene();
    r = host::files::readMayaAsciiText(huge, "huge.ma");
    EXPECT_EQ(r.errors, 1);
    EXPECT_NE(r.firstError.find("too large"), std::string::npos) << r.firstError;
}

// A long .fc range goes to the mesh's compact face store; the same faces
// given one statement each go through the per-face parser. Both must build
// the same mesh, and overlays, gaps, holes and bad faces inside a range must
// behave as they do per face.
TEST_F(Poly, RangedFacesReadLikeSingleFaces) {
    ok("polyPlane -sx 4 -sy 3 -ch off -n made");
    host::scene::Node* madeShape = host::scene::scene().find("madeShape");
    ASSERT_NE(madeShape, nullptr);
    {
        auto g = host::scene::editableShapeGeometry(madeShape);
        ASSERT_NE(g, nullptr);
        int s2 = g->mesh.createUVSet("second");
        g->mesh.setUVs(s2, {0.1f, 0.2f, 0.3f, 0.4f}, {0.5f, 0.6f, 0.7f, 0.8f});
        ASSERT_TRUE(g->mesh.setFaceUVIds(s2, 5, {3, 2, 1, 0}));
        int cs = g->mesh.createColorSet("paint");
        g->mesh.setVertexColor(cs, 6, {0.25f, 0.5f, 0.75f, 1});
        host::scene::geometryChanged(madeShape);
    }
    const Mesh made = mesh("madeShape");
    ASSERT_EQ(made.numFaces(), 12);

    // The statements of the mesh, and its faces cut into one statement each.
    std::string head = "createNode transform -n \"g\";\ncreateNode mesh -n \"gShape\" -p \"g\";\n", fcLine;
    for (const std::string& l : host::scene::meshSetAttrStatements(made)) {
        if (l.find(".fc[") != std::string::npos) fcLine = l;
        else head += l + "\n";
    }
    ASSERT_NE(fcLine.find(".fc[0:11]"), std::string::npos) << fcLine;
    ASSERT_NE(fcLine.find("mc 0"), std::string::npos) << fcLine;
    const std::string body = fcLine.substr(fcLine.find("\"polyFaces\"") + 11, std::string::npos);
    std::vector<std::string> faceText;  // "f 4 ... mu ... mc ..." per face
    for (std::size_t at = body.find("\n\t\tf "); at != std::string::npos;) {
        std::size_t next = body.find("\n\t\tf ", at + 1);
        std::string one = body.substr(at, next == std::string::npos ? std::string::npos : next - at);
        if (!one.empty() && one.back() == ';') one.pop_back();
        for (std::size_t nl; (nl = one.find("\n\t\t")) != std::string::npos;) one.replace(nl, 3, " ");
        faceText.push_back(one);
        at = next;
    }
    ASSERT_EQ(faceText.size(), 12u);
    auto faces = [&](int lo, int hi) {  // one ranged statement, faces lo..hi
        std::string t = "\tsetAttr -s " + std::to_string(hi - lo + 1) + " \".fc[" + std::to_string(lo) + ":" +
                        std::to_string(hi) + "]\" -type \"polyFaces\"";
        for (int f = lo; f <= hi; ++f) t += faceText[std::size_t(f)];
        return t + ";\n";
    };
    auto single = [&](int f, const std::string& text) {
        return "\tsetAttr \".fc[" + std::to_string(f) + "]\" -type \"polyFaces\"" + text + ";\n";
    };
    std::string perFace;
    for (int f = 0; f < 12; ++f) perFace += single(f, faceText[std::size_t(f)]);

    auto read = [&](const std::string& text, const std::string& name) {
        host::scene::scene().newScene();
        warnings.clear();
        return host::files::readMayaAsciiText(text, name);
    };
    // Same mesh whichever way the faces come.
    for (const std::string& fcText : {faces(0, 11), perFace, faces(0, 5) + faces(6, 11),
                                      // a later range wins over an earlier one and over single faces
                                      single(2, faceText[7]) + faces(0, 11),
                                      faces(6, 11) + faces(0, 11),
                                      // single faces after a range overlay it
                                      faces(0, 11) + single(4, faceText[4])}) {
        auto r = read(head + fcText, "faces.ma");
        ASSERT_TRUE(r.ok) << r.error;
        expectSameMesh(mesh("gShape"), made);
        EXPECT_TRUE(warnings.empty()) << warnings[0];
    }
    // A single face after the range replaces the ranged one.
    {
        std::string swapped = faceText[3];
        swapped = swapped.substr(0, swapped.find(" mu "));  // edges only: no UVs on face 3
        auto r = read(head + faces(0, 11) + single(3, swapped), "overlay.ma");
        ASSERT_TRUE(r.ok) << r.error;
        const Mesh& m = mesh("gShape");
        ASSERT_EQ(m.numFaces(), 12);
        EXPECT_FALSE(m.faceHasUVs(0, 3));
        EXPECT_TRUE(m.faceHasUVs(0, 4));
        EXPECT_EQ(faceUVs(m, 4), faceUVs(made, 4));
    }
    // Old per-face colour lists ("fc") and holes (which the store leaves to
    // the per-face parser) read as they do one face at a time. The hole is
    // face 5's loop walked backwards, a closed loop of existing edges.
    std::string hole = " h 4";
    {
        std::istringstream in(faceText[5]);
        std::string word;
        int count = 0;
        in >> word >> count;
        std::vector<int> refs(static_cast<std::size_t>(count));
        for (int& r : refs) in >> r;
        for (auto it = refs.rbegin(); it != refs.rend(); ++it) hole += " " + std::to_string(~*it);
    }
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {" mc ", " fc 4 0 1 -1 2 mc "}, {" mu 0 ", hole + " mu 0 "}}) {
        std::string ranged = faces(0, 11), each = perFace;
        ranged.replace(ranged.find(from), from.size(), to);
        each.replace(each.find(from), from.size(), to);
        auto r1 = read(head + each, "sections.ma");
        ASSERT_TRUE(r1.ok) << r1.error;
        host::scene::MeshDataPtr eachMesh = host::scene::shapeGeometry(host::scene::scene().find("gShape"));
        ASSERT_NE(eachMesh, nullptr) << to;
        EXPECT_EQ(eachMesh->mesh.faceHasHoles(0), to.find(" h ") != std::string::npos) << to;
        const std::vector<std::string> eachWarnings = warnings;
        auto r2 = read(head + ranged, "sections.ma");
        ASSERT_TRUE(r2.ok) << r2.error;
        expectSameMesh(mesh("gShape"), eachMesh->mesh);
        EXPECT_EQ(warnings, eachWarnings) << to;
    }
    // Colour lists ahead of the UV lists in a face (both UV sets, where a
    // face has them) read as the usual order does.
    {
        std::size_t pick = faceText.size();
        for (std::size_t f = 0; f < faceText.size(); ++f)
            if (faceText[f].find(" mc ") != std::string::npos && faceText[f].find(" mu ") != std::string::npos &&
                (pick == faceText.size() || faceText[f].find(" mu 1 ") != std::string::npos))
                pick = f;
        ASSERT_LT(pick, faceText.size());
        const std::string& t = faceText[pick];
        const std::size_t mu = t.find(" mu "), mc = t.find(" mc ");
        ASSERT_LT(mu, mc) << t;
        const std::string swapped = t.substr(0, mu) + t.substr(mc) + t.substr(mu, mc - mu);
        std::string ranged = faces(0, 11);
        ranged.replace(ranged.find(t), t.size(), swapped);
        auto r = read(head + ranged, "order.ma");
        ASSERT_TRUE(r.ok) << r.error;
        expectSameMesh(mesh("gShape"), made);
        EXPECT_TRUE(warnings.empty()) << warnings[0];
    }
    // Bad faces inside a long range fail the read with the per-face reason,
    // the file and the line; a gap between ranges is a missing face.
    const int fcLineNo = 1 + int(std::count(head.begin(), head.end(), '\n'));
    struct Bad {
        std::string from, to;
        const char* msg;
    };
    for (const Bad& b : std::vector<Bad>{{" f 4 ", " f 4 9999 ", "but the mesh has"},
                                         {" mu 0 4 ", " mu 0 9 ", "UV list declares 9 ids"},
                                         {" mu 0 ", " mu -1 ", "needs a set index"},
                                         {" mu 0 ", " zz 0 ", "unknown section 'zz'"},
                                         {" f 4 ", " f 2 ", "at least 3 edges"}}) {
        std::string fc = faces(0, 11);
        std::size_t at = fc.rfind(b.from);  // in the last face of the range
        ASSERT_NE(at, std::string::npos) << b.from;
        fc.replace(at, b.from.size(), b.to);
        auto r = read(head + fc, "bad.ma");
        EXPECT_EQ(r.errors, 1) << b.to;
        EXPECT_NE(r.firstError.find(b.msg), std::string::npos) << b.to << ": " << r.firstError;
        EXPECT_NE(r.firstError.find("bad.ma line " + std::to_string(fcLineNo)), std::string::npos) << r.firstError;
    }
    {
        auto r = read(head + faces(0, 4) + faces(6, 11), "gap.ma");
        ASSERT_TRUE(r.ok) << r.error;
        host::scene::Node* n = host::scene::scene().find("gShape");
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(host::scene::shapeGeometry(n), nullptr);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("face 5 is missing"), std::string::npos) << warnings[0];
    }
}

TEST_F(Poly, FloatTextReadsBackExactly) {
    for (float v : {0.0f, 1.0f, -0.5f, 0.1f, 1.0f / 3.0f, 123456.78f, 3e-8f, -1e20f, 16777217.0f})
        EXPECT_EQ(std::strtof(host::scene::floatText(v).c_str(), nullptr), v) << host::scene::floatText(v);
    EXPECT_EQ(host::scene::floatText(0.375f), "0.375");
}

// Saved files keep the text they always had: the fewest "%.<6..9>g" digits
// that read back. Checked against that search done with the C library, on
// the edges of the fixed/exponent switch, powers of ten, subnormals,
// infinities, NaN and a spread of arbitrary bit patterns.
TEST_F(Poly, FloatTextIsTheShortestPrintfPrecisionThatReadsBack) {
    auto reference = [](float v) {
        if (v == 0) return std::string("0");
        char buf[64];
        for (int prec = 6; prec <= 9; ++prec) {
            std::snprintf(buf, sizeof buf, "%.*g", prec, double(v));
            if (std::strtof(buf, nullptr) == v) break;
        }
        return std::string(buf);
    };
    std::vector<float> cases = {1.0f,     -1.0f,   0.1f,      1e-4f,    9.99999e-5f, 1e-5f,     0.00012345f,
                                123456.f, 999999.f, 1000000.f, 999999.5f, 1234567.f,   16777216.f, 1e20f,
                                -1e20f,   3e38f,    1.17549435e-38f, 1e-45f, 1.0f / 3.0f, 0.999999f, 0.9999999f,
                                std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::quiet_NaN()};
    for (int e = -38; e <= 38; ++e) {
        const float p = std::pow(10.0f, float(e));
        const float up = std::nextafter(p, std::numeric_limits<float>::infinity());
        for (float v : {p, std::nextafter(p, 0.0f), up, 1.5f * p, 9.5f * p}) cases.push_back(v);
    }
    std::uint32_t bits = 12345;
    for (int i = 0; i < 200000; ++i) {
        bits = bits * 1664525u + 1013904223u;
        float v;
        std::memcpy(&v, &bits, sizeof v);
        if (std::isfinite(v)) cases.push_back(v);
    }
    int wrong = 0;
    for (float v : cases)
        if (host::scene::floatText(v) != reference(v) && ++wrong <= 10)
            ADD_FAILURE() << "float bits " << std::hex << [&] {
                std::uint32_t b;
                std::memcpy(&b, &v, sizeof b);
                return b;
            }() << ": " << host::scene::floatText(v) << " instead of " << reference(v);
    EXPECT_EQ(wrong, 0);
}

// getAttr on points and UVs answers the real values whether they sit in the
// file's compact ranges (before the mesh is built), in the mesh data (after),
// or come from history.
TEST_F(Poly, GetAttrReadsPointsAndUVsWhereverTheyLive) {
    struct Case {
        const char* mel;
        std::vector<double> want;
    };
    auto check = [&](const char* stage, const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            auto r = run(c.mel);
            ASSERT_TRUE(r.ok) << stage << ": " << c.mel << ": " << r.error;
            std::vector<double> got;
            if (r.value.isArray()) {
                for (std::size_t i = 0; i < r.value.size(); ++i) got.push_back(r.value.element(i).asFloat());
            } else {
                got.push_back(r.value.asFloat());
            }
            ASSERT_EQ(got.size(), c.want.size()) << stage << ": " << c.mel;
            for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.want[i], 1e-6) << stage << ": " << c.mel << " [" << i << "]";
        }
    };
    std::string file = kCubeFile;
    file += "\tsetAttr \".pt[3]\" -type \"float3\" 0 1 0;\n";
    ok(file);
    const std::vector<Case> stored = {
        {"getAttr boxShape.vt[3]", {0.5, 0.5, 0.5}},
        {"getAttr boxShape.vt[6].vz", {-0.5}},
        {"getAttr boxShape.uvst[0].uvsp[11]", {0.875, 0.25}},
        {"getAttr -s boxShape.vt", {8}},
    };
    check("before the build", stored);
    ASSERT_EQ(mesh("boxShape").numVertices(), 8);  // builds the mesh: the arrays move into it
    check("after the build", {
                                 {"getAttr boxShape.vt[3]", {0.5, 1.5, 0.5}},  // the tweak is now part of the point
                                 {"getAttr boxShape.vt[6].vz", {-0.5}},
                                 {"getAttr boxShape.uvst[0].uvsp[11]", {0.875, 0.25}},
                                 {"getAttr boxShape.uvst[0].uvsp[12].uvspv", {0}},
                                 {"getAttr -s boxShape.vt", {8}},
                                 {"getAttr -s boxShape.uvst[0].uvsp", {14}},
                                 {"size(`getAttr boxShape.vt`)", {24}},
                             });
    // A value set after the build is what getAttr answers, and what the mesh takes.
    ok("setAttr boxShape.vt[3] -type float3 2 2 2;");
    check("after a set", {{"getAttr boxShape.vt[3]", {2, 2, 2}}, {"getAttr boxShape.vt[2]", {-0.5, 0.5, 0.5}}});
    expectNear(mesh("boxShape").points()[3], 2, 2, 2, "set point");
    check("rebuilt", {{"getAttr boxShape.vt[3]", {2, 2, 2}}});
    // Out of range: the attribute default.
    check("outside", {{"getAttr boxShape.vt[99]", {0, 0, 0}}});
    // A shape fed by history answers its history's points.
    ok("polyCube -w 2 -n hist;");
    check("history", {{"getAttr histShape.vt[7]", {1, -0.5, -0.5}}, {"getAttr -s histShape.vt", {8}}});
}

// Numbers no float holds in a file's mesh data read as the largest float of
// their sign, by the long-range path and by single elements alike, before
// and after the mesh is built; edge data that no int holds fails, naming
// the file's line.
TEST_F(Poly, MeshFileNumbersBeyondFloatRangeSaturate) {
    const double big = std::numeric_limits<float>::max();
    std::string file = kCubeFile;
    file += "\tsetAttr \".vt[1]\" -type \"float3\" 1e300 -1e300 0.25;\n"
            "\tsetAttr \".pt[2]\" -type \"float3\" 1e300 0 0;\n"
            "\tsetAttr \".uvst[0].uvsp[3]\" -type \"float2\" -1e300 0.5;\n"
            "createNode mesh -n \"long\";\n\tsetAttr -s 16 \".vt[0:15]\"";
    for (int i = 0; i < 16; ++i) file += i == 5 ? " 1e300 -1e300 2" : " " + std::to_string(i) + " 0 0";
    host::files::MaReadResult read = host::files::readMayaAsciiText(file + ";\n", "big.ma");
    ASSERT_TRUE(read.ok) << read.error;
    auto numbers = [&](const std::string& mel) {
        auto r = run(mel);
        EXPECT_TRUE(r.ok) << mel << ": " << r.error;
        std::vector<double> got;
        for (std::size_t i = 0; r.ok && i < r.value.size(); ++i) got.push_back(r.value.element(i).asFloat());
        return got;
    };
    EXPECT_EQ(numbers("getAttr long.vt[5]"), (std::vector<double>{big, -big, 2}));
    EXPECT_EQ(numbers("getAttr long.vt[4]"), (std::vector<double>{4, 0, 0}));
    EXPECT_EQ(numbers("getAttr boxShape.vt[1]"), (std::vector<double>{big, -big, 0.25}));
    EXPECT_EQ(numbers("getAttr boxShape.uvst[0].uvsp[3]"), (std::vector<double>{-big, 0.5}));
    const Mesh& m = mesh("boxShape");
    ASSERT_EQ(m.numVertices(), 8);
    EXPECT_EQ(m.points()[1], Vec3f(float(big), -float(big), 0.25f));
    EXPECT_EQ(m.points()[2].x, float(big));
    EXPECT_EQ(m.uvSet(0).u[3], -float(big));
    EXPECT_EQ(m.uvSet(0).v[3], 0.5f);

    std::string edges = "createNode mesh -n \"e\";\n\tsetAttr -s 16 \".ed[0:15]\"";
    for (int i = 0; i < 16; ++i) edges += i == 9 ? " 0 1e300 0" : " 0 1 0";
    host::scene::scene().newScene();
    host::files::MaReadResult r = host::files::readMayaAsciiText(edges + ";\n", "edges.ma");
    EXPECT_EQ(r.errors, 1);
    EXPECT_NE(r.firstError.find("The value 1e+300 for 'e.ed' is not a valid integer"), std::string::npos) << r.firstError;
    EXPECT_NE(r.firstError.find("edges.ma line 2"), std::string::npos) << r.firstError;
}

}  // namespace
