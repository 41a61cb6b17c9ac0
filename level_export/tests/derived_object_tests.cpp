// Level objects drawn as curves and meshes: AI paths, nebula branches and the
// cloud meshes with models from the designers' lists, run through the game's
// stand-ins; the lists' bad input; the models picked by the C generator.
#include "level_fixture.h"

#include <DerivedObjects.h>
#include <LevelState.h>
#include <attr_helpers.h>

#include <maya/MColor.h>
#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>
#include <maya/MPointArray.h>

#include <cstdlib>
#include <fstream>

namespace leveltest {
namespace {

// A game data folder in the test folder, found through VL2_Root as the
// script library's folder procedures find it.
class DerivedTest : public LevelTest {
protected:
    // Points VL2_Root at the test folder's data directory, so the model folders the tests create
    // are the ones the list procedures search.
    void SetUp() override {
        LevelTest::SetUp();
        // The previous value, and whether there was one at all, is kept so TearDown can restore it
        // or unset it. Otherwise the test folder would leak into later tests.
        const char* old = std::getenv("VL2_Root");
        hadRoot = old != nullptr;
        if (old) oldRoot = old;
        setenv("VL2_Root", (dir + "/data").c_str(), 1);
    }
    void TearDown() override {
        if (hadRoot) setenv("VL2_Root", oldRoot.c_str(), 1);
        else unsetenv("VL2_Root");
        LevelTest::TearDown();
    }
    // Writes the content to dir/data/relative, creating any folders it needs first.
    void put(const std::string& relative, const std::string& content) {
        const std::string path = dir + "/data/" + relative;
        // mkdir -p creates every missing folder of the parent path. The path is shell-quoted
        // because later tests use names containing quotes and apostrophes.
        ASSERT_EQ(std::system(("mkdir -p " + shellQuote(path.substr(0, path.rfind('/')))).c_str()), 0);
        // Written in binary, so the \r\n endings in list contents reach the file unchanged.
        std::ofstream(path, std::ios::binary) << content;
    }
    // A model file where the list's procedures look: <folder>/<name>/<name>.vlm.
    void model(const std::string& folder, const std::string& name) { put(folder + "/" + name + "/" + name + ".vlm", "FORM"); }

    // A four-vertex quad 10 wide (x) and 20 deep (z), and with isolated, a
    // fifth vertex on no face; under a new transform moved to (100, 0, 0).
    // Vertex 1 is painted.
    void quadMesh(const std::string& name, bool isolated) {
        // The mesh is created under this transform, so world positions carry the move: vertex 1 at
        // (10,0,0) is seen at (110,0,0).
        mel("createNode transform -n " + name + "; move 100 0 0 " + name + ";");
        MPointArray pts;
        pts.append(MPoint(0, 0, 0));
        pts.append(MPoint(10, 0, 0));
        pts.append(MPoint(10, 0, 20));
        pts.append(MPoint(0, 0, 20));
        if (isolated) pts.append(MPoint(50, 50, 50));
        MIntArray counts, connects;
        counts.append(4);
        // The face runs through vertices 0, 3, 2, 1. With isolated set, vertex 4 belongs to no
        // face.
        for (int i : {0, 3, 2, 1}) connects.append(i);
        MFnMesh mesh;
        MStatus st;
        // The transform found by name is passed as the parent, so the new shape sits under the
        // moved node.
        mesh.create(static_cast<int>(pts.length()), 1, pts, counts, connects, vl2::objectByName(name.c_str()), &st);
        ASSERT_EQ(st, MStatus::kSuccess);
        // Only vertex 1 gets a colour; the rest appear as {1,1,1,1} in the game calls.
        ASSERT_EQ(mesh.setVertexColor(MColor(0.5f, 0.25f, 1.0f, 0.75f), 1), MStatus::kSuccess);
    }

    // The models a mesh of n vertices gets after srand(seed): per vertex the
    // angle's number is drawn first, the model's second.
    static std::vector<std::pair<std::string, std::string>> picks(unsigned seed, int n,
                                                                  const std::vector<std::string>& names) {
        // Reseeds the one C generator shared with the writer, so a test must seed again before
        // exporting to repeat the same draws.
        std::srand(seed);
        std::vector<std::pair<std::string, std::string>> r;
        for (int i = 0; i < n; ++i) {
            // Two draws are made per vertex, in this order; the writer must draw in the same order
            // for the picks to match.
            const int r1 = std::rand() % 32768;
            const int r2 = std::rand() % 32768;
            // The angle as the script prints it, then as the game reads it back.
            char text[32], shown[32];
            std::snprintf(text, sizeof text, "%.3f", static_cast<float>(r1) * 0.010986663f);
            // Printing with %.10g the value parsed back from the three-decimal text drops trailing
            // zeros: for example, the text 12.300 is shown as 12.3, as the game reports it.
            std::snprintf(shown, sizeof shown, "%.10g", std::strtod(text, nullptr));
            // The model is names[r2 % size]; for example, r2 = 5 with two names picks names[1].
            r.emplace_back(names[static_cast<size_t>(r2) % names.size()], shown);
        }
        return r;
    }

    // hadRoot and oldRoot carry the caller's environment from SetUp over to TearDown.
    bool hadRoot = false;
    std::string oldRoot;
};

TEST_F(DerivedTest, AIPathNamesItsPointsAndReverseOrderTurnsOnlyThePositions) {
    // Patrol's group is moved 100 in y, and every point shows that move. Back has reverseOrder
    // set, so its positions run backwards while its point names still count up from Back_0.
    mel("curve -n patrol -d 1 -p 0 0 0 -p 10 0 0 -p 20 5 -3; group -n route patrol; move 0 100 0 route;"
        "lvTag patrol AIPath Patrol;"
        "curve -n back -d 1 -p 0 0 0 -p 10 0 0 -p 20 5 -3; lvTag back AIPath Back; lvInt back reverseOrder 1;");
    ASSERT_EQ(exportLevel(), MStatus::kSuccess) << out;
    EXPECT_NE(text.find("\taddPoint(\"Patrol_0\",\t{0, 100, 0}, {0, 0, 0})\n"
                        "\taddPoint(\"Patrol_1\",\t{10, 100, 0}, {0, 0, 0})\n"
                        "\taddPoint(\"Patrol_2\",\t{20, 105, -3}, {0, 0, 0})\n"
                        "\taddPath(\"Patrol\", \"Patrol_0\", \"Patrol_1\", \"Patrol_2\")\n"),
              std::string::npos)
        << text;
    const GameRun g = runGame();
    ASSERT_EQ(g.status, 0) << g.error;
    EXPECT_EQ(g.determ, (std::vector<std::string>{
                            "addPoint(Patrol_0|{0,100,0}|{0,0,0})", "addPoint(Patrol_1|{10,100,0}|{0,0,0})",
                            "addPoint(Patrol_2|{20,105,-3}|{0,0,0})", "addPath(Patrol|Patrol_0|Patrol_1|Patrol_2)",
                            "addPoint(Back_0|{20,5,-3}|{0,0,0})", "addPoint(Back_1|{10,0,0}|{0,0,0})",
                            "addPoint(Back_2|{0,0,0}|{0,0,0})", "addPath(Back|Back_0|Back_1|Back_2)"}));
}

// Three bad inputs: a path curve with no control points, a branch curve likewise, and a locator
// tagged as a path. Each is reported and left out, and only Good reaches the game.
TEST_F(DerivedTest, CurvesWithoutControlPointsOrNotCurvesPlaceNothing) {
    mel("createNode transform -n bare; createNode nurbsCurve -n bareShape -p bare; lvTag bare AIPath Bare;"
        "createNode transform -n twig; createNode nurbsCurve -n twigShape -p twig; lvTag twig NebulaBranch \"\";"
        "spaceLocator -n dot; lvTag dot AIPath Dot;"
        "curve -n good -d 1 -p 0 0 0 -p 1 0 0; lvTag good AIPath Good;");
    ASSERT_EQ(exportLevel(), MStatus::kSuccess) << out;
    EXPECT_NE(out.find("Error: AIPath 'Bare' has no control points; it is left out.\nError creating Bare\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Error: NebulaBranch 'twig' has no control points; it is left out.\nError creating twig\n"),
              std::string::npos)
        << out;
    // A locator has a shape, but not a curve, so the path is refused with its own message.
    EXPECT_NE(out.find("Error: AIPath 'Dot' is not a Nurbs Curve!\nError creating Dot\n"), std::string::npos) << out;
    const GameRun g = runGame();
    ASSERT_EQ(g.status, 0) << g.error << text;
    EXPECT_EQ(g.determ, (std::vector<std::string>{"addPoint(Good_0|{0,0,0}|{0,0,0})", "addPoint(Good_1|{1,0,0}|{0,0,0})",
                                                  "addPath(Good|Good_0|Good_1)"}));
    // The branch count still reads 1, although twig was left out of the game calls.
    EXPECT_NE(text.find("\n--NebulaBranches: 1"), std::string::npos);
}

// A nexus that holds a branch has several children, so its attributes sit on
// the transform itself (the single-child rule stops there).
#define NEXUS_ON_TRANSFORM(n)                                                                              \
    "addAttr -ln objectType -dt \"string\" " n "; setAttr -type \"string\" " n ".objectType NebulaNexus;" \
    "addAttr -ln objectName -dt \"string\" " n "; addAttr -ln objectNumber -at long " n ";"
// Puts the branch tag on the curve's transform itself, as NEXUS_ON_TRANSFORM does for a nexus.
#define BRANCH_ON_TRANSFORM(b) \
    "addAttr -ln objectType -dt \"string\" " b "; setAttr -type \"string\" " b ".objectType NebulaBranch;"

// Branch a is degree 3 with four control points, so it gets six knots. Branch b's points carry
// Top's move of 5 in x. Branch c finds no nexus, so both of its nexus names are empty.
TEST_F(DerivedTest, NebulaBranchFindsItsNexusesAboveAndBelow) {
    // a: directly under nexus Start, with nexus End as a child. b: alone in a
    // group under nexus Top, with nexus Low as a child: the group stands for
    // its parent. c: no nexus anywhere.
    mel("spaceLocator -n Start; curve -n a -d 3 -p 0 0 0 -p 1 0 0 -p 2 1 0 -p 3 0 0; parent a Start;"
        "spaceLocator -n End; parent End a; lvTag End NebulaNexus \"\"; lvStr End objectName \"\"; lvInt End objectNumber 1;"
        NEXUS_ON_TRANSFORM("Start") BRANCH_ON_TRANSFORM("a")
        "spaceLocator -n Top; curve -n b -d 1 -p 0 0 0 -p 0 10 0; group -n wrap b; parent wrap Top; move 5 0 0 Top;"
        "spaceLocator -n Low; parent Low b; lvTag Low NebulaNexus \"\"; lvStr Low objectName Deep; lvInt Low objectNumber 1;"
        NEXUS_ON_TRANSFORM("Top") BRANCH_ON_TRANSFORM("b")
        "curve -n c -d 1 -p 0 0 0 -p 1 0 0; lvTag c NebulaBranch \"\";");
    ASSERT_EQ(exportLevel(), MStatus::kSuccess) << out;
    // The diagnostic line reports degree 3, form 1, and 4 control points with 6 knots for a.
    EXPECT_NE(out.find("degree/form: (3/1),  numcvs/numknots: 4/6.\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Error creating"), std::string::npos) << out;
    EXPECT_NE(text.find("\taddNebulaBranch(\"a\", \t\"Start\", \t\"End\", \t3, \t { {0,0,0,1},  {1,0,0,1},  {2,1,0,1},"
                        "  {3,0,0,1} },\t {0, 0, 0, 1, 1, 1 })\n"),
              std::string::npos)
        << text;
    const GameRun g = runGame();
    ASSERT_EQ(g.status, 0) << g.error << text;
    std::vector<std::string> branches;
    for (const std::string& c : g.determ)
        if (c.rfind("addNebulaBranch(", 0) == 0) branches.push_back(c);
    EXPECT_EQ(branches, (std::vector<std::string>{
                            "addNebulaBranch(a|Start|End|3|{{0,0,0,1},{1,0,0,1},{2,1,0,1},{3,0,0,1}}|{0,0,0,1,1,1})",
                            "addNebulaBranch(b|Top|Low|1|{{5,0,0,1},{5,10,0,1}}|{0,1})",
                            "addNebulaBranch(c|||1|{{0,0,0,1},{1,0,0,1}}|{0,1})"}));
    // A nexus holding a branch places itself where it is.
    EXPECT_NE(std::find(g.determ.begin(), g.determ.end(), "addNebulaNexus(Top||{5,0,0}|0|100)"), g.determ.end())
        << text;
    // Four nexuses are counted: Start, End, Top and Low.
    EXPECT_NE(text.find("\n--NebulaBranches: 3\n--NebulaMeshes - Total number of points: 0\n--NebulaNexii 4\n"),
              std::string::npos)
        << text;
}

TEST_F(DerivedTest, ClosedBranchIsWrittenWithoutPointsAndKnots) {
    // Hub carries the nexus attributes on its transform, so ring finds a start nexus but no end
    // nexus below it.
    mel("spaceLocator -n Hub; curve -n ring -d 1 -per 1 -p 0 0 0 -p 1 0 0 -p 0 0 0; parent ring Hub;"
        NEXUS_ON_TRANSFORM("Hub") "lvTag ring NebulaBranch \"\";");
    ASSERT_EQ(exportLevel(), MStatus::kSuccess) << out;
    // A periodic curve reports form 3 and Error creating, yet is still written: it keeps its nexus
    // Hub, with empty point and knot lists.
    EXPECT_NE(out.find("degree/form: (1/3),  numcvs/numknots: 3/3.\nError creating ring\n"), std::string::npos) << out;
    const GameRun g = runGame();
    ASSERT_EQ(g.status, 0) << g.error << text;
    EXPECT_NE(std::find(g.determ.begin(), g.determ.end(), "addNebulaBranch(ring|Hub||1|{}|{})"), g.determ.end())
        << text;
}

TEST_F(DerivedTest, ModelListKeepsTheNamesWhoseModelFilesExist) {
    // The session's scriptSourcing flag is set, because the lists are resolved directly here,
    // outside any export.
    vl2::levelSession().scriptSourcing = true;
    model("dustclouds", "cloudA");
    model("dustclouds", "cloudB");
    put("dustclouds/cloud1/readme.txt", "no model here");
    put("dustclouds/folder/folder.vlm/x", "");                       // a folder, not a model file
    const std::string longest(511, 'x');                              // as long as a line may be
    // belt mixes \n and \r\n endings, a blank line, a name with only a readme, a folder named like
    // a model, a 511-character name with no model, and a missing name. Only cloudA, cloudB and the
    // repeated cloudA survive, in list order, with no warning.
    put("dustclouds/sets/belt", "cloudA\ncloud1\r\nfolder\n\n" + longest + "\ncloudB\r\nmissing\ncloudA");
    put("dustclouds/sets/blank", "");
    put("dustclouds/sets/folder/inside", "cloudA\n");                // a folder where the list should be
    // The 512-character second line is over the limit, so the whole list is rejected even though
    // its other names are valid.
    put("dustclouds/sets/huge", "cloudA\n" + std::string(512, 'y') + "\ncloudB\n");
    const auto list = [](const char* name) {
        testing::internal::CaptureStdout();
        std::vector<MString> got = vl2::resolveModelList("vl2get_dustcloudset_dir()", "vl2get_dustcloud_dir()", name);
        const std::string printed = testing::internal::GetCapturedStdout();
        std::vector<std::string> names;
        for (const MString& n : got) names.emplace_back(n.asChar());
        return std::make_pair(names, printed);
    };
    // Duplicates are kept: cloudA appears twice, just as in the list.
    EXPECT_EQ(list("belt").first, (std::vector<std::string>{"cloudA", "cloudB", "cloudA"}));
    EXPECT_EQ(list("belt").second, "");
    struct Bad {
        const char* name;
        std::string printed;
    };
    // Each bad list yields an empty result and prints exactly one warning line naming the list's
    // full path.
    for (const Bad& b : {Bad{"absent", "Warning: the model list " + dir + "/data/dustclouds/sets/absent could not be opened.\n"},
                         Bad{"blank", "Warning: the model list " + dir + "/data/dustclouds/sets/blank is empty.\n"},
                         Bad{"huge", "Warning: line 2 of the model list " + dir +
                                         "/data/dustclouds/sets/huge is longer than 511 characters; the list is not used.\n"},
                         Bad{"folder", "Warning: the model list " + dir +
                                           "/data/dustclouds/sets/folder could not be read.\n"}}) {
        SCOPED_TRACE(b.name);
        const auto r = list(b.name);
        // A list with an error contributes no names at all, not even the valid ones before the
        // error.
        EXPECT_TRUE(r.first.empty());
        EXPECT_EQ(r.second, b.printed);
    }
}

// Five vertices give five clouds, each at its world position and with a model drawn from the
// seeded generator. cloud1 has no model file, so it is dropped from Haze.
TEST_F(DerivedTest, DustCloudMeshPlacesACloudPerVertexWithSeededModels) {
    model("dustclouds", "cloudA");
    model("dustclouds", "cloudB");
    put("dustclouds/sets/Haze", "cloudA\ncloud1\ncloudB\n");
    quadMesh("haze", true);
    mel("lvTag haze DustCloudMesh Haze;");
    // The expected picks are computed first; srand(7) is then repeated so the export makes the
    // very same draws.
    const auto expected = picks(7, 5, {"cloudA", "cloudB"});
    std::srand(7);
    ASSERT_EQ(exportLevel(), MStatus::kSuccess) << out;
    const GameRun g = runGame();
    ASSERT_EQ(g.status, 0) << g.error << text;
    // Corners reach the far corner of their two edges (20); the painted
    // vertex keeps its colour; the vertex on no face has size 0.
    const char* const where[] = {"{100,0,0}|{1,1,1,1}", "{110,0,0}|{0.5,0.25,1,0.75}", "{110,0,20}|{1,1,1,1}",
                                 "{100,0,20}|{1,1,1,1}", "{150,50,50}|{1,1,1,1}"};
    const char* const size[] = {"20", "20", "20", "20", "0"};
    std::vector<std::string> want;
    for (int i = 0; i < 5; ++i)
        want.push_back("addDustCloud(haze|" + expected[i].first + "|" + where[i] + "|" + expected[i].second + "|" +
                       size[i] + ")");
    EXPECT_EQ(g.determ, want) << text;
    EXPECT_NE(text.find("\taddDustCloud( \"haze\", \"" + expected[0].first + "\",\t{100, 0, 0},\t{1.00000, 1.00000, "
                        "1.00000, 1.00000}, "),
              std::string::npos)
        << text;
    // The isolated vertex still gets a cloud, so five clouds come from one mesh.
    EXPECT_NE(text.find("\n--Dustclouds: 5\n--DustcloudMeshes: 1\n"), std::string::npos) << text;

    // The writer never seeds: the next export goes on along the sequence.
    std::srand(7);
    // One srand(7) covers both exports. The second export draws further along the sequence, so its
    // script differs from the first.
    ASSERT_EQ(exportLevel(), MStatus::kSuccess);
    const std::string first = text;
    ASSERT_EQ(exportLevel(), MStatus::kSuccess);
    EXPECT_NE(text, first);
}

// NonDetDustCloudMesh clouds are written as addCloud lines in NonDetermChunk, and NebulaMesh
// points as addNebula lines in DetermChunk. Each kind takes its list from its own folder,
// nondetdustclouds or nebulae.
TEST_F(DerivedTest, NonDeterministicCloudsAndNebulaMeshesUseTheirOwnListsAndLines) {
    model("nondetdustclouds", "wisp");
    put("nondetdustclouds/sets/Wisps", "wisp\n");
    model("nebulae", "glow");
    put("nebulae/sets/Nebs", "glow\n");
    quadMesh("drift", false);
    quadMesh("neb", false);
    mel("lvTag drift NonDetDustCloudMesh Wisps; lvTag neb NebulaMesh Nebs;");
    ASSERT_EQ(exportLevel(), MStatus::kSuccess) << out;
    const std::string determ = between("function DetermChunk()\n", "end -- end of deterministic function\n");
    const std::string nonDeterm = between("function NonDetermChunk()\n", "end -- end of nondeterm function\n");
    EXPECT_EQ(determ.rfind("\taddNebula(\t\"neb\",\t\"glow\",\t{100, 0, 0},\t{1.00000, 1.00000, 1.00000, 1.00000}, ", 0),
              0u)
        << determ;
    EXPECT_EQ(nonDeterm.rfind("\taddCloud( \"drift\", \"wisp\",\t{100, 0, 0},", 0), 0u) << nonDeterm;
    const GameRun g = runGame();
    ASSERT_EQ(g.status, 0) << g.error << text;
    // Four vertices each, since both quads were built without the isolated vertex.
    EXPECT_EQ(g.determ.size(), 4u);
    EXPECT_EQ(g.nonDeterm.size(), 4u);
    for (const std::string& c : g.nonDeterm) EXPECT_EQ(c.rfind("addCloud(drift|wisp|", 0), 0u) << c;
    // Four nebula points; the dust-cloud count takes the non-deterministic clouds.
    EXPECT_NE(text.find("\n--Dustclouds: 4\n--DustcloudMeshes: 0\n--NebulaBranches: 0\n"
                        "--NebulaMeshes - Total number of points: 4\n"),
              std::string::npos)
        << text;
}

TEST_F(DerivedTest, MeshWithoutModelsPlacesNothing) {
    model("dustclouds", "cloudA");
    put("dustclouds/sets/Haze", "cloudA\n");
    // The list names a model that has no file, so the resolved list for Empty is empty.
    put("nebulae/sets/Empty", "gone\n");
    // A 1x1 polyPlane has four vertices, which is why fine gives four clouds.
    mel("polyPlane -n sheet -sx 1 -sy 1; lvTag sheet NebulaMesh Empty;"
        "polyPlane -n nolist -sx 1 -sy 1; lvTag nolist NonDetDustCloudMesh Nowhere;"
        "polyPlane -n fine -sx 1 -sy 1; lvTag fine DustCloudMesh Haze;");
    ASSERT_EQ(exportLevel(), MStatus::kSuccess) << out;
    EXPECT_NE(out.find("*** Error exporting DustCloud mesh, no valid filenames were found for 'Empty' ***\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Warning: the model list " + dir + "/data/nondetdustclouds/sets/Nowhere could not be opened.\n"
                       "*** Error exporting NonDetDustCloud mesh, no valid filenames were found for 'Nowhere' ***\n"),
              std::string::npos)
        << out;
    const GameRun g = runGame();
    ASSERT_EQ(g.status, 0) << g.error << text;
    EXPECT_EQ(g.determ.size(), 4u);  // the four clouds of "fine"
    for (const std::string& c : g.determ) EXPECT_EQ(c.rfind("addDustCloud(fine|cloudA|", 0), 0u) << c;
    EXPECT_TRUE(g.nonDeterm.empty());
    EXPECT_NE(text.find("\n--Dustclouds: 4\n--DustcloudMeshes: 1\n--NebulaBranches: 0\n"
                        "--NebulaMeshes - Total number of points: 0\n"),
              std::string::npos)
        << text;
    // Lists that resolve to nothing raise no size dialog.
    EXPECT_EQ(dialogs.find("Dustcloud/Nebula"), std::string::npos) << dialogs;
}

// A mesh over the level's cloud limit places every cloud and is counted; the
// designer is told in a dialog naming the mesh and its vertex count, beside
// the level-wide one. A mesh at the limit raises nothing.
TEST_F(DerivedTest, MeshOverTheCloudLimitIsWrittenCountedAndNamedInADialog) {
    model("dustclouds", "cloudA");
    put("dustclouds/sets/Haze", "cloudA\n");
    model("nebulae", "glow");
    put("nebulae/sets/Nebs", "glow\n");
    struct Case {
        const char* scene;
        size_t determLines;
        const char* counts;
        const char* dialogs;
    } cases[] = {
        {"polyPlane -n neb -sx 1 -sy 200; lvTag neb NebulaMesh Nebs;", 402,
         "\n--Dustclouds: 0\n--DustcloudMeshes: 0\n--NebulaBranches: 0\n--NebulaMeshes - Total number of points: 402\n",
         "confirmDialog: Level Size Warning::  Dustcloud/Nebula mesh neb has 402 vertices ! Max is 300\n"
         "confirmDialog: Level Size Warning::  Dustcloud/Nebula max count exceeded ! Max is 300\n"},
        {"polyPlane -n wide -sx 20 -sy 20; lvTag wide DustCloudMesh Haze;", 441,
         "\n--Dustclouds: 441\n--DustcloudMeshes: 1\n",
         "confirmDialog: Level Size Warning::  Dustcloud/Nebula mesh wide has 441 vertices ! Max is 300\n"
         "confirmDialog: Level Size Warning::  Dustcloud/Nebula max count exceeded ! Max is 300\n"},
        {"polyPlane -n full -sx 2 -sy 99; lvTag full DustCloudMesh Haze;", 300, "\n--Dustclouds: 300\n", ""},
    };
    // Worked vertex counts: a 1x200 plane has 2x201 = 402 vertices and a 20x20 plane has 21x21 =
    // 441, both over 300. A 2x99 plane has 3x100 = 300, exactly at the limit, so it raises no
    // dialog.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        // Each case starts from a fresh scene, so meshes from earlier cases do not add to the
        // count.
        mel("file -f -new;");
        mel(c.scene);
        ASSERT_EQ(exportLevel(), MStatus::kSuccess) << out;
        const GameRun g = runGame();
        ASSERT_EQ(g.status, 0) << g.error;
        EXPECT_EQ(g.determ.size(), c.determLines);
        EXPECT_NE(text.find(c.counts), std::string::npos) << text.substr(text.find("-- **** Object Counts"));
        EXPECT_EQ(dialogs, c.dialogs);
    }
}

TEST_F(DerivedTest, NoSourceKeepsTheFolderProceduresAlreadyDefined) {
    // The library as the session loaded it, with a studio's own definition
    // of the list folder made afterwards.
    model("dustclouds", "cloudA");
    put("studio/sets/Haze", "cloudA\n");
    quadMesh("haze", false);
    // Sourcing vl2objects.mel and then redefining vl2get_dustcloudset_dir points the list folder
    // at studio/sets, where Haze exists.
    mel("lvTag haze DustCloudMesh Haze; source vl2objects.mel;"
        "global proc string vl2get_dustcloudset_dir() { return \"" + dir + "/data/studio/sets\"; }");
    // With noSource the redefinition stands, so Haze is found and its four vertices give four
    // clouds.
    ASSERT_EQ(exportLevel("a=1;noSource"), MStatus::kSuccess) << out;
    EXPECT_NE(text.find("\n--Dustclouds: 4\n"), std::string::npos) << out;
    // Without the option the library's script is sourced again, and its
    // folder has no list of that name.
    ASSERT_EQ(exportLevel(), MStatus::kSuccess) << out;
    EXPECT_NE(out.find("Warning: the model list " + dir + "/data/dustclouds/sets/Haze could not be opened.\n"),
              std::string::npos)
        << out;
    // No list is found, so no clouds are placed.
    EXPECT_NE(text.find("\n--Dustclouds: 0\n"), std::string::npos) << out;
}

TEST_F(DerivedTest, NamesFromTheSceneAndTheListsReachTheGameIntact) {
    // A model name with an apostrophe and double quotes, used for both its folder and its list
    // entry.
    model("dustclouds", "it's \"big\"");
    put("dustclouds/sets/odd", "it's \"big\"\n");
    quadMesh("q", false);
    mel("lvTag q DustCloudMesh odd;"
        "curve -n p -d 1 -p 0 0 0 -p 1 0 0; lvTag p AIPath \"a\\\"b\\\\c\";");
    ASSERT_EQ(exportLevel(), MStatus::kSuccess) << out;
    const GameRun g = runGame();
    ASSERT_EQ(g.status, 0) << g.error << text;
    // Seven calls: two points and a path, then four clouds for the quad's vertices.
    ASSERT_EQ(g.determ.size(), 7u) << text;
    EXPECT_EQ(g.determ[0], "addPoint(a\"b\\c_0|{0,0,0}|{0,0,0})");
    EXPECT_EQ(g.determ[2], "addPath(a\"b\\c|a\"b\\c_0|a\"b\\c_1)");
    EXPECT_EQ(g.determ[3].rfind("addDustCloud(q|it's \"big\"|", 0), 0u) << g.determ[3];
}

}  // namespace
}  // namespace leveltest
