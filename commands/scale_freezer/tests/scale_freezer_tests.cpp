// scaleFreezer run on scenes built by MEL: what the transforms keep, what the
// meshes get, and that the world-space shape does not move.
#include <maya/MDagPath.h>
#include <maya/MFnMesh.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>

#include <vl2test/plugin_scene_test.h>

#include <cstdlib>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

const char kPlugin[] = "ScaleFreezer";

class ScaleFreezerTest : public vl2test::PluginSceneTest<kPlugin> {
protected:
    static std::vector<MPoint> points(const char* shape, MSpace::Space space) {
        MSelectionList list;
        MDagPath path;
        EXPECT_FALSE(list.add(shape).error()) << shape;
        EXPECT_FALSE(list.getDagPath(0, path).error()) << shape;
        MPointArray pts;
        MFnMesh(path).getPoints(pts, space);
        return std::vector<MPoint>(pts.begin(), pts.end());
    }
    static void expectSame(const std::vector<MPoint>& a, const std::vector<MPoint>& b, const char* what) {
        ASSERT_EQ(a.size(), b.size()) << what;
        for (size_t i = 0; i < a.size(); ++i)
            EXPECT_TRUE(a[i].isEquivalent(b[i], 1e-9)) << what << " point " << i << ": " << a[i].x << " " << a[i].y << " "
                                                       << a[i].z << " vs " << b[i].x << " " << b[i].y << " " << b[i].z;
    }
    // Each point of `before` multiplied by the factors.
    static std::vector<MPoint> scaled(std::vector<MPoint> before, double x, double y, double z) {
        for (MPoint& p : before) p = MPoint(p.x * x, p.y * y, p.z * z);
        return before;
    }
    std::string get(const std::string& attr) {
        const auto r = run("getAttr " + attr);
        EXPECT_TRUE(r.ok) << r.error;
        return vl2test::show(r.value);
    }
};

TEST_F(ScaleFreezerTest, UniformAndMirroredScalesMoveIntoTheMeshAndTheWorldShapeStays) {
    struct Case {
        const char* scale;
        double factors[3];
        const char* kept;
        const char* info;
    };
    const Case cases[] = {
        {"2 2 2", {2, 2, 2}, "1 1 1", "|c|cShape freeze mesh at depth 0\n"},
        {"-1 2 0.5", {1, 2, 0.5}, "-1 1 1", "|c transform at depth 0 with scale: -1.000000 2.000000 0.500000\n"},
    };
    for (const Case& c : cases) {
        reset();
        ok(std::string("polyCube -n c -w 1 -h 2 -d 3; setAttr c.t 5 -1 2; setAttr c.r 10 20 30; setAttr c.s ") + c.scale +
           "; select -r c;");
        const auto object = points("cShape", MSpace::kObject);
        const auto world = points("cShape", MSpace::kWorld);
        ok("scaleFreezer");
        EXPECT_EQ(get("c.s"), c.kept) << c.scale;
        EXPECT_EQ(get("c.t"), "5 -1 2") << c.scale;  // a top transform keeps its place
        expectSame(points("cShape", MSpace::kObject), scaled(object, c.factors[0], c.factors[1], c.factors[2]), c.scale);
        expectSame(points("cShape", MSpace::kWorld), world, c.scale);
        EXPECT_NE(out.find(c.info), std::string::npos) << out;
    }
}

TEST_F(ScaleFreezerTest, NestedScalesMultiplyIntoTranslationsAndMeshes) {
    ok("polyCube -n outer; polyCube -n inner; parent inner outer;"
       "setAttr outer.s 2 2 2; setAttr outer.t 1 1 1; setAttr inner.s 3 3 3; setAttr inner.t 1 -2 0.5;"
       "createNode transform -n flat -p outer; setAttr flat.t 0 4 0;"
       "select -r outer;");
    const auto outerObject = points("outerShape", MSpace::kObject), innerObject = points("innerShape", MSpace::kObject);
    const auto outerWorld = points("outerShape", MSpace::kWorld), innerWorld = points("innerShape", MSpace::kWorld);
    ok("scaleFreezer");
    EXPECT_EQ(get("outer.s"), "1 1 1");
    EXPECT_EQ(get("inner.s"), "1 1 1");
    EXPECT_EQ(get("outer.t"), "1 1 1");
    EXPECT_EQ(get("inner.t"), "2 -4 1");  // times the outer 2
    EXPECT_EQ(get("flat.t"), "0 8 0");
    expectSame(points("outerShape", MSpace::kObject), scaled(outerObject, 2, 2, 2), "outer mesh");
    expectSame(points("innerShape", MSpace::kObject), scaled(innerObject, 6, 6, 6), "inner mesh");
    expectSame(points("outerShape", MSpace::kWorld), outerWorld, "outer in the world");
    expectSame(points("innerShape", MSpace::kWorld), innerWorld, "inner in the world");
    EXPECT_NE(out.find("|outer|inner transform at depth 1 with scale: 3.000000 3.000000 3.000000\n"
                       "|outer|inner|innerShape freeze mesh at depth 1\n"),
              std::string::npos)
        << out;
}

TEST_F(ScaleFreezerTest, DirectlySelectedMeshAndItemsBelowOnlyChangeWhatIsBelow) {
    ok("polyCube -n top; polyCube -n low; parent low top; setAttr top.s 2 2 2; setAttr low.s 4 4 4;");
    const auto topObject = points("topShape", MSpace::kObject), lowObject = points("lowShape", MSpace::kObject);
    // The shape itself: depth 0, nothing changes.
    ok("select -r topShape; scaleFreezer;");
    expectSame(points("topShape", MSpace::kObject), topObject, "selected mesh");
    EXPECT_EQ(get("top.s"), "2 2 2");
    // The inner transform alone: its own scale only; the one above stays.
    ok("select -r low; scaleFreezer;");
    EXPECT_EQ(get("top.s"), "2 2 2");
    EXPECT_EQ(get("low.s"), "1 1 1");
    expectSame(points("lowShape", MSpace::kObject), scaled(lowObject, 4, 4, 4), "inner mesh");
    expectSame(points("topShape", MSpace::kObject), topObject, "mesh above");
}

// A ship built from a cube with history under a scaled joint keeps its size
// through saving and opening (the frozen scale rides on the history as vertex
// tweaks), and a later change of the cube's height still reaches the mesh.
TEST_F(ScaleFreezerTest, FrozenMeshWithHistorySurvivesSaveAndFollowsItsHistory) {
    char tmpl[] = "/tmp/vl2freeze.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string file = std::string(tmpl) + "/ship.ma";
    ok("joint -n hull -p 0 0 0; select -cl; polyCube -n ship -w 1 -h 1 -d 1; parent ship hull;"
       "setAttr hull.s 2 2 2; select -r hull;");
    const auto world = points("shipShape", MSpace::kWorld);
    ok("scaleFreezer;");
    EXPECT_EQ(get("hull.s"), "1 1 1");
    expectSame(points("shipShape", MSpace::kWorld), world, "after freezing");
    ok("file -rename \"" + file + "\"; file -s -type \"mayaAscii\"; file -f -new; file -f -o \"" + file + "\";");
    expectSame(points("shipShape", MSpace::kWorld), world, "after opening");
    // Height 3: the cube's own points move by 1 up and down in y; the frozen
    // offsets (the unit cube once more) stay on top.
    ok("setAttr polyCube1.h 3;");
    std::vector<MPoint> taller = world;
    for (MPoint& p : taller) p.y += p.y > 0 ? 1 : -1;
    expectSame(points("shipShape", MSpace::kWorld), taller, "after the height changed");
    EXPECT_EQ(warnings.find("not saved"), std::string::npos) << warnings;
    std::system((std::string("rm -rf ") + tmpl).c_str());
}

TEST_F(ScaleFreezerTest, NothingSelectedFails) {
    const auto r = run("scaleFreezer");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(errors.find("Error: Nothing is selected."), std::string::npos) << errors;
}

}  // namespace
