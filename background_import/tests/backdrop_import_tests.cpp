// The "BTG" import through the host's file command, with the plug-in loaded
// in this process; input files come from the test-side byte builder.
#include "BackgroundFile.h"

#include "mel/interpreter.h"
#include "plugins/host_init.h"

#include <maya/MColorArray.h>
#include <maya/MDagPath.h>
#include <maya/MFnMesh.h>
#include <maya/MFnSet.h>
#include <maya/MIntArray.h>
#include <maya/MMatrix.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>

#include <gtest/gtest.h>
#include <vl2test/backdrop_bytes.h>
#include <vl2test/files.h>
#include <vl2test/mel_show.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace {

using vl2test::BtgFile;
using vl2test::BtgTriangle;
using vl2test::BtgVertex;
using vl2test::Bytes;

constexpr double kPi = 3.14159265358979323846;

// The host starts once for the whole suite. Each test gets a new scene with the plug-in loaded,
// centimetres and degrees, its own temporary directory, and the interpreter's errors collected in
// `errors`.
class BackdropImport : public ::testing::Test {
protected:
    static void SetUpTestSuite() { host::initialize(); }
    // Plug-in nodes go while their modules are still loaded.
    static void TearDownTestSuite() { host::shutdown(); }
    void SetUp() override {
        char tmpl[] = "/tmp/vl2btg.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // Every error line is appended, so tests look for a message anywhere in the text.
        host::mel::interpreter().setErrorSink([this](const std::string& e) { errors += e + "\n"; });
        ASSERT_TRUE(run("file -f -new; loadPlugin \"BackdropImport\"; currentUnit -l cm -a deg;").ok);
    }
    void TearDown() override {
        host::mel::interpreter().resetSinks();
        std::system(("rm -rf " + vl2test::shellQuote(dir)).c_str());
    }
    static host::mel::ExecResult run(const std::string& mel) { return host::mel::interpreter().execute(mel, "", true); }
    static std::string eval(const std::string& mel) {
        host::mel::ExecResult r = run(mel);
        // A failing command fails the test but still returns the shown value, so the comparison
        // after it also reports.
        EXPECT_TRUE(r.ok) << mel << ": " << r.error;
        return vl2test::show(r.value);
    }
    std::string write(const std::string& name, const Bytes& bytes) {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        return path;
    }
    bool import(const std::string& path, const std::string& options = "") {
        // The path and options are put inside double quotes as they are, so neither may contain a
        // quote.
        return run("file -i -type \"BTG\" -options \"" + options + "\" \"" + path + "\";").ok;
    }
    static MDagPath meshPath(const std::string& transform) {
        MSelectionList list;
        // "transform|*" matches the transform's children; the first one is taken as the mesh
        // shape.
        list.add(MString((transform + "|*").c_str()));
        MDagPath p;
        list.getDagPath(0, p);
        return p;
    }
    // The colour of every vertex, as the mesh's face corners carry it.
    static std::vector<MColor> vertexColours(const MFnMesh& mesh) {
        // -1 marks a vertex that no face uses. corners lists face corners in polygon order, so k
        // moves on by one for each corner, and a vertex shared by several faces keeps the colour
        // of its last corner.
        std::vector<MColor> out(std::size_t(mesh.numVertices()), MColor(-1, -1, -1, -1));
        MColorArray corners;
        mesh.getFaceVertexColors(corners);
        unsigned k = 0;
        for (int f = 0; f < mesh.numPolygons(); ++f) {
            MIntArray ids;
            mesh.getPolygonVertices(f, ids);
            for (unsigned i = 0; i < ids.length(); ++i) out[std::size_t(ids[i])] = corners[k++];
        }
        return out;
    }
    std::string dir, errors;
};

// Four vertices on a 4 x 2 grid and two triangles, with an extra record
// between vertices and triangles that must be skipped.
BtgFile quad(std::uint32_t version, float rotation) {
    BtgFile f;
    f.version = version;
    f.columns = 4;
    f.rows = 2;
    f.vertices = {{0, 0, 255, 0, 0, 255, 255}, {1, 1, 0, 255, 0, 255, 255},
                  {2, 1, 0, 0, 255, 255, 255}, {3, 2, 10, 20, 30, 255, 255}};
    f.extraPayloads = {Bytes{1, 2, 3, 4, 5, 6, 7}, Bytes{}};
    f.triangles = {{0, 1, 2}, {1, 3, 2}};
    f.rotation = rotation;
    return f;
}

TEST_F(BackdropImport, SphereMeshNamedAfterFileInInitialShadingGroup) {
    ASSERT_TRUE(import(write("deepSpace.btg", vl2test::btgBytes(quad(2047, 33.0f))))) << errors;
    // The shape keeps the name the host gives it; only the transform is renamed.
    EXPECT_EQ(eval("ls -type mesh"), "polySurfaceShape1");
    // "deepSpace.btg" is refused as a node name, so the transform carries the underscore form.
    EXPECT_EQ(eval("listRelatives -p polySurfaceShape1"), "deepSpace_btg");
    // Version 2047 has no rotation, whatever bytes follow the triangles.
    EXPECT_EQ(eval("getAttr deepSpace_btg.rotate"), "0 0 0");
    EXPECT_EQ(eval("getAttr deepSpace_btg.rotateOrder"), "0");

    MDagPath path = meshPath("deepSpace_btg");
    MFnMesh mesh(path);
    ASSERT_EQ(mesh.numVertices(), 4);
    ASSERT_EQ(mesh.numPolygons(), 2);
    MPointArray pts;
    mesh.getPoints(pts);
    const double columns[] = {0, 1, 2, 3}, rows[] = {0, 1, 1, 2};
    for (unsigned i = 0; i < 4; ++i) {
        SCOPED_TRACE("vertex " + std::to_string(i));
        // Same mapping as the importer for a 4 x 2 grid. Vertex 0 has row 0, so a = 0 and the
        // point is (0, 1e7, 0) at the top pole.
        const double a = rows[i] / 2 * kPi, b = (4 - 1 - columns[i]) / 4 * 2 * kPi + kPi / 2;
        EXPECT_NEAR(pts[i].x, -std::cos(b) * std::sin(a) * 1e7, 1e-3);
        EXPECT_NEAR(pts[i].y, std::cos(a) * 1e7, 1e-3);
        EXPECT_NEAR(pts[i].z, std::sin(b) * std::sin(a) * 1e7, 1e-3);
        // Every point must lie on the sphere of radius 1e7.
        EXPECT_NEAR(std::sqrt(pts[i].x * pts[i].x + pts[i].y * pts[i].y + pts[i].z * pts[i].z), 1e7, 1e-2);
    }
    // Corners a, c, b of each stored triangle.
    MIntArray corners;
    mesh.getPolygonVertices(0, corners);
    // Stored (0, 1, 2) comes back as 0, 2, 1, and (1, 3, 2) as 1, 2, 3.
    EXPECT_EQ((std::vector<int>{corners[0], corners[1], corners[2]}), (std::vector<int>{0, 2, 1}));
    mesh.getPolygonVertices(1, corners);
    EXPECT_EQ((std::vector<int>{corners[0], corners[1], corners[2]}), (std::vector<int>{1, 2, 3}));

    MSelectionList sg;
    sg.add("initialShadingGroup");
    MObject set;
    sg.getDependNode(0, set);
    // Membership is checked on the shape's path, which is what the importer adds.
    EXPECT_TRUE(MFnSet(set).isMember(path));
}

TEST_F(BackdropImport, Version2048RotatesAboutTheVerticalAxis) {
    ASSERT_TRUE(import(write("sky.btg", vl2test::btgBytes(quad(2048, 90.0f))))) << errors;
    // 90 degrees is stored as π/2 radians and read back in degrees.
    EXPECT_EQ(eval("getAttr sky_btg.rotate"), "0 90 0");
    EXPECT_EQ(eval("getAttr sky_btg.rotateOrder"), "0");
    // Vertex 1 (equator, column 1) lies on -z in the mesh; the quarter turn
    // about y carries it to -x in the world.
    MDagPath path = meshPath("sky_btg");
    MPointArray pts;
    MFnMesh(path).getPoints(pts);
    EXPECT_NEAR(pts[1].z, -1e7, 1e-3);
    // Rotating (0, 0, -1e7) a quarter turn about y gives x' = x cos 90° + z sin 90° = -1e7.
    const MPoint world = pts[1] * path.inclusiveMatrix();
    EXPECT_NEAR(world.x, -1e7, 1e-2);
    EXPECT_NEAR(world.y, 0, 1e-2);
    EXPECT_NEAR(world.z, 0, 1e-2);
}

TEST_F(BackdropImport, ColoursBlendWithBrightnessAlphaAndBackground) {
    BtgFile f = quad(2048, 0);
    f.background[0] = 40;
    f.background[1] = 80;
    f.background[2] = 120;
    // Fields after the grid position are red, green, blue, alpha and brightness, so t here is
    // brightness / 255.
    f.vertices[0] = {0, 0, 255, 128, 0, 255, 100};  // 100 -> 200 with the multiplier
    f.vertices[1] = {1, 1, 200, 100, 50, 255, 200};  // 200 -> 400, capped at 255
    f.vertices[2] = {2, 1, 255, 255, 255, 0, 255};   // alpha 0: the background alone
    f.vertices[3] = {3, 2, 0, 0, 0, 51, 255};        // alpha 0.2 of black over the background
    const std::string path = write("lit.btg", vl2test::btgBytes(f));

    struct Case { const char* options; double brightness0; double brightness1; };
    // An empty string keeps the multiplier at 1. In the third string the unrelated key and the
    // bare word are skipped.
    for (const Case& c : {Case{"", 100, 200}, Case{"brightnessMultiplier=2", 200, 255},
                          Case{"foo=3;brightnessMultiplier=2;bar", 200, 255}}) {
        SCOPED_TRACE(c.options);
        // A new scene each time keeps the name lit_btg free, so the transform is found under the
        // same name.
        ASSERT_TRUE(run("file -f -new;").ok);
        ASSERT_TRUE(import(path, c.options)) << errors;
        MFnMesh mesh(meshPath("lit_btg"));
        const std::vector<MColor> col = vertexColours(mesh);
        ASSERT_EQ(col.size(), 4u);
        auto expectBlend = [&](const MColor& got, double r, double g, double b, double t) {
            EXPECT_NEAR(got.r, r * t / 255 + 40 * (1 - t) / 255, 1e-5);
            EXPECT_NEAR(got.g, g * t / 255 + 80 * (1 - t) / 255, 1e-5);
            EXPECT_NEAR(got.b, b * t / 255 + 120 * (1 - t) / 255, 1e-5);
            EXPECT_FLOAT_EQ(got.a, 1.0f);
        };
        expectBlend(col[0], 255, 128, 0, c.brightness0 / 255);
        expectBlend(col[1], 200, 100, 50, c.brightness1 / 255);
        // Alpha 0 makes t = 0, so only the background colour is left, whatever the vertex colour.
        EXPECT_NEAR(col[2].r, 40 / 255.0, 1e-6);
        EXPECT_NEAR(col[2].g, 80 / 255.0, 1e-6);
        EXPECT_NEAR(col[2].b, 120 / 255.0, 1e-6);
        // Brightness 255 with alpha 51 gives t = 51/255 = 0.2.
        expectBlend(col[3], 0, 0, 0, 51 / 255.0);
    }
}

TEST_F(BackdropImport, FileOpenIsRefusedAndLeavesNoMesh) {
    const std::string path = write("sky.btg", vl2test::btgBytes(quad(2048, 0)));
    // Opening is refused by the reader with the text exactly as it is displayed, including the
    // "\n." at its end.
    EXPECT_FALSE(run("file -f -o -type \"BTG\" \"" + path + "\";").ok);
    EXPECT_NE(errors.find("BTG data must be imported\n."), std::string::npos) << errors;
    EXPECT_EQ(eval("ls -type mesh"), "");

    errors.clear();
    // A file that cannot be read fails before parsing and also leaves no mesh.
    EXPECT_FALSE(import(dir + "/missing.btg"));
    EXPECT_EQ(eval("ls -type mesh"), "");
}

// Files whose counts ask for more than they hold are refused with a message
// before any node is made.
TEST_F(BackdropImport, DamagedFilesAreRefusedBeforeAnyNodeIsMade) {
    struct Case { const char* name; Bytes bytes; const char* message; };
    const Bytes good = vl2test::btgBytes(quad(2048, 12));
    auto with = [](auto change) {
        BtgFile f = quad(2048, 12);
        change(f);
        return vl2test::btgBytes(f);
    };
    const std::vector<Case> cases = {
        {"empty", Bytes{}, "header"},
        {"header cut", Bytes(good.begin(), good.begin() + 60), "header"},
        {"vertices cut", Bytes(good.begin(), good.begin() + 84 + 3 * 40), "vertices"},
        {"rotation cut", Bytes(good.begin(), good.end() - 2), "rotation"},
        {"triangle cut", Bytes(good.begin(), good.end() - 4 - 5), "triangles"},
        {"huge vertex count", with([](BtgFile& f) { f.vertexCountField = 0xffffffffLL; }), "vertices"},
        {"huge extra count", with([](BtgFile& f) { f.extraCountField = 0x40000000LL; }), "extra records"},
        {"extra payload past end", with([](BtgFile& f) { f.extraPayloads = {Bytes(8, 1)}; f.triangles.clear();
                                                          f.version = 2047; }), "extra"},
        {"huge triangle count", with([](BtgFile& f) { f.triangleCountField = 0x10000000LL; }), "triangles"},
        {"missing vertex", with([](BtgFile& f) { f.triangles[1].c = 4; }), "vertex 4 of 4"},
        {"empty grid", with([](BtgFile& f) { f.rows = 0; }), "grid"},
        {"grid position not a number", with([](BtgFile& f) { f.vertices[2].row = std::nan(""); }), "vertex 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = c.bytes;
        if (std::string(c.name) == "extra payload past end") bytes.resize(bytes.size() - 5);  // 8 announced, 3 there
        ASSERT_TRUE(run("file -f -new;").ok);
        errors.clear();
        // An unchanged ls afterwards shows the failed import created no node.
        const std::string nodesBefore = eval("ls");
        EXPECT_FALSE(import(write("bad.btg", bytes)));
        EXPECT_NE(errors.find("BTG data in bad.btg is damaged"), std::string::npos) << errors;
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        EXPECT_EQ(eval("ls"), nodesBefore);
    }
}

// Zero vertices make a zero-width grid acceptable. The extra byte after the triangles is ignored,
// and version 2047 reads no rotation.
TEST(BackgroundFileReader, EmptyMeshAndTrailingBytesAreFine) {
    BtgFile f;
    f.version = 2047;
    f.columns = 0;  // no vertices: the grid is never used
    Bytes bytes = vl2test::btgBytes(f);
    bytes.push_back(0);
    vl2::backdrop::BackgroundFile out;
    std::string error;
    ASSERT_TRUE(vl2::backdrop::parseBackground(bytes.data(), bytes.size(), out, &error)) << error;
    EXPECT_TRUE(out.vertices.empty());
    EXPECT_FALSE(out.hasRotation);
}

}  // namespace
