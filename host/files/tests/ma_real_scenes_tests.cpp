// What real scenes from other pipelines hold and how the host reads them:
// a failing statement is reported and the read goes on, frame rates of every
// kind, unit conversions between compounds, data of types nobody here reads,
// double connections, and warnings summed up per kind.
#include "files/ma_reader.h"
#include "files/ma_writer.h"
#include "ma_test_util.h"
#include "scene/mesh/mesh_data.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace matest;

std::string query(const std::string& expr) {
    host::mel::ExecResult r = mel(expr);
    EXPECT_TRUE(r.ok) << expr << ": " << r.error;
    const host::mel::Value& v = r.value;
    if (!v.isArray()) return v.asString();
    std::string s;
    for (std::size_t i = 0; i < v.size(); ++i) s += (i ? " " : "") + v.element(i).asString();
    return s;
}

// A scene file opened with `file -o`, with everything it printed.
struct Opened {
    host::mel::ExecResult result;
    std::vector<std::string> warnings, errors;
    int count(const std::vector<std::string>& lines, const std::string& part) const {
        return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                              [&](const std::string& l) { return l.find(part) != std::string::npos; }));
    }
};

class MaRealScenes : public MaFixture {
protected:
    Opened open(const std::string& text, const std::string& name = "real.ma") {
        const std::string path = temp(name);
        {
            std::ofstream o(path, std::ios::binary);
            o << "//Maya ASCII 2020 scene\n" << text;
        }
        Opened r;
        host::mel::Interpreter& in = host::mel::interpreter();
        host::mel::Interpreter::Sink saved = in.warningSink();
        in.setWarningSink([&](const std::string& t) { r.warnings.push_back(t); });
        in.setErrorSink([&](const std::string& t) { r.errors.push_back(t); });
        r.result = mel("file -f -o \"" + path + "\";");
        in.setWarningSink(saved);
        in.setErrorSink(nullptr);
        return r;
    }
    std::string saved() {
        const std::string path = temp("saved.ma");
        host::mel::ExecResult r = mel("file -rename \"" + path + "\"; file -f -save -type \"mayaAscii\";");
        EXPECT_TRUE(r.ok) << r.error;
        return readFile(path);
    }
};

TEST_F(MaRealScenes, AFailingStatementIsReportedAndTheReadGoesOn) {
    const Opened o = open("createNode transform -n \"before\";\n"
                          "\tsetAttr \".tx\" 1;\n"
                          "\tsetAttr \".ty\" 1 2 3;\n"              // line 4: too many values
                          "connectAttr \"before.tx\" \"nowhere.tx\";\n"  // line 5: no such node
                          "createNode transform -n \"after\";\n"
                          "\tsetAttr \".tz\" 7;\n",
                          "middle.ma");
    ASSERT_TRUE(o.result.ok) << o.result.error;
    EXPECT_EQ(query("getAttr after.tz"), "7");
    EXPECT_EQ(query("getAttr before.tx"), "1");
    EXPECT_EQ(query("file -q -errorStatus"), "2");
    ASSERT_EQ(o.errors.size(), 3u) << testing::PrintToString(o.errors);
    // File, line, the statement's command and the reason.
    EXPECT_NE(o.errors[0].find("middle.ma line 4: setAttr: Too many data elements"), std::string::npos) << o.errors[0];
    EXPECT_NE(o.errors[1].find("middle.ma line 5: connectAttr: "), std::string::npos) << o.errors[1];
    EXPECT_NE(o.errors[1].find("nowhere"), std::string::npos) << o.errors[1];
    // One line at the end with the number of errors.
    EXPECT_NE(o.errors[2].find("middle.ma: 2 errors while reading"), std::string::npos) << o.errors[2];
    expectRoundTrip("middle_again.ma");

    // Text the reader cannot make a statement of is skipped to the next ';',
    // and a file cut short opens with what came before the cut.
    const Opened cut = open("createNode transform -n \"a\";\n@oops 1 2;\ncreateNode transform -n \"b\";\n"
                            "createNode transform -n \"c\" };\ncreateNode transform -n \"d\"",
                            "cut.ma");
    ASSERT_TRUE(cut.result.ok) << cut.result.error;
    EXPECT_EQ(query("file -q -errorStatus"), "3");
    EXPECT_EQ(query("ls -type transform \"a\" \"b\" \"c\" \"d\""), "a b");
    EXPECT_EQ(cut.count(cut.errors, "cut.ma line 3: MEL: Syntax error: a statement cannot begin with '@'"), 1)
        << testing::PrintToString(cut.errors);
    EXPECT_EQ(cut.count(cut.errors, "cut.ma line 5: createNode: Syntax error: unexpected '}'"), 1)
        << testing::PrintToString(cut.errors);
    EXPECT_EQ(cut.count(cut.errors, "cut.ma line 6: createNode: Unexpected end of file"), 1)
        << testing::PrintToString(cut.errors);

    // A clean file resets the count; text that is no scene still fails the open.
    EXPECT_TRUE(open("createNode transform -n \"c\";\n").result.ok);
    EXPECT_EQ(query("file -q -errorStatus"), "0");
    EXPECT_FALSE(open("createNode transform -n \"c\";\n\tsetAttr \".tx\" \"open;\n").result.ok);
    EXPECT_NE(query("file -q -errorStatus"), "0");
}

TEST_F(MaRealScenes, StrictReadsFailOnAnyError) {
    host::files::setStrictReads(true);
    const Opened o = open("createNode transform -n \"a\";\n\tsetAttr \".tx\" 1 2;\ncreateNode transform -n \"b\";\n");
    host::files::setStrictReads(false);
    EXPECT_FALSE(o.result.ok);
    EXPECT_NE(o.result.error.find("strict"), std::string::npos) << o.result.error;
    EXPECT_EQ(query("file -q -errorStatus"), "1");
    host::files::setStrictReads(true);
    EXPECT_TRUE(open("createNode transform -n \"a\";\n").result.ok);
    host::files::setStrictReads(false);
}

TEST_F(MaRealScenes, EveryFrameRateTheHostNames) {
    // Unit name, and the time in seconds of frame 1001 in it.
    const std::vector<std::pair<const char*, double>> units = {
        {"game", 1001.0 / 15},         {"film", 1001.0 / 24},          {"pal", 1001.0 / 25},
        {"ntsc", 1001.0 / 30},         {"show", 1001.0 / 48},          {"palf", 1001.0 / 50},
        {"ntscf", 1001.0 / 60},        {"23.976fps", 1001.0 * 1001 / 24000}, {"29.97fps", 1001.0 * 1001 / 30000},
        {"29.97df", 1001.0 * 1001 / 30000}, {"47.952fps", 1001.0 * 1001 / 48000}, {"59.94fps", 1001.0 * 1001 / 60000},
        {"44100fps", 1001.0 / 44100},  {"48000fps", 1001.0 / 48000},   {"90fps", 1001.0 / 90},
        {"120fps", 1001.0 / 120},      {"6000fps", 1001.0 / 6000},     {"2fps", 1001.0 / 2},
    };
    for (const auto& [unit, seconds] : units) {
        mel("file -f -new; currentUnit -t film;");
        const Opened o = open(std::string("currentUnit -l centimeter -a degree -t ") + unit + ";\n" +
                              "createNode transform -n \"a\";\n"
                              "createNode animCurveTL -n \"a_tx\";\n"
                              "\tsetAttr \".ktv[0:1]\" 1 0 1001 5;\n"
                              "connectAttr \"a_tx.o\" \"a.tx\";\n");
        ASSERT_TRUE(o.result.ok) << unit << ": " << o.result.error;
        EXPECT_TRUE(o.errors.empty()) << unit << ": " << testing::PrintToString(o.errors);
        EXPECT_EQ(query("currentUnit -q -t"), unit);
        // The key at frame 1001 sits at the same moment in seconds (printed
        // to six digits: near enough to tell 23.976 from 24 frames a second).
        ASSERT_TRUE(mel("currentUnit -t sec;").ok);
        EXPECT_NEAR(std::stod(query("keyframe -index 1 -q -tc a_tx")), seconds, seconds * 1e-5) << unit;
        ASSERT_TRUE(mel(std::string("currentUnit -t ") + unit + ";").ok);
        EXPECT_NE(saved().find(std::string("-t ") + unit + ";"), std::string::npos) << unit;
        expectRoundTrip("fps.ma");
    }
}

TEST_F(MaRealScenes, UnitConversionBetweenCompounds) {
    const Opened o = open("createNode joint -n \"j1\";\n"
                          "\tsetAttr \".r\" -type \"double3\" 30 -20 10;\n"
                          "createNode joint -n \"j2\";\n"
                          "createNode unitConversion -n \"uc\";\n"
                          "\tsetAttr \".cf\" 0.5;\n"
                          "connectAttr \"j1.r\" \"uc.i\";\n"
                          "connectAttr \"uc.o\" \"j2.r\";\n");
    ASSERT_TRUE(o.result.ok) << o.result.error;
    EXPECT_TRUE(o.errors.empty()) << testing::PrintToString(o.errors);
    EXPECT_EQ(query("getAttr j2.r"), "15 -10 5");
    EXPECT_EQ(query("getAttr j2.ry"), "-10");
    ASSERT_TRUE(mel("setAttr j1.rz 40;").ok);
    EXPECT_EQ(query("getAttr j2.rz"), "20");
    EXPECT_EQ(query("listConnections -p 1 -s 1 -d 0 j2.r"), "uc.output");
    // A plain number through the same node still converts as before.
    ASSERT_TRUE(mel("createNode transform -n t; createNode unitConversion -n uc2; setAttr uc2.cf 2;"
                    "connectAttr t.tx uc2.i; connectAttr uc2.o t.ty; setAttr t.tx 3;").ok);
    EXPECT_EQ(query("getAttr t.ty"), "6");
    const std::string text = saved();
    EXPECT_NE(text.find("connectAttr \"|j1.r\" \"uc.i\";"), std::string::npos) << text;
    EXPECT_NE(text.find("connectAttr \"uc.o\" \"|j2.r\";"), std::string::npos) << text;
    expectRoundTrip("conversion.ma");
}

TEST_F(MaRealScenes, DataOfUnknownTypesIsKeptWithAndWithoutValues) {
    const Opened o = open("createNode HIKCharacterNode -n \"hik\";\n"
                          "\tsetAttr \".x\" -type \"HIKCharacter\" ;\n"
                          "createNode transform -n \"t\";\n"
                          "\tsetAttr \".a\" -type \"HIKCharacter\" ;\n"
                          "\tsetAttr \".b\" -type \"HIKCharacter\" 1 2 \"a b\";\n"
                          "\taddAttr -ln \"c\" -dt \"HIKProperty\";\n"
                          "\tsetAttr \".c\" -type \"HIKProperty\" ;\n");
    ASSERT_TRUE(o.result.ok) << o.result.error;
    EXPECT_TRUE(o.errors.empty()) << testing::PrintToString(o.errors);
    EXPECT_EQ(query("getAttr -type t.b"), "HIKCharacter");
    EXPECT_EQ(query("getAttr -type t.c"), "HIKProperty");
    const std::string text = saved();
    for (const char* line : {"setAttr \".x\" -type \"HIKCharacter\";", "setAttr \".a\" -type \"HIKCharacter\";",
                             "setAttr \".b\" -type \"HIKCharacter\" 1 2 \"a b\";", "setAttr \".c\" -type \"HIKProperty\" ;"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    expectRoundTrip("unknown_data.ma");
    // Known types still need their values.
    const Opened bad = open("createNode transform -n \"u\";\n\tsetAttr \".t\" -type \"double3\" ;\n");
    EXPECT_EQ(bad.count(bad.errors, "Not enough data"), 1) << testing::PrintToString(bad.errors);
}

TEST_F(MaRealScenes, ADoubleConnectionKeepsTheFirst) {
    const Opened o = open("createNode transform -n \"a\";\n"
                          "createNode transform -n \"b\";\n"
                          "createNode transform -n \"c\";\n"
                          "connectAttr \"a.tx\" \"c.tx\";\n"
                          "connectAttr \"b.tx\" \"c.tx\";\n"  // line 6
                          "createNode transform -n \"d\";\n",
                          "double.ma");
    ASSERT_TRUE(o.result.ok) << o.result.error;
    ASSERT_EQ(o.errors.size(), 2u) << testing::PrintToString(o.errors);
    EXPECT_NE(o.errors[0].find("double.ma line 6: connectAttr: "), std::string::npos) << o.errors[0];
    EXPECT_NE(o.errors[0].find("already connected"), std::string::npos) << o.errors[0];
    EXPECT_EQ(query("listConnections -p 1 -s 1 -d 0 c.tx"), "a.translateX");
    EXPECT_EQ(query("objExists d"), "1");
    const std::string text = saved();
    EXPECT_NE(text.find("connectAttr \"|a.tx\" \"|c.tx\";"), std::string::npos) << text;
    EXPECT_EQ(text.find("\"|b.tx\""), std::string::npos) << text;
    expectRoundTrip("double_again.ma");
}

TEST_F(MaRealScenes, UnknownNodeTypesAreSummedUpPerType) {
    std::string text;
    for (int i = 0; i < 5; ++i) {
        text += "createNode fancyLight -n \"fl" + std::to_string(i) + "\";\n";
        text += "\tsetAttr \".intensity\" 2;\n\tsetAttr \".glow\" 1;\n\tsetAttr \".tint\" -type \"float3\" 1 0 0;\n";
        text += "createNode oddDeformer -n \"od" + std::to_string(i) + "\";\n";
        text += "\tsetAttr \".weight\" 0.5;\n";
    }
    text += "createNode transform -n \"t\";\n\tsetAttr \".futureA\" 1;\n\tsetAttr \".futureB\" 2;\n";
    text += "createNode transform -n \"u\";\n\tsetAttr \".futureA\" 3;\n";
    const Opened o = open(text, "summary.ma");
    ASSERT_TRUE(o.result.ok) << o.result.error;
    EXPECT_EQ(o.warnings.size(), 3u) << testing::PrintToString(o.warnings);
    EXPECT_EQ(o.count(o.warnings, "summary.ma line 2: Unrecognized node type 'fancyLight' (5 nodes)"), 1)
        << testing::PrintToString(o.warnings);
    EXPECT_EQ(o.count(o.warnings, "summary.ma line 6: Unrecognized node type 'oddDeformer' (5 nodes)"), 1)
        << testing::PrintToString(o.warnings);
    EXPECT_EQ(o.count(o.warnings, "2 unknown attributes on nodes of type 'transform' (futureA, futureB)"), 1)
        << testing::PrintToString(o.warnings);
    // Nothing per attribute of the unknown nodes, and their values are kept.
    EXPECT_EQ(o.count(o.warnings, "intensity"), 0);
    EXPECT_EQ(query("getAttr fl3.glow"), "1");
    expectRoundTrip("summary_again.ma");
}

TEST_F(MaRealScenes, PerVertexNormalsAreUsed) {
    // Two quads side by side: six vertices, eight face-vertices; .n holds
    // one normal per vertex, as older files store them.
    const Opened o = open("createNode transform -n \"p\";\n"
                          "createNode mesh -n \"pShape\" -p \"p\";\n"
                          "\tsetAttr -s 6 \".vt[0:5]\" 0 0 0 1 0 0 2 0 0 0 0 1 1 0 1 2 0 1;\n"
                          "\tsetAttr -s 7 \".ed[0:6]\" 0 1 0 1 2 0 3 4 0 4 5 0 0 3 0 1 4 0 2 5 0;\n"
                          "\tsetAttr -s 6 \".n[0:5]\" -type \"float3\" 0 1 0 0.6 0.8 0 0 1 0 0 0.8 0.6 0 1 0 0 0 1;\n"
                          "\tsetAttr -s 2 \".fc[0:1]\" -type \"polyFaces\" f 4 0 5 -3 -5 f 4 1 6 -4 -6;\n");
    ASSERT_TRUE(o.result.ok) << o.result.error;
    EXPECT_TRUE(o.errors.empty()) << testing::PrintToString(o.errors);
    EXPECT_EQ(o.count(o.warnings, "normals are computed instead"), 0) << testing::PrintToString(o.warnings);
    host::scene::Node* n = host::scene::scene().find("pShape");
    ASSERT_NE(n, nullptr);
    auto g = host::scene::shapeGeometry(n);
    ASSERT_NE(g, nullptr);
    const Mesh& m = g->mesh;
    ASSERT_EQ(m.numFaceVertices(), 8);
    const double want[6][3] = {{0, 1, 0}, {0.6, 0.8, 0}, {0, 1, 0}, {0, 0.8, 0.6}, {0, 1, 0}, {0, 0, 1}};
    const std::vector<int>& fv = m.faceVertexList();
    for (int i = 0; i < 8; ++i) {
        const auto nn = m.faceVertexNormal(i);
        const int v = fv[static_cast<std::size_t>(i)];
        EXPECT_NEAR(nn.x, want[v][0], 1e-6) << "face-vertex " << i;
        EXPECT_NEAR(nn.y, want[v][1], 1e-6) << "face-vertex " << i;
        EXPECT_NEAR(nn.z, want[v][2], 1e-6) << "face-vertex " << i;
    }
}

}  // namespace

namespace {

std::vector<double> numbers(const std::string& expr) {
    host::mel::ExecResult r = mel(expr);
    EXPECT_TRUE(r.ok) << expr << ": " << r.error;
    std::vector<double> out;
    for (std::size_t i = 0; i < r.value.size(); ++i) out.push_back(r.value.element(i).asFloat());
    return out;
}

void expectBox(const std::vector<double>& got, const std::vector<double>& want, const std::string& what) {
    ASSERT_EQ(got.size(), 6u) << what;
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[static_cast<std::size_t>(i)], want[static_cast<std::size_t>(i)], 1e-4) << what << " [" << i << "]";
}

TEST_F(MaRealScenes, BoundingBoxesScriptsAskFor) {
    // A diamond (an octahedron's six points, radius 1) turned 45 degrees
    // about z, moved, inside a group scaled by 2.
    const Opened o = open("createNode transform -n \"grp\";\n"
                          "\tsetAttr \".s\" -type \"double3\" 2 2 2;\n"
                          "createNode transform -n \"dia\" -p \"grp\";\n"
                          "\tsetAttr \".t\" -type \"double3\" 5 0 0;\n"
                          "\tsetAttr \".r\" -type \"double3\" 0 0 45;\n"
                          "createNode mesh -n \"diaShape\" -p \"dia\";\n"
                          "\tsetAttr -s 6 \".vt[0:5]\" 1 0 0 -1 0 0 0 1 0 0 -1 0 0 0 1 0 0 -1;\n"
                          "\tsetAttr -s 12 \".ed[0:11]\" 0 2 0 2 1 0 1 3 0 3 0 0 0 4 0 2 4 0 1 4 0 3 4 0 0 5 0 2 5 0 1 5 0 3 5 0;\n"
                          "\tsetAttr -s 8 \".fc[0:7]\" -type \"polyFaces\" f 3 0 5 -5 f 3 1 6 -6 f 3 2 7 -7 f 3 3 4 -8"
                          " f 3 8 -10 -1 f 3 9 -11 -2 f 3 10 -12 -3 f 3 11 -9 -4;\n"
                          "createNode transform -n \"hidden\" -p \"grp\";\n"
                          "\tsetAttr \".v\" no;\n"
                          "\tsetAttr \".t\" -type \"double3\" 0 50 0;\n"
                          "createNode mesh -n \"hiddenShape\" -p \"hidden\";\n"
                          "\tsetAttr -s 3 \".vt[0:2]\" 0 0 0 1 0 0 0 1 0;\n"
                          "\tsetAttr -s 3 \".ed[0:2]\" 0 1 0 1 2 0 2 0 0;\n"
                          "\tsetAttr -s 1 \".fc[0]\" -type \"polyFaces\" f 3 0 1 2;\n");
    ASSERT_TRUE(o.result.ok) << o.result.error;
    ASSERT_TRUE(o.errors.empty()) << testing::PrintToString(o.errors);
    const double r = std::sqrt(0.5);  // the turned diamond's points reach (r, r) and the like
    // Object space: the shape's own points; the transform's box is its shape's.
    expectBox(numbers("xform -q -bb diaShape"), {-1, -1, -1, 1, 1, 1}, "shape, object space");
    expectBox(numbers("xform -q -bb dia"), {-1, -1, -1, 1, 1, 1}, "transform, object space");
    // World space: the object box's corners carried through the turn, the
    // move and the group's scale: a loose box.
    const double c = 2 * std::sqrt(2.0);
    expectBox(numbers("xform -q -ws -bb dia"), {10 - c, -c, -2, 10 + c, c, 2}, "transform, world space");
    expectBox(numbers("xform -q -ws -bb diaShape"), {10 - c, -c, -2, 10 + c, c, 2}, "shape, world space");
    // The exact box bounds the turned points themselves.
    expectBox(numbers("exactWorldBoundingBox dia"), {10 - 2 * r, -2 * r, -2, 10 + 2 * r, 2 * r, 2}, "exact");
    // A group's object box holds its children placed by their transforms;
    // invisible children count unless asked not to.
    expectBox(numbers("exactWorldBoundingBox -ii 1 grp"), {10 - 2 * r, -2 * r, -2, 10 + 2 * r, 2 * r, 2}, "exact, visible only");
    expectBox(numbers("exactWorldBoundingBox grp"), {0, -2 * r, -2, 10 + 2 * r, 102, 2}, "exact, all");
    // In the UI unit.
    ASSERT_TRUE(mel("currentUnit -l m;").ok);
    expectBox(numbers("exactWorldBoundingBox -ii 1 grp"), {0.1 - 0.02 * r, -0.02 * r, -0.02, 0.1 + 0.02 * r, 0.02 * r, 0.02},
              "exact, metres");
    ASSERT_TRUE(mel("currentUnit -l cm;").ok);
    // Non-DAG nodes and missing objects fail with a message.
    EXPECT_FALSE(mel("exactWorldBoundingBox time1").ok);
    EXPECT_FALSE(mel("xform -q -bb nothingHere").ok);
    EXPECT_FALSE(mel("select -cl; exactWorldBoundingBox").ok);
}

}  // namespace

namespace {

// A mesh whose history the host cannot evaluate: one warning naming what
// really breaks the chain, and whether the mesh keeps stored geometry or is
// empty.
TEST_F(MaRealScenes, EmptyMeshesNameWhatBreaksTheirHistory) {
    const std::string head = "createNode transform -n \"box\";\ncreateNode mesh -n \"boxShape\" -p \"box\";\n";
    const std::string stored = "\tsetAttr -s 3 \".vt[0:2]\" 0 0 0 1 0 0 0 1 0;\n"
                               "\tsetAttr -s 3 \".ed[0:2]\" 0 1 0 1 2 0 2 0 0;\n"
                               "\tsetAttr -s 1 \".fc[0]\" -type \"polyFaces\" f 3 0 1 2;\n";
    const std::string chain = "createNode polyCube -n \"polyCube1\";\n"
                              "createNode studioRemesh -n \"split1\";\n"
                              "createNode polySoftEdge -n \"soft1\";\n";
    struct Case {
        std::string text;
        const char* names;  // what the warning must blame
        const char* ends;   // and how it ends
        int faces;
    };
    const std::vector<Case> cases = {
        // The known node after the unknown one is not to blame.
        {head + chain + "connectAttr \"polyCube1.out\" \"split1.ip\";\nconnectAttr \"split1.out\" \"soft1.ip\";\n"
                        "connectAttr \"soft1.out\" \"boxShape.i\";\n",
         "from split1 of type studioRemesh, which this host does not evaluate", "no geometry is stored on it, so the mesh is empty.", 0},
        {head + stored + chain + "connectAttr \"polyCube1.out\" \"split1.ip\";\nconnectAttr \"split1.out\" \"soft1.ip\";\n"
                                 "connectAttr \"soft1.out\" \"boxShape.i\";\n",
         "from split1 of type studioRemesh", "the mesh keeps the geometry stored on it.", 1},
        // A connection the scene could not make breaks the chain, not the node it feeds.
        {head + chain + "connectAttr \"polyCube1.outFuture\" \"soft1.ip\";\nconnectAttr \"soft1.out\" \"boxShape.i\";\n",
         "from polyCube1.outFuture, a connection this host could not make", "so the mesh is empty.", 0},
    };
    for (const Case& c : cases) {
        mel("file -f -new;");
        Opened o = open(c.text);
        ASSERT_TRUE(o.result.ok) << o.result.error;
        host::mel::Interpreter& in = host::mel::interpreter();
        host::mel::Interpreter::Sink saved = in.warningSink();
        std::vector<std::string> warnings;
        in.setWarningSink([&](const std::string& t) { warnings.push_back(t); });
        const std::string faces = query("polyEvaluate -f boxShape");
        query("polyEvaluate -v boxShape");
        in.setWarningSink(saved);
        EXPECT_EQ(faces, std::to_string(c.faces)) << c.names;
        ASSERT_EQ(o.count(warnings, "Mesh boxShape"), 1) << testing::PrintToString(warnings);
        EXPECT_EQ(o.count(warnings, c.names), 1) << c.names << "\n" << testing::PrintToString(warnings);
        EXPECT_EQ(o.count(warnings, c.ends), 1) << c.ends << "\n" << testing::PrintToString(warnings);
        EXPECT_EQ(o.count(warnings, "soft1"), 0) << testing::PrintToString(warnings);
    }
}

}  // namespace

namespace {

// Found by fuzzing: a node of a missing type that the file places in the DAG
// (its child's statement then fails) is saved without children; reopened,
// the DAG paths that name it must still find it.
TEST_F(MaRealScenes, ChildlessDagNodeOfAMissingTypeReadsAgain) {
    const Opened o = open("createNode studioRig -n \"quad\";\n"
                          "createNode mesh -n \"q\xa1" "adShape\" -p \"quad\";\n"
                          "createNode transform -n \"after\";\n"
                          "select -ne \"|quad\";\n");
    ASSERT_TRUE(o.result.ok) << o.result.error;
    EXPECT_EQ(query("file -q -errorStatus"), "1");
    EXPECT_EQ(query("objExists after"), "1");
    EXPECT_EQ(query("ls -sl"), "quad");
    expectRoundTrip("childless.ma");
    EXPECT_EQ(query("ls -sl"), "quad");
}

// Found by fuzzing: a node of a missing type sharing its name with a DAG
// node elsewhere in the hierarchy. Dependency nodes are unique among all
// nodes, so the stand-in is a DAG node too; saved at the top without
// children, it must come back as one, or the other node loses the name and
// the file's paths to it fail.
TEST_F(MaRealScenes, MissingTypeSharingANameWithADagNodeReadsAgain) {
    struct Case {
        const char* what;
        const char* scene;
        const char* standIn;  // full path of the missing-type node
        const char* other;    // full path of the node sharing its name
    };
    const Case cases[] = {
        {"first, then a mesh named by a path",
         "createNode fooNode -n \"m\";\n"
         "createNode transform -n \"t\";\n"
         "createNode mesh -n \"m\" -p \"t\";\n"
         "createNode barNode -n \"z\";\n"
         "\taddAttr -ci true -sn \"y\" -ln \"yy\" -at \"message\";\n"
         "connectAttr \"|t|m.msg\" \"z.yy\";\n"
         "select -ne \"|m\";\n"
         "select -ne \"t\";\n",
         "|m", "|t|m"},
        {"first, then a mesh named nowhere else",
         "createNode fooNode -n \"m\";\n"
         "createNode transform -n \"t\";\n"
         "createNode mesh -n \"m\" -p \"t\";\n"
         "select -ne \"|m\";\n"
         "select -ne \"t\";\n",
         "|m", "|t|m"},
        {"after a transform that holds a mesh",
         "createNode transform -n \"g\";\n"
         "createNode transform -n \"a\" -p \"g\";\n"
         "createNode mesh -n \"aShape\" -p \"a\";\n"
         "createNode fooNode -n \"a\";\n",
         "|a", "|g|a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(mel("file -f -new;").ok);
        const Opened o = open(c.scene);
        ASSERT_TRUE(o.result.ok) << o.result.error;
        ASSERT_EQ(query("objExists \"" + std::string(c.standIn) + "\""), "1");
        ASSERT_EQ(query("objExists \"" + std::string(c.other) + "\""), "1");
        expectRoundTrip("shared_name.ma");
        EXPECT_EQ(query("nodeType \"" + std::string(c.standIn) + "\""), "fooNode");
        EXPECT_EQ(query("objExists \"" + std::string(c.other) + "\""), "1");
    }
    // A node of a missing type whose name no DAG node has stays a plain
    // dependency stand-in.
    ASSERT_TRUE(mel("file -f -new;").ok);
    ASSERT_TRUE(open("createNode transform -n \"t\";\n"
                     "createNode mesh -n \"m\" -p \"t\";\n"
                     "createNode fooNode -n \"net\";\n")
                    .result.ok);
    EXPECT_EQ(query("size(`ls -dag net`)"), "0");
    expectRoundTrip("plain.ma");
    EXPECT_EQ(query("size(`ls -dag net`)"), "0");
}

}  // namespace
