// Real scene files from other pipelines: each one opens without error,
// shows facts read off its own text (node counts, mesh sizes, world
// positions), and keeps them, and the whole scene, through save and reopen.
#include "files/ma_reader.h"
#include "files/ma_writer.h"
#include "ma_test_util.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace {

using namespace matest;

// A MEL expression to run on the loaded scene and the result it must give, compared by sameWords
// rather than as an exact string.
struct Fact {
    std::string mel;   // MEL whose result is compared
    std::string want;  // words; numbers match within 1e-4
};

// One sample scene: its file name, the facts it must show after opening and after reopening, and
// text that must appear somewhere among its warnings.
struct Sample {
    std::string file;
    std::vector<Fact> facts;
    // Parts of warnings the file must give (the host's documented limits).
    std::vector<std::string> warnings;
    // The path is VL2_SAMPLES_DIR/dir/file; only the samples2 entries set "ma2", so the default
    // keeps the first table short.
    std::string dir = "ma";  // folder below the samples
};

// Google Test prints a failing parameter with this overload, found because it shares Sample's
// namespace, so a failure names the file instead of dumping every fact.
void PrintTo(const Sample& s, std::ostream* o) { *o << s.file; }

// For example, count("mesh", 5) runs size(`ls -type mesh`) and expects "5".
Fact count(const std::string& type, int n) { return {"size(`ls -type " + type + "`)", std::to_string(n)}; }
// The node name is quoted, so names holding '|' or ':', such as "|pPlane6|polySurfaceShape2" or
// "bind:left_hand_joint", reach MEL as one argument.
Fact verts(const std::string& mesh, int n) { return {"polyEvaluate -v \"" + mesh + "\"", std::to_string(n)}; }
Fact faces(const std::string& mesh, int n) { return {"polyEvaluate -f \"" + mesh + "\"", std::to_string(n)}; }
// want holds three numbers, each matched as its own word within the tolerance of sameWords.
Fact worldPos(const std::string& node, const std::string& xyz) { return {"xform -q -ws -t \"" + node + "\"", xyz}; }

// Facts written down from each file's text: createNode lines, the .vt/.fc
// ranges, primitive settings, and t/r/s/jo values up the parent chain.
std::vector<Sample> samples() {
    // Each entry's third field lists the warning parts it must give; an empty list only means no
    // warning is required, not that none may appear.
    return {
        {"FannedOutFileNodesMaterialTest.ma",
         {count("file", 21), count("place2dTexture", 21), count("mesh", 5), count("polyCube", 5),
          verts("pCubeShape5", 8), faces("pCubeShape5", 6), worldPos("pCube5", "12 0 0")},
         {"usdPreviewSurface"}},
        {"UsdExportCameraTest.ma",
         {count("camera", 11), count("mesh", 8), count("transform", 25), count("animCurveTL", 2),
          verts("CubeOrthoTopRightShape", 8), faces("CubeOrthoTopRightShape", 6), verts("CubeOrthoTopLeftShape", 8),
          worldPos("OrthographicCamera", "0 -20 0")},
         {}},
        {"UsdExportGeomSubsetTest.ma",
         {count("groupId", 10), count("groupParts", 8), count("polyPlane", 2), count("mesh", 2),
          // polyPlane -sw 2 -sh 2
          verts("pPlaneShape1", 9), faces("pPlaneShape1", 4), worldPos("pPlane2", "2 0 0")},
         {}},
        {"UsdExportLightTest.ma",
         {count("spotLight", 1), count("pointLight", 1), count("directionalLight", 1), count("animCurveTU", 8),
          count("animCurveTL", 6), worldPos("pointLight1", "-10 10 0")},
         {}},
        {"UsdExportNurbsCurveTest.ma",
         {count("nurbsCurve", 1), count("camera", 4), count("transform", 5), worldPos("persp", "28 -29 21")},
         {}},
        {"UsdExportRootsTest.ma",
         {count("mesh", 2), count("polyCube", 1), verts("CubeShape", 8), faces("CubeShape1", 6),
          {"getAttr lambert2.c", "0 0 1"},
          // Top (t 2 0 0, rx 45) > Mid (t 0 2 0, rz 45) > Cube (t 0 0 3).
          worldPos("Cube", "2 -0.7071068 3.5355339"), worldPos("Cube1", "0 0 2")},
         {}},
        {"UsdExportSkeleton.ma",
         {count("joint", 25), count("animCurveTL", 75), count("animCurveTA", 75), count("animCurveTU", 72),
          count("dagPose", 1), {"getAttr SkelChar.sy", "0.92"}},
         {}},
        {"UsdExportSkeletonSegfaultTest.ma",
         {count("joint", 35), count("controller", 908), {"size(`ls \"bind:*\"`)", "40"},
          {"currentUnit -q -t", "ntsc"},
          worldPos("bind:left_hand_joint", "13.731237 3.96666 34.038675")},
         {"controller"}},
        {"UsdExportSkeletonWithIdentityBindPose.ma",
         {count("joint", 1), count("skinCluster", 1), count("mesh", 2), verts("pCubeShape1Orig", 8),
          faces("pCubeShape1Orig", 6),
          // The skinned shape has no geometry of its own: it comes through the deformers.
          verts("pCubeShape1", 8), faces("pCubeShape1", 6)},
         {}},
        {"UsdExportUVSetMappingsTest.ma",
         {count("mesh", 11), count("file", 3), count("uvChooser", 3), verts("pPlaneShape8", 16), faces("pPlaneShape8", 9),
          verts("|pPlane6|polySurfaceShape2", 16), worldPos("pPlane8", "3.608317874868562 -1.2 0")},
         {}},
        {"anim_001.ma",
         {count("animCurveTA", 57), count("animCurveTL", 54), count("reference", 2),
          worldPos("persp", "502.646701 99.277741 154.036923")},
         {"is recorded but not loaded", "Connections naming nodes that are not in the scene"}},
        {"onepeanut.ma",
         {count("mesh", 1), count("polySphere", 1),
          // polySphere -sa 10 -sh 10: 10 * 9 + 2 vertices, 10 * 10 faces.
          verts("pSphereShape1", 92), faces("pSphereShape1", 100), worldPos("persp", "-14.80023 -10.730054 1.81724")},
         {}},
        {"peanutBox.ma",
         {count("mesh", 4), count("animCurveTU", 5), count("dCollisionShape", 3), count("deleteComponent", 4),
          verts("pSphereShape1", 92), faces("pSphereShape1", 100),
          // polyCube1 through deleteComponent: the top face goes, all 8 corners stay.
          verts("pCubeShape1", 8), faces("pCubeShape1", 5), worldPos("persp", "63.698768 211.519471 -92.031277")},
         {}},
        {"rig_rlessard_example01.ma",
         {count("joint", 26), count("multiplyDivide", 100), count("condition", 32), count("skinCluster", 1),
          verts("geo_bodyShapeOrig", 1847), faces("geo_bodyShapeOrig", 1893), verts("polySurfaceShape1", 1837),
          faces("polySurfaceShape1", 1877), worldPos("jne_toes_l", "10.222851 1.071621 7.222048"),
          // The skinned shape stores no geometry: geo_bodyShapeOrig1 (.vt 1847, .fc 1893) through
          // groupParts, tweak, skinCluster and polyColorPerVertex.
          count("polyColorPerVertex", 1), verts("geo_bodyShape", 1847), faces("geo_bodyShape", 1893)},
         {}},
        {"skel.ma",
         {count("joint", 67), count("unitConversion", 36), count("dagPose", 3), count("expression", 1),
          {"currentUnit -q -t", "pal"}, worldPos("FBX_LeftHandMiddle4", "10.225188 17.414719 -0.575776")},
         {}},
    };
}

// Scenes of other pipelines and versions: instancing, plug-in DAG types,
// underworld nodes, metadata statements, nested references.
std::vector<Sample> samples2() {
    // Every entry here names "ma2" as its folder. The file -q -r fact holds a single word with no
    // number in it, so it must match exactly.
    return {
        {"avalon_anim_v034.ma",
         {count("reference", 2), count("animCurveTL", 3), count("script", 2),
          {"file -q -r", "$AVALON_PROJECTS/batman/assets/Bruce/publish/rigDefault/v001/rigDefault.ma"}},
         {"Unknown command 'applyMetadata' is kept", "is recorded but not loaded"},
         "ma2"},
        {"cortex_colouredPlane.ma",
         {count("mesh", 1), count("polyPlane", 1), count("polyColorPerVertex", 3), count("createColorSet", 3)},
         {},
         "ma2"},
        {"cortex_twoTrianglesSplitUVs.ma",
         {count("mesh", 1), count("polyPlane", 1), count("polyTriangulate", 1), count("polyMapCut", 1)},
         {},
         "ma2"},
        {"cultofrig_nodes101_test.ma",
         {{"nodeType buffer_aim", "aim_transform"}, {"listRelatives -c buffer_aim", "shpaeY shapeZ shapeX"},
          {"listRelatives -p buffer_aim", "parent"}, count("mesh", 6),
          verts("POSShape", 7), faces("POSShape", 3), verts("UPShape", 21), faces("UPShape", 21),
          verts("shapeX", 10), faces("shapeX", 12),
          // parent (t) > buffer_aim (t), neither rotated in the file.
          worldPos("buffer_aim", "-4.239907908 -0.282111835 5.228465803")},
         {"aim_transform"},
         "ma2"},
        {"mmsolver_stA_copyCamera.ma",
         {{"listRelatives -c trackCamShape", "imagePlane1"}, {"listRelatives -p imagePlane1", "trackCamShape"},
          {"listRelatives -c imagePlane1", "imagePlaneShape1"}, {"nodeType markerGroup1", "mmMarkerGroupTransform"},
          {"listRelatives -p marker_01_MKR", "markerGroup1"}, count("locator", 24), count("polyCone", 11)},
         {"mmMarkerGroupTransform"},
         "ma2"},
        {"mrv_instancetest.ma",
         {count("mesh", 1), {"listRelatives -ap m", "a3 b3"}, {"listRelatives -ap a2", "a1 b1"},
          {"listRelatives -c b1", "a2"}, {"listRelatives -c b3", "m"}, {"size(`ls -type mentalrayOptions`)", "20"}},
         {},
         "ma2"},
    };
}

// Splits on whitespace with no empty words, so "" gives no words and matches only a result that is
// also empty or blank.
std::vector<std::string> words(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Words equal, numbers within 1e-4 (relative for large ones).
bool sameWords(const std::string& got, const std::string& want) {
    // The word counts must agree before any word is compared, so one missing coordinate fails the
    // whole fact.
    std::vector<std::string> g = words(got), w = words(want);
    if (g.size() != w.size()) return false;
    for (std::size_t i = 0; i < g.size(); ++i) {
        char* eg = nullptr;
        char* ew = nullptr;
        // strtod sets eg and ew to the first character it could not read, and a word counts as a
        // number only when both words are read to their end. "ntsc" stops at 'n', so it falls to
        // the exact string comparison.
        double a = std::strtod(g[i].c_str(), &eg), b = std::strtod(w[i].c_str(), &ew);
        if (*eg == '\0' && *ew == '\0' && !g[i].empty()) {
            // The tolerance is absolute up to magnitude 1 and relative beyond it. For want
            // 502.646701 it is about 0.0503, while for want 0 a difference above 0.0001 fails.
            if (std::fabs(a - b) > 1e-4 * std::max(1.0, std::fabs(b))) return false;
        } else if (g[i] != w[i]) {
            return false;
        }
    }
    return true;
}

// Works like query in the other file but does not fail the test: a failed command puts its message
// in *error and gives "", and an array is joined with single spaces.
std::string result(const std::string& expr, std::string* error) {
    host::mel::ExecResult r = mel(expr);
    if (!r.ok) {
        *error = r.error;
        return std::string();
    }
    const host::mel::Value& v = r.value;
    if (!v.isArray()) return v.asString();
    std::string s;
    for (std::size_t i = 0; i < v.size(); ++i) s += (i ? " " : "") + v.element(i).asString();
    return s;
}

// Runs once for each Sample of both tables, with the Sample as its parameter.
class MaSamples : public MaFixture, public ::testing::WithParamInterface<Sample> {
protected:
    // stage is "opened" or "reopened", so a failure shows which read lost the fact. EXPECT lets
    // every later fact run after one fails.
    void checkFacts(const Sample& s, const char* stage) {
        for (const Fact& f : s.facts) {
            std::string err;
            std::string got = result(f.mel, &err);
            EXPECT_TRUE(err.empty()) << stage << ": " << f.mel << ": " << err;
            EXPECT_TRUE(sameWords(got, f.want)) << stage << ": " << f.mel << "\n  got:  " << got << "\n  want: " << f.want;
        }
    }
};

TEST_P(MaSamples, OpensWithItsFactsAndKeepsThemThroughSaveAndReopen) {
    const Sample& s = GetParam();
    const std::string path = std::string(VL2_SAMPLES_DIR) + "/" + s.dir + "/" + s.file;
    // A missing sample file fails the test here instead of the open below reporting a less direct
    // error.
    ASSERT_TRUE(std::ifstream(path).good()) << "sample missing: " << path;

    std::vector<std::string> warnings;
    host::mel::Interpreter::Sink saved = host::mel::interpreter().warningSink();
    // Warnings are collected from the open and from the fact queries, which run before the old
    // sink is put back.
    host::mel::interpreter().setWarningSink([&](const std::string& t) { warnings.push_back(t); });
    host::mel::ExecResult r = mel("file -f -o \"" + path + "\";");
    ASSERT_TRUE(r.ok) << r.error;
    checkFacts(s, "opened");
    host::mel::interpreter().setWarningSink(saved);

    // Reading warnings name the file and line, each text once.
    std::map<std::string, int> seen;
    for (const std::string& w : warnings) {
        if (w.find("file: " + path + " line ") != std::string::npos) {
            EXPECT_EQ(++seen[w], 1) << w;
        }
    }
    // Every required part must occur in at least one warning, and warnings beyond these do not
    // fail the test.
    for (const std::string& part : s.warnings) {
        bool found = false;
        for (const std::string& w : warnings) found |= w.find(part) != std::string::npos;
        EXPECT_TRUE(found) << "no warning with: " << part << "\n" << testing::PrintToString(warnings);
    }

    // The facts are checked again after expectRoundTrip, under the label "reopened".
    expectRoundTrip(s.file);
    checkFacts(s, "reopened");
}

// Test names are the file name up to its first '.', with every character that is not a letter or
// digit turned into '_'. For example, "rig_rlessard_example01.ma" becomes rig_rlessard_example01.
INSTANTIATE_TEST_SUITE_P(Files, MaSamples, ::testing::ValuesIn(samples()),
                         [](const ::testing::TestParamInfo<Sample>& i) {
                             std::string n = i.param.file.substr(0, i.param.file.find('.'));
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// Same naming as above; the prefix OtherPipelines keeps these names apart from the Files suite.
INSTANTIATE_TEST_SUITE_P(OtherPipelines, MaSamples, ::testing::ValuesIn(samples2()),
                         [](const ::testing::TestParamInfo<Sample>& i) {
                             std::string n = i.param.file.substr(0, i.param.file.find('.'));
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// Every .ma in the folders is in a table, so a new sample gets facts.
TEST(MaSamplesFolder, EveryFileHasFacts) {
    // Pairs each folder name with its table, so both folders are checked the same way.
    for (const auto& table : {std::make_pair(std::string("ma"), samples()), std::make_pair(std::string("ma2"), samples2())}) {
        std::set<std::string> listed;
        for (const Sample& s : table.second) listed.insert(s.file);
        int files = 0;
        for (const auto& e : std::filesystem::directory_iterator(std::string(VL2_SAMPLES_DIR) + "/" + table.first)) {
            if (e.path().extension() != ".ma") continue;
            ++files;
            // A new .ma dropped into a folder fails here until it gets an entry with facts.
            EXPECT_TRUE(listed.count(e.path().filename().string())) << e.path() << " has no facts in the table";
        }
        // Also fails when a table entry names a file that is not in the folder, since the listed
        // names then outnumber the files found. Repeated entries count once in the set.
        EXPECT_EQ(files, static_cast<int>(listed.size())) << table.first;
    }
}

}  // namespace

namespace {

// The fuzzer's seed scenes (written for it, one construct family each) read
// without error and come back unchanged from save and reopen.
class MaCorpus : public MaFixture {};

TEST_F(MaCorpus, SeedScenesReadAndRoundTrip) {
    const std::string dir = std::string(VL2_SOURCE_DIR) + "/host/files/tests/corpus_ma";
    int seeds = 0;
    // Files in the folder with any other extension, such as the .in inputs, are skipped.
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        if (e.path().extension() != ".ma") continue;
        ++seeds;
        SCOPED_TRACE(e.path().filename().string());
        // Each seed is read into a new empty scene, so nodes left by an earlier seed cannot clash
        // with its names.
        ASSERT_TRUE(mel("file -f -new;").ok);
        host::mel::Interpreter::Sink saved = host::mel::interpreter().warningSink();
        // Warnings are discarded, because a seed only has to open without error and round-trip.
        host::mel::interpreter().setWarningSink([](const std::string&) {});
        host::mel::ExecResult r = mel("file -f -o \"" + e.path().string() + "\";");
        host::mel::interpreter().setWarningSink(saved);
        ASSERT_TRUE(r.ok) << r.error;
        expectRoundTrip(e.path().filename().string());
    }
    // Guards against a wrong or empty folder, where the loop would run no seeds and the test would
    // pass.
    EXPECT_GE(seeds, 5);
}

// Inputs the fuzzer kept (mostly broken scenes, ".in"): each either reads, and
// then saves to text that reads again, or fails naming the file and a line.
TEST_F(MaCorpus, FoundInputsReadOrFailNamingFileAndLine) {
    const std::string dir = std::string(VL2_SOURCE_DIR) + "/host/files/tests/corpus_ma";
    int found = 0, failed = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        if (e.path().extension() != ".in") continue;
        ++found;
        const std::string name = e.path().filename().string();
        SCOPED_TRACE(name);
        std::ifstream in(e.path(), std::ios::binary);
        // The whole file is read in binary mode, so its bytes reach readMayaAsciiText unchanged,
        // with name used as the file name in messages.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_TRUE(mel("file -f -new;").ok);
        host::mel::Interpreter::Sink saved = host::mel::interpreter().warningSink();
        host::mel::interpreter().setWarningSink([](const std::string&) {});
        // Reads the text straight through the reader instead of through file -o.
        host::files::MaReadResult r = host::files::readMayaAsciiText(text, name);
        if (!r.ok) {
            ++failed;
            // rfind with position 0 checks a prefix: the error must begin with "file: <name> line
            // ".
            EXPECT_EQ(r.error.rfind("file: " + name + " line ", 0), 0u) << r.error;
            // The sink is restored on this path as well, before continue skips the save.
            host::mel::interpreter().setWarningSink(saved);
            continue;
        }
        host::files::MaWriteOptions o;
        o.fileName = "again.ma";
        // Writes the scene just read to text in memory, naming it again.ma.
        const std::string again = host::files::mayaAsciiText(o);
        ASSERT_TRUE(mel("file -f -new;").ok);
        // The saved text is read back into a new empty scene and must succeed, even when the input
        // it came from was broken.
        host::files::MaReadResult r2 = host::files::readMayaAsciiText(again, "again.ma");
        host::mel::interpreter().setWarningSink(saved);
        EXPECT_TRUE(r2.ok) << r2.error << "\n--- saved:\n" << again;
    }
    // Both bounds keep the folder meaningful: at least 10 inputs, with at least one taking the
    // failing branch.
    EXPECT_GE(found, 10);
    EXPECT_GE(failed, 1);  // broken scenes are among them
}

}  // namespace
