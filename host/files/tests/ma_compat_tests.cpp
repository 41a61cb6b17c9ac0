// Scene files of other versions and pipelines: instanced nodes, DAG nodes of
// missing plug-ins, underworld nodes, commands and flags this host does not
// know, what saving must say again (requirements, version, nested
// references) and meshes whose normals do not fit.
#include "files/ma_reader.h"
#include "files/ma_writer.h"
#include "ma_test_util.h"

#include <algorithm>

namespace {

using namespace matest;

// Runs the MEL and fails the test if it did not succeed. A scalar result comes back as its string,
// and an array's elements are joined by single spaces. For example, listRelatives giving the two
// names a3 and b3 becomes "a3 b3", and an empty array becomes "".
std::string query(const std::string& expr) {
    host::mel::ExecResult r = mel(expr);
    EXPECT_TRUE(r.ok) << expr << ": " << r.error;
    const host::mel::Value& v = r.value;
    if (!v.isArray()) return v.asString();
    std::string s;
    // The separator goes before every element except the first, so there is no leading or trailing
    // space.
    for (std::size_t i = 0; i < v.size(); ++i) s += (i ? " " : "") + v.element(i).asString();
    return s;
}

// Reads text as a scene file, collecting the warnings it prints.
struct Read {
    // What the reader returned. ok is false only when the read stopped; errors and firstError
    // count and describe statements that failed while the read went on.
    host::files::MaReadResult result;
    // Every warning text the interpreter printed during the read, in order, including the "file:
    // <name> line N:" prefix.
    std::vector<std::string> warnings;
    // Matches a fragment anywhere in any captured warning, so callers can pass only the part that
    // matters.
    bool warned(const std::string& part) const {
        return std::any_of(warnings.begin(), warnings.end(), [&](const std::string& w) { return w.find(part) != std::string::npos; });
    }
};
Read readText(const std::string& text, const std::string& name = "compat.ma") {
    Read r;
    host::mel::Interpreter::Sink saved = host::mel::interpreter().warningSink();
    // The sink lambda holds a reference to the local r, so it must not stay installed once this
    // function returns.
    host::mel::interpreter().setWarningSink([&](const std::string& t) { r.warnings.push_back(t); });
    r.result = host::files::readMayaAsciiText(text, name);
    // Restores the previous sink before returning, so later warnings go where they went before
    // this read.
    host::mel::interpreter().setWarningSink(saved);
    return r;
}

// The scene as `file -save` writes it (with what the opened file said).
std::string savedText() {
    // Renames the scene to a temporary path, saves it as mayaAscii and reads the text back. The
    // file is then removed, so only the text remains.
    const std::string path = tempPath("saved.ma");
    host::mel::ExecResult r = mel("file -rename \"" + path + "\"; file -f -save -type \"mayaAscii\";");
    EXPECT_TRUE(r.ok) << r.error;
    std::string text = readFile(path);
    std::remove(path.c_str());
    return text;
}

class MaOtherVersions : public MaFixture {};

TEST_F(MaOtherVersions, InstancedNodesOpenAndSaveTheirInstances) {
    Read r = readText(
        "createNode transform -n \"a1\";\n"
        "createNode transform -n \"a2\" -p \"a1\";\n"
        "\tsetAttr \".t\" -type \"double3\" 0 2 0 ;\n"
        "createNode transform -n \"a3\" -p \"|a1|a2\";\n"
        "createNode mesh -n \"m\" -p \"|a1|a2|a3\";\n"
        "createNode transform -n \"b3\" -p \"|a1|a2\";\n"
        "createNode transform -n \"b1\";\n"
        "\tsetAttr \".t\" -type \"double3\" 10 0 0 ;\n"
        "parent -s -nc -r -add \"|a1|a2\" \"b1\";\n"
        "parent -s -nc -r -add \"|a1|a2|a3|m\" \"|a1|a2|b3\";\n"
        // A path through the new instance names the same node.
        "select -ne \"|b1|a2|b3\";\n"
        "\tsetAttr \".tz\" 5;\n");
    ASSERT_TRUE(r.result.ok) << r.result.error;
    // -ap lists all parents: the first parent from createNode -p comes first, then the one added
    // by parent -add.
    EXPECT_EQ(query("listRelatives -ap m"), "a3 b3");
    EXPECT_EQ(query("listRelatives -ap a2"), "a1 b1");
    EXPECT_EQ(query("listRelatives -c b1"), "a2");
    EXPECT_EQ(query("getAttr |a1|a2|b3.tz"), "5");
    const std::string text = savedText();
    // Instances follow the DAG nodes, as paths through their first parents.
    std::size_t lastCreate = text.find("createNode transform -n \"b1\"");
    // Saving writes the new parent as the absolute path "|b1", although the file named it as "b1".
    std::size_t add1 = text.find("parent -s -nc -r -add \"|a1|a2\" \"|b1\";");
    std::size_t add2 = text.find("parent -s -nc -r -add \"|a1|a2|a3|m\" \"|a1|a2|b3\";");
    ASSERT_NE(lastCreate, std::string::npos) << text;
    EXPECT_NE(add1, std::string::npos) << text;
    EXPECT_NE(add2, std::string::npos) << text;
    // b1 is the last node created, so both instance statements must follow every createNode. The
    // a2 instance also comes before the m instance.
    EXPECT_LT(lastCreate, add1);
    EXPECT_LT(add1, add2);
    expectRoundTrip("instances.ma");
    // Checked again after the round trip, so the reopened file keeps both parents of m.
    EXPECT_EQ(query("listRelatives -ap m"), "a3 b3");
}

// Types of missing plug-ins that the file places in the DAG: a node below a
// parent is a DAG stand-in, a node with children one that places them.
TEST_F(MaOtherVersions, DagNodesOfMissingPlugInsHoldTheirPlace) {
    Read r = readText(
        "requires -nodeType \"aim_transform\" \"Nodes101\" \"1.0\";\n"
        "createNode transform -n \"root\";\n"
        "\tsetAttr \".t\" -type \"double3\" 1 0 0 ;\n"
        "createNode aim_transform -n \"buffer\" -p \"root\";\n"
        "\tsetAttr \".t\" -type \"double3\" 0 2 0 ;\n"
        "\tsetAttr \".aimWeight\" 0.5;\n"
        "createNode transform -n \"geo\" -p \"buffer\";\n"
        "\tsetAttr \".t\" -type \"double3\" 0 0 3 ;\n"
        "createNode fancyLocator -n \"fancyShape\" -p \"geo\";\n"
        "\tsetAttr \".glow\" 2;\n"
        "createNode fosterParent -n \"RNfosterParent1\";\n"
        "createNode mesh -n \"orphanShape\" -p \"RNfosterParent1\";\n"
        "createNode pluginNetwork -n \"net\";\n",
        "plugins.ma");
    ASSERT_TRUE(r.result.ok) << r.result.error;
    EXPECT_EQ(query("nodeType buffer"), "aim_transform");
    EXPECT_EQ(query("nodeType fancyShape"), "fancyLocator");
    EXPECT_EQ(query("nodeType RNfosterParent1"), "fosterParent");
    EXPECT_EQ(query("listRelatives -c buffer"), "geo");
    EXPECT_EQ(query("listRelatives -c geo"), "fancyShape");
    EXPECT_EQ(query("listRelatives -c RNfosterParent1"), "orphanShape");
    EXPECT_EQ(query("listRelatives -p buffer"), "root");
    // The stand-in's transform still places its children.
    EXPECT_EQ(query("xform -q -ws -t geo"), "1 2 3");
    EXPECT_EQ(query("getAttr buffer.aimWeight"), "0.5");
    // Not placed in the DAG: a plain stand-in.
    EXPECT_EQ(query("size(`ls -dag net`)"), "0");
    EXPECT_TRUE(r.warned("aim_transform"));
    const std::string text = savedText();
    // The saved parent is an absolute path, "|root" and "|root|buffer|geo", not the short names
    // the file used.
    EXPECT_NE(text.find("createNode aim_transform -n \"buffer\" -p \"|root\";"), std::string::npos) << text;
    EXPECT_NE(text.find("createNode fancyLocator -n \"fancyShape\" -p \"|root|buffer|geo\";"), std::string::npos) << text;
    expectRoundTrip("plugins.ma");
    EXPECT_EQ(query("xform -q -ws -t geo"), "1 2 3");
}

TEST_F(MaOtherVersions, UnderworldNodesBelowAShape) {
    // "->" in the select path steps from the shape camShape into its underworld transform. The
    // later .ty of -0.75 replaces the -0.5 set at creation.
    Read r = readText(
        "createNode transform -n \"cam\";\n"
        "createNode camera -n \"camShape\" -p \"cam\";\n"
        "createNode transform -n \"imagePlane1\" -p \"camShape\";\n"
        "\tsetAttr \".t\" -type \"double3\" 0 -0.5 0 ;\n"
        "createNode imagePlane -n \"imagePlaneShape1\" -p \"imagePlane1\";\n"
        "select -ne \"|cam|camShape->imagePlane1\";\n"
        "\tsetAttr \".ty\" -0.75;\n");
    ASSERT_TRUE(r.result.ok) << r.result.error;
    EXPECT_EQ(query("listRelatives -c camShape"), "imagePlane1");
    EXPECT_EQ(query("listRelatives -p imagePlane1"), "camShape");
    EXPECT_EQ(query("getAttr imagePlane1.ty"), "-0.75");
    // A shape is still no parent for another shape.
    {
        // The read goes on past the refused statement, so errors counts it as one and firstError
        // gives its text.
        const Read shapeUnderShape = readText("createNode mesh -n \"bad\" -p \"camShape\";\n");
        EXPECT_EQ(shapeUnderShape.result.errors, 1);
        EXPECT_NE(shapeUnderShape.result.firstError.find("Cannot parent 'bad' under the shape"), std::string::npos);
    }
    expectRoundTrip("underworld.ma");
    EXPECT_EQ(query("listRelatives -c camShape"), "imagePlane1");
}

// Commands this host does not know are kept and saved again; unknown flags
// are skipped (with the value after them); each with file and line.
TEST_F(MaOtherVersions, UnknownCommandsAndFlagsWarnAndLoad) {
    Read r = readText(
        "requires maya \"2023\";\n"
        "dataStructure -fmt \"raw\" -as \"name=t:string=node\";\n"
        "createNode transform -n \"a\";\n"
        "\taddAttr -ci true -dcb 0 -sn \"w\" -ln \"weight\" -at \"double\";\n"
        "\tsetAttr -futureSwitch \".weight\" 3;\n"
        "createNode transform -n \"b\" -instanceable true;\n"
        "createNode skinCluster -n \"skin1\";\n"
        "\tsetAttr \".ip[0].gtg\" -type \"string\" \"tagA\";\n"
        "\tsetAttr \".ip[0].cte\" -type \"string\" \"*\";\n"
        "applyMetadata -fmt \"raw\" -v \"channel\\nname x\\nendChannel\\n\" \n\t-scn;\n"
        "futureCommand -mode 2 \"a b\" c;\n",
        "future.ma");
    ASSERT_TRUE(r.result.ok) << r.result.error;
    // a.weight still reads 3, so skipping the unknown flag did not drop the rest of the statement.
    EXPECT_EQ(query("getAttr a.weight"), "3");
    EXPECT_EQ(query("objExists b"), "1");
    for (const char* w : {"line 4: Unknown flag '-dcb' of 'addAttr' is skipped.",
                          "line 5: Unknown flag '-futureSwitch' of 'setAttr' is skipped.",
                          "line 6: Unknown flag '-instanceable' of 'createNode' is skipped.",
                          "line 10: Unknown command 'applyMetadata' is kept",
                          "line 12: Unknown command 'futureCommand' is kept"})
        EXPECT_TRUE(r.warned("file: future.ma " + std::string(w))) << w << "\n" << testing::PrintToString(r.warnings);
    const std::string text = savedText();
    // The kept statement is written on one line: the newline and tab before -scn become one space.
    EXPECT_NE(text.find("applyMetadata -fmt \"raw\" -v \"channel\\nname x\\nendChannel\\n\" -scn;"), std::string::npos) << text;
    EXPECT_NE(text.find("futureCommand -mode 2 \"a b\" c;"), std::string::npos) << text;
    EXPECT_NE(text.find("dataStructure -fmt \"raw\" -as \"name=t:string=node\";"), std::string::npos) << text;
    expectRoundTrip("future.ma");
    // Saved once more, each kept statement is there once.
    const std::string again = savedText();
    // find and rfind give the same position only when futureCommand appears exactly once, so a
    // second save does not repeat kept statements.
    EXPECT_EQ(again.find("futureCommand"), again.rfind("futureCommand"));

    // A statement that is broken for real is an error, reported with its place.
    Read bad = readText("createNode transform -n \"x\";\nsetAttr \".tx\" -type;\n", "bad.ma");
    // ok stays true because the read went on past the broken setAttr. The failure shows only in
    // errors and firstError.
    EXPECT_TRUE(bad.result.ok);
    EXPECT_EQ(bad.result.errors, 1);
    // rfind(prefix, 0) == 0 is a test that the text begins with the prefix.
    EXPECT_EQ(bad.result.firstError.rfind("file: bad.ma line 2: setAttr: ", 0), 0u) << bad.result.firstError;
}

TEST_F(MaOtherVersions, SavingKeepsRequirementsVersionAndNestedReferences) {
    // The header's version is not this host's own, and the nested reference (rdi 2) names a
    // reference node inside the outer one's namespace.
    const std::string head =
        "//Maya ASCII 2016ff07 scene\n"
        "file -rdi 1 -ns \"outer\" -rfn \"outerRN\" -typ \"mayaAscii\" \"/assets/outer.ma\";\n"
        "file -rdi 2 -ns \"inner\" -rfn \"outer:innerRN\" -typ \"mayaAscii\" \"/assets/inner.ma\";\n"
        "file -r -ns \"outer\" -dr 1 -rfn \"outerRN\" -typ \"mayaAscii\" \"/assets/outer.ma\";\n"
        "requires maya \"2016ff07\";\n"
        "requires \"Mayatomr\" \"8.5.1.7m - 3.5.6.7 \";\n"
        "requires -nodeType \"aim_transform\" \"Nodes101\" \"Unknown\";\n"
        "requires \"stereoCamera\" \"10.0\";\n";
    Read r = readText(head + "createNode transform -n \"a\";\n");
    ASSERT_TRUE(r.result.ok) << r.result.error;
    const std::string text = savedText();
    // The saved header keeps the file's version instead of the default "2020".
    EXPECT_EQ(text.rfind("//Maya ASCII 2016ff07 scene\n", 0), 0u) << text;
    const std::vector<std::string> lines = {
        "file -rdi 1 -ns \"outer\" -rfn \"outerRN\" -typ \"mayaAscii\" \"/assets/outer.ma\";",
        "file -rdi 2 -ns \"inner\" -rfn \"outer:innerRN\" -typ \"mayaAscii\" \"/assets/inner.ma\";",
        "file -r -ns \"outer\" -dr 1 -rfn \"outerRN\" -typ \"mayaAscii\" \"/assets/outer.ma\";",
        "requires maya \"2016ff07\";",
        "requires \"Mayatomr\" \"8.5.1.7m - 3.5.6.7 \";",
        "requires -nodeType \"aim_transform\" \"Nodes101\" \"Unknown\";",
        "requires \"stereoCamera\" \"10.0\";"};
    // at holds the last match's position, so each expected line must appear at or after the one
    // before it. A missing line is reported and skipped without moving at.
    std::size_t at = 0;
    for (const std::string& l : lines) {
        std::size_t found = text.find(l + "\n");
        EXPECT_NE(found, std::string::npos) << l << "\n" << text;
        if (found == std::string::npos) continue;
        EXPECT_GE(found, at) << "out of order: " << l;
        at = found;
    }
    // A new scene is written as this host's own version.
    ASSERT_TRUE(mel("file -f -new;").ok);
    // After file -new the scene has no version taken from a file, so it is written with the
    // writer's default version.
    EXPECT_EQ(savedText().rfind("//Maya ASCII 2020 scene\n", 0), 0u);
}

TEST_F(MaOtherVersions, MeshWithNormalsThatDoNotFitKeepsItsGeometry) {
    // One quad: four face-vertices, but three normals stored (and, in the
    // second case, one index past the face-vertices).
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"\tsetAttr -s 3 \".n[0:2]\" -type \"float3\" 0 1 0 0 1 0 0 1 0;\n", "3"},
        {"\tsetAttr -s 5 \".n[0:4]\" -type \"float3\" 0 1 0 0 1 0 0 1 0 0 1 0 0 1 0;\n", "5"}};
    // held is the count the warning must state: 3 normals in the first case, 5 in the second, both
    // against 4 face-vertices.
    for (const auto& [normals, held] : cases) {
        ASSERT_TRUE(mel("file -f -new;").ok);
        Read r = readText(std::string("createNode transform -n \"q\";\n"
                                      "createNode mesh -n \"qShape\" -p \"q\";\n"
                                      "\tsetAttr -s 4 \".vt[0:3]\" 0 0 0 1 0 0 1 0 1 0 0 1;\n"
                                      "\tsetAttr -s 4 \".ed[0:3]\" 0 1 0 1 2 0 2 3 0 3 0 0;\n"
                                      "\tsetAttr \".uvst[0].uvsn\" -type \"string\" \"map1\";\n") +
                          normals + "\tsetAttr \".fc[0]\" -type \"polyFaces\" f 4 0 1 2 3;\n");
        ASSERT_TRUE(r.result.ok) << r.result.error;
        // The mismatch may be reported when the mesh is evaluated rather than when it is read.
        // Warnings from polyEvaluate are therefore added to those of the read.
        host::mel::Interpreter::Sink saved = host::mel::interpreter().warningSink();
        std::vector<std::string> warnings = r.warnings;
        host::mel::interpreter().setWarningSink([&](const std::string& t) { warnings.push_back(t); });
        EXPECT_EQ(query("polyEvaluate -v qShape"), "4");
        EXPECT_EQ(query("polyEvaluate -f qShape"), "1");
        // Restored before the assertions, so the sink holding a reference to the local vector is
        // gone before the vector is.
        host::mel::interpreter().setWarningSink(saved);
        // For the first case this is ".n holds 3 normals for 4 face-vertices; the normals are
        // computed instead."
        const std::string want = std::string(".n holds ") + held + " normals for 4 face-vertices; the normals are computed instead.";
        EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [&](const std::string& w) { return w.find(want) != std::string::npos; }))
            << testing::PrintToString(warnings);
        // Run for each case: the mesh whose normals were refused must still save and reopen to the
        // same scene.
        expectRoundTrip("normals.ma");
    }
}

}  // namespace
