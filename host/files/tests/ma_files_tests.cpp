// Maya ASCII scene files: what the reader understands, what it refuses (with
// file and line), and that saving then opening gives the same scene.
#include "files/ma_reader.h"
#include "files/ma_writer.h"
#include "ma_test_util.h"
#include "scene/commands/file_records.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>

namespace {

using namespace matest;
using host::files::readMayaAsciiText;

std::string show(const host::mel::Value& v) {
    if (v.type() == host::mel::Type::Float) return num(v.asFloat());
    if (v.isArray()) {
        std::string s;
        for (std::size_t i = 0; i < v.size(); ++i) {
            host::mel::Value e = v.element(i);
            s += (i ? " " : "") + (e.type() == host::mel::Type::Float ? num(e.asFloat()) : e.asString());
        }
        return s;
    }
    return v.asString();
}

std::string query(const std::string& expr) {
    host::mel::ExecResult r = mel(expr);
    EXPECT_TRUE(r.ok) << expr << ": " << r.error;
    return show(r.value);
}

// Collects the warnings the interpreter prints while in scope.
struct WarningCapture {
    std::vector<std::string> texts;
    host::mel::Interpreter::Sink saved = host::mel::interpreter().warningSink();
    WarningCapture() {
        host::mel::interpreter().setWarningSink([this](const std::string& t) { texts.push_back(t); });
    }
    ~WarningCapture() { host::mel::interpreter().setWarningSink(saved); }
};

class MaReading : public MaFixture {};
class MaRoundTrip : public MaFixture {};

// ---------------------------------------------------------------- reading

TEST_F(MaReading, StatementFormsOfSceneFiles) {
    struct Case {
        const char* text;   // file contents
        const char* query;  // MEL whose result is compared
        const char* want;
    };
    const std::vector<Case> cases = {
        // Long strings are written as parenthesised concatenations.
        {"createNode transform -n a;\naddAttr -ln note -dt \"string\";\nsetAttr \".note\" -type \"string\" (\"ab\"\n\t+ \"c\\\"d\"\n + \"e\");",
         "getAttr a.note", "abc\"de"},
        // Comments and empty statements anywhere.
        {"// head\n/* a\n block */ createNode transform -n b; ;; // tail\n", "objExists b", "1"},
        // -s re-declares a shared node: the existing one is edited.
        {"createNode transform -s -n \"persp\";\n\tsetAttr \".ty\" 7;", "getAttr persp.ty; objExists persp1", "0"},
        {"createNode transform -s -n \"persp\";\n\tsetAttr \".ty\" 7;", "getAttr persp.ty", "7"},
        // -ss: the new node is not selected, so ".a" goes to the previous one.
        {"createNode transform -n a;\ncreateNode transform -n b -ss;\nsetAttr \".tx\" 2;", "getAttr a.tx", "2"},
        // Root-namespace names of default nodes.
        {"select -ne :persp;\nsetAttr \".tz\" 3;", "getAttr persp.tz", "3"},
        // Ranges with sizes, on a multi of double3; short and long value lists.
        {"createNode transform -n a;\naddAttr -ln p -at double3 -m;\naddAttr -ln px -at double -p p;\naddAttr -ln py -at double -p p;"
         "\naddAttr -ln pz -at double -p p;\nsetAttr -s 3 \".p[0:2]\" -type \"double3\" 1 2 3 4 5 6 7 8 9;",
         "getAttr a.p[2]", "7 8 9"},
        {"createNode transform -n a;\naddAttr -ln p -at double3 -m;\naddAttr -ln px -at double -p p;\naddAttr -ln py -at double -p p;"
         "\naddAttr -ln pz -at double -p p;\nsetAttr -s 20 \".p[0:19]\" -type \"double3\" 0 0 0 1 1 1 2 2 2 3 3 3 4 4 4 5 5 5 6 6 6"
         " 7 7 7 8 8 8 9 9 9 10 10 10 11 11 11 12 12 12 13 13 13 14 14 14 15 15 15 16 16 16 17 17 17 18 18 18 19 19 -19.5;",
         "getAttr a.p[19]", "19 19 -19.5"},
        // A range below an element of a compound multi (as ".uvst[0].uvsp[0:13]").
        {"createNode transform -n a;\naddAttr -ln uvs -at compound -nc 2 -m;\naddAttr -ln uvsName -dt \"string\" -p uvs;"
         "\naddAttr -ln uvsPt -at float2 -m -p uvs;\naddAttr -ln uvsPtU -at float -p uvsPt;\naddAttr -ln uvsPtV -at float -p uvsPt;"
         "\nsetAttr \".uvs[0].uvsName\" -type \"string\" \"map1\";\nsetAttr -s 3 \".uvs[0].uvsPt[0:2]\" -type \"float2\" 0 0 1 0 0.25 0.75;",
         "getAttr a.uvs[0].uvsPt[2]", "0.25 0.75"},
        {"createNode transform -n a;\naddAttr -ln uvs -at compound -nc 2 -m;\naddAttr -ln uvsName -dt \"string\" -p uvs;"
         "\naddAttr -ln uvsPt -at float2 -m -p uvs;\naddAttr -ln uvsPtU -at float -p uvsPt;\naddAttr -ln uvsPtV -at float -p uvsPt;"
         "\nsetAttr -s 30 \".uvs[1].uvsPt[0:29]\" -type \"float2\" 0 0 1 1 2 2 3 3 4 4 5 5 6 6 7 7 8 8 9 9 10 10 11 11 12 12 13 13"
         " 14 14 15 15 16 16 17 17 18 18 19 19 20 20 21 21 22 22 23 23 24 24 25 25 26 26 27 27 28 28 29 0.1;",
         "getAttr a.uvs[1].uvsPt[29]", "29 0.100000001"},
        // Sparse multis per element of a range: count, then index and value pairs.
        {"createNode transform -n a;\naddAttr -ln wl -at compound -nc 1 -m;\naddAttr -ln w -at double -m -p wl;"
         "\nsetAttr \".wl[0:1].w\"\n 1 0 1\n 2 0 0.25 3 0.75;",
         "getAttr a.wl[1].w[3]", "0.75"},
        // Value words: on/off/yes/no for booleans, UI units for angles.
        {"createNode transform -n a;\nsetAttr \".v\" no;", "getAttr a.v", "0"},
        {"currentUnit -l centimeter -a degree -t film;\ncreateNode transform -n a;\nsetAttr \".r\" -type \"double3\" 90 0 0;",
         "getAttr a.rx", "90"},
        // Flags real files carry: -av alone, -k/-cb/-l, -ch, -uid.
        {"createNode transform -n a;\nrename -uid \"0A1B-2C\";\nsetAttr -av \".tx\";\nsetAttr -k off \".ty\";\nsetAttr -l on \".tz\";",
         "getAttr -l a.tz", "1"},
        {"createNode transform -n a;\nlockNode -l 1;", "lockNode -q -l a", "1"},
        // References are recorded, not loaded.
        {"file -rdi 1 -ns \"ns\" -rfn \"nsRN\" \"/no/such/file.ma\";\nfile -r -ns \"ns\" -dr 1 -rfn \"nsRN\" -typ \"mayaAscii\" \"/no/such/file.ma\";",
         "file -q -r", "/no/such/file.ma"},
        // Nodes of unknown types keep their attributes as given.
        {"createNode fancyPluginNode -n f;\nsetAttr \".foo\" 3;\nsetAttr \".bar[2].baz\" -type \"string\" \"x\";", "getAttr f.foo", "3"},
        {"createNode fancyPluginNode -n f;", "nodeType f", "fancyPluginNode"},
        // -ch alone is only a storage hint.
        {"createNode transform -n a;\naddAttr -ln arr -at double -m;\nsetAttr -ch 4 \".arr\";\nsetAttr -s 2 -ch 4 \".arr[0:1]\" 5 6;",
         "getAttr a.arr[1]", "6"},
        // The layers and managers every scene has are declared without -s: not copied.
        {"createNode displayLayerManager -n \"layerManager\";\ncreateNode displayLayer -n \"defaultLayer\";\n"
         "createNode renderLayer -n \"defaultRenderLayer\";",
         "size(`ls -type displayLayer -type renderLayer -type displayLayerManager`)", "3"},
        // Locks set earlier in the file do not stop its own connections.
        {"createNode transform -n a;\ncreateNode transform -n b;\n\tsetAttr -l on \".tx\";\nlockNode -l 1;\n"
         "connectAttr \"a.ty\" \"b.tx\";",
         "isConnected a.ty b.tx", "1"},
        // A statement that is real MEL goes through the interpreter.
        {"createNode transform -n a;\nif (1) { setAttr a.tx 4; }\n", "getAttr a.tx", "4"},
    };
    for (const Case& c : cases) {
        mel("file -f -new; currentUnit -l centimeter -a degree -t film;");
        host::files::MaReadResult r = readMayaAsciiText(c.text, "case.ma");
        EXPECT_TRUE(r.ok) << c.text << "\n  " << r.error;
        if (r.ok) {
            EXPECT_EQ(query(c.query), c.want) << c.text;
        }
    }
}

TEST_F(MaReading, UnknownConstructsWarnOncePerConstructWithFileAndLine) {
    WarningCapture w;
    const char* text =
        "createNode fancyPluginNode -n f1;\n"
        "createNode fancyPluginNode -n f2;\n"
        "createNode transform -n t1;\n"
        "\tsetAttr \".studioTag\" 5;\n"
        "createNode transform -n t2;\n"
        "\tsetAttr \".studioTag\" 6;\n";
    host::files::MaReadResult r = readMayaAsciiText(text, "studio.ma");
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(w.texts.size(), 2u) << testing::PrintToString(w.texts);
    EXPECT_NE(w.texts[0].find("file: studio.ma line 1: "), std::string::npos) << w.texts[0];
    EXPECT_NE(w.texts[0].find("fancyPluginNode"), std::string::npos) << w.texts[0];
    EXPECT_NE(w.texts[1].find("file: studio.ma line 4: "), std::string::npos) << w.texts[1];
    EXPECT_NE(w.texts[1].find("studioTag"), std::string::npos) << w.texts[1];
    EXPECT_EQ(query("getAttr t2.studioTag"), "6");
}

// What a read reports first: the error that ended it, else the first of
// its failed statements (the read went on past those).
std::string failureText(const host::files::MaReadResult& r) { return r.ok ? r.firstError : r.error; }
bool failed(const host::files::MaReadResult& r) { return !r.ok || r.errors > 0; }

TEST_F(MaReading, BadInputFailsNamingFileAndLine) {
    struct Case {
        std::string text;
        int line;
        const char* message;  // part of the error text
    };
    const std::string node = "createNode transform -n a;\naddAttr -ln p -at double3 -m;\naddAttr -ln px -at double -p p;\n"
                             "addAttr -ln py -at double -p p;\naddAttr -ln pz -at double -p p;\n";  // 5 lines
    auto repeated = [](const std::string& w, int n) {
        std::string r;
        for (int i = 0; i < n; ++i) r += w;
        return r;
    };
    const std::vector<Case> cases = {
        {"createNode transform -n a", 1, "Unexpected end of file"},
        {"createNode transform -n a;\ncreateNode transform -n \"b;\n", 2, "Unterminated string"},
        {"createNode transform -n a;\nif (1) { setAttr a.tx 1;\n", 2, "unbalanced"},
        {"createNode transform -n a;\n}\n", 2, "Syntax error"},
        {"createNode transform -n a;\nsetAttr \".tx\";\n", 2, "Not enough data"},
        {"createNode transform -n a;\nsetAttr \".tx\" 1 2;\n", 2, "Too many data elements"},
        {node + "setAttr -s 2 \".p[0:3]\" -type \"double3\" 1 2 3 4 5 6 7 8 9 10 11 12;\n", 6, "-s is smaller than the range"},
        {node + "setAttr \".p[0:3]\" -type \"double3\" 1 2 3;\n", 6, "names 4 elements"},
        {node + "setAttr \".p[0:1]\" -type \"double3\" 1 2 3 4 5;\n", 6, "Not enough data"},
        {node + "setAttr \".p[0:2000000000]\" -type \"double3\" 1 2 3;\n", 6, "names 2000000001 elements"},
        {node + "setAttr -s 2000000000 \".p\";\n", 6, "more than this file can hold"},
        // Wherever the flag stands in a statement long enough for the fast path.
        {node + "setAttr \".p[0:15]\" -size 2000000000 -type \"double3\"" + repeated(" 1", 48) + ";\n", 6, "more than this file can hold"},
        {node + "setAttr \".p[0:15]\" -type \"double3\"" + repeated(" 1", 48) + " -s 2000000000;\n", 6, "more than this file can hold"},
        {node + "setAttr \".p[0]\" -type \"double3\" 1 2 x;\n", 6, "Error reading data element"},
        {"createNode transform -n a;\n\x01\x02\xff\xfe garbage", 2, "binary data"},
        {std::string("createNode transform -n a\0b;\n", 29), 1, "binary data"},
        {"createNode transform -n a;\nprint " + std::string(5000, '(') + "1" + std::string(5000, ')') + ";\n", 2, "nested too deeply"},
        // At the top level an unknown command is kept; inside MEL it fails.
        {"createNode transform -n a;\nif (1) { noSuchCommand 1 2; }\n", 2, "noSuchCommand"},
        {"createNode transform -n a;\nconnectAttr a.tx missing.ty;\n", 2, "missing"},
        {"createNode transform -n a;\n/* open comment\n", 2, "Unterminated comment"},
        {"createNode transform -n a;\ncreateNode transform -n \"#urve\";\n", 2, "Invalid node name: #urve"},
        // A statement a selected node of known type refuses is not kept to be saved again.
        {"createNode joint -n j1;\nselect :h \"j1\";\nsetAttr \".t\";\n", 3, "No object matches name: h.t"},
        {"createNode joint -n j1;\nselect :h \"j1\";\nsetAttr \".t\" -type \"double3\" pe \"x\";\n", 3, "No object matches name: h.t"},
        // Kept on a stand-in node, it would follow the value a later statement gives.
        {"select -ne :hardwareRenderingGlobals;\nsetAttr \".otfna\" -type \"stringArray\";\n", 2, "Not enough data"},
        {"createNode fancyNode -n f;\nsetAttr \".x\";\n", 2, "Not enough data"},
        // MEL a file carries runs bounded: endless loops, runaway strings and arrays.
        {"createNode transform -n a;\nwhile (1) { }\n", 2, "Too many statements"},
        {"createNode transform -n a;\n{ int $i; for (;;) $i++; }\n", 2, "Too many statements"},
        {"createNode transform -n a;\nproc f() { f(); f(); } f();\n", 2, "depth exceeded"},  // stack or call depth
        {"createNode transform -n a;\nif (1) { string $s = \"ab\"; while (1) $s += $s; }\n", 2, "String too long"},
        {"createNode transform -n a;\n{ int $a[]; $a[67000000] = 1; }\n", 2, "Array index out of bounds"},
        // A node of a missing type has the reader look through the whole file
        // for DAG names; a statement crowded with the words it looks for is
        // still read through once, not once per word.
        {"createNode fancyNode -n f;\n" + repeated("parent ", 150000) + "\n", 2, "no ';'"},
        {"createNode fancyNode -n f;\n" + repeated("parent ", 150000) + "\"\n", 2, "Unterminated string"},
        {"createNode fancyNode -n f;\ncreateNode fancyNode" + repeated(" -p \"g\" -n", 150000) + "\n", 2, "no ';'"},
    };
    for (const Case& c : cases) {
        mel("file -f -new;");
        host::files::MaReadResult r = readMayaAsciiText(c.text, "bad.ma");
        ASSERT_TRUE(failed(r)) << c.text.substr(0, 200);
        const std::string e = failureText(r);
        const std::string where = "file: bad.ma line " + std::to_string(c.line) + ": ";
        EXPECT_EQ(e.rfind(where, 0), 0u) << e << "\n  wanted it to begin with: " << where;
        EXPECT_NE(e.find(c.message), std::string::npos) << e << "\n  wanted: " << c.message;
    }
}

// Words end at the same characters whatever their length: names ended by
// each character that ends a word (the plain-word scan and the general one
// must agree), with bytes of UTF-8 inside; a control byte anywhere in a
// word makes the text binary.
TEST_F(MaReading, WordsEndWhereverTheEndFalls) {
    const std::string names = "abcdefghijklmnopqrstu\xc3\xa9vwxyz";
    for (std::size_t len = 1; len <= 20; ++len) {
        std::string name = names.substr(0, len);
        for (const char* end : {";", " ;", "\t;", "\n;", "\r\n;", "\f;", "\v;", " // note\n;", " /* note */;", " \"x\";"}) {
            mel("file -f -new;");
            const std::string text = "createNode transform -n " + name + end + "\n";
            host::files::MaReadResult r = readMayaAsciiText(text, "words.ma");
            const bool extra = std::string(end).find('"') != std::string::npos;  // a word too many for createNode
            if (extra) {
                EXPECT_TRUE(failed(r)) << text;
                continue;
            }
            ASSERT_FALSE(failed(r)) << text << failureText(r);
            EXPECT_EQ(query("objExists \"" + name + "\""), "1") << text;
        }
        // Ended by a character that closes something that never opened.
        for (char closer : {'}', ')'}) {
            mel("file -f -new;");
            host::files::MaReadResult r = readMayaAsciiText("createNode transform -n " + name + closer + ";\n", "words.ma");
            EXPECT_TRUE(failed(r)) << name << closer;
            EXPECT_NE(failureText(r).find("Syntax error"), std::string::npos) << failureText(r);
        }
        for (std::size_t at = 0; at <= len; ++at) {
            for (char bad : {'\x01', '\x1f', '\x7f'}) {
                std::string word = name;
                word.insert(at, 1, bad);
                mel("file -f -new;");
                host::files::MaReadResult r = readMayaAsciiText("createNode transform -n " + word + ";\n", "words.ma");
                EXPECT_TRUE(failed(r)) << int(bad) << " at " << at;
                EXPECT_NE(failureText(r).find("binary data"), std::string::npos) << failureText(r);
            }
        }
    }
}

// Long runs of words split the same wherever their separators fall. Value
// lists are split many characters at a time, so every kind of separator,
// a -s flag and a control byte are tried at each place of a statement a few
// hundred characters long (shifted to fall at every offset), with a word
// longer than the scanner's stride in the middle.
TEST_F(MaReading, LongStatementsSplitTheSameWhereverSeparatorsFall) {
    std::vector<std::string> words;
    for (int i = 0; i < 36; ++i) words.push_back("w" + std::to_string(i) + std::string(std::size_t(i % 7), char('a' + i % 7)));
    words[18] = std::string(150, 'L');
    auto join = [&](std::size_t at, const std::string& sep) {
        std::string t;
        for (std::size_t i = 0; i < words.size(); ++i) t += (i == 0 ? "" : i == at ? sep : " ") + words[i];
        return t;
    };
    struct Sep {
        const char* text;
        const char* kept;  // as the kept statement writes it again
    };
    const Sep seps[] = {{" ", " "},           {"  ", " "},           {"\t", " "},         {"\n", " "},
                        {" \r\n\t", " "},      {" /* c */ ", " "},    {" // c\n", " "},    {" \"q r\" ", " \"q r\" "},
                        {" \"q\"", " \"q\" "}, {" <x> ", " <x> "},    {" /a ", " /a "},    {" -s9 ", " -s9 "}};
    for (std::size_t shift = 0; shift < 8; ++shift) {
        words[0] = "w" + std::string(shift, 'p');
        for (const Sep& sep : seps) {
            for (std::size_t at = 1; at < words.size(); ++at) {
                const std::string text = "vl2NoSuchCommand " + join(at, sep.text) + ";\n";
                host::mel::ExecResult cleared = mel("file -f -new;");
                ASSERT_TRUE(cleared.ok);
                host::files::MaReadResult r = readMayaAsciiText(text, "long.ma");
                ASSERT_FALSE(failed(r)) << text << failureText(r);
                ASSERT_FALSE(host::scene::records::keptStatements().empty()) << text;
                EXPECT_EQ(host::scene::records::keptStatements().back(), "vl2NoSuchCommand " + join(at, sep.kept)) << text;
            }
        }
        // A size beyond the file is refused wherever its -s falls.
        for (std::size_t at = 1; at < words.size(); ++at) {
            mel("file -f -new;");
            host::files::MaReadResult r =
                readMayaAsciiText("setAttr \".v\" " + join(at, " -s 99999999999 ") + ";\n", "size.ma");
            EXPECT_NE(failureText(r).find("is more than this file can hold"), std::string::npos) << at << ": " << failureText(r);
        }
        // A control byte anywhere in the run makes the text binary.
        const std::string run = join(0, " ");
        for (std::size_t at = 0; at <= run.size(); ++at) {
            for (char bad : {'\x01', '\x7f'}) {
                std::string text = run;
                text.insert(at, 1, bad);
                mel("file -f -new;");
                host::files::MaReadResult r = readMayaAsciiText("vl2NoSuchCommand " + text + ";\n", "binary.ma");
                EXPECT_NE(failureText(r).find("binary data"), std::string::npos) << at << ": " << failureText(r);
            }
        }
    }
}

// Counts and sizes in the file that its data does not bear out, and data
// naming what is not there. Sizes far beyond the file are refused before
// anything is allocated for them (the sanitizer build fails on the attempt).
TEST_F(MaReading, CountsAndSizesThatDisagreeWithTheData) {
    struct Case {
        std::string text;
        const char* message;  // part of the error text
    };
    const std::string t = "createNode transform -n a;\n";  // line 1
    const std::string mesh = "createNode mesh -n m;\n"
                             "setAttr -s 3 \".vt[0:2]\" -type \"float3\" 0 0 0 1 0 0 0 1 0;\n"
                             "setAttr -s 3 \".ed[0:2]\" 0 1 0 1 2 0 2 0 0;\n";  // lines 1-3
    const std::vector<Case> cases = {
        {t + "addAttr -ln da -dt doubleArray;\nsetAttr \".da\" -type \"doubleArray\" 5 1 2;\n", "Not enough data"},
        {t + "addAttr -ln da -dt doubleArray;\nsetAttr \".da\" -type \"doubleArray\" 2000000000 1;\n", "element number 1: 2000000000"},
        {t + "addAttr -ln ia -dt Int32Array;\nsetAttr \".ia\" -type \"Int32Array\" 3 1;\n", "Not enough data"},
        {t + "addAttr -ln pa -dt pointArray;\nsetAttr \".pa\" -type \"pointArray\" 2 1 2 3 1;\n", "Not enough data"},
        {t + "addAttr -ln va -dt vectorArray;\nsetAttr \".va\" -type \"vectorArray\" 900000000 1 2 3;\n", "element number 1: 900000000"},
        {t + "addAttr -ln sa -dt stringArray;\nsetAttr \".sa\" -type \"stringArray\" 3 \"a\";\n", "Not enough data"},
        {t + "addAttr -ln sa -dt stringArray;\nsetAttr \".sa\" -type \"stringArray\" -1;\n", "element number 1: -1"},
        {t + "addAttr -ln cl -dt componentList;\nsetAttr \".cl\" -type \"componentList\" 4 \"vtx[0]\";\n", "Not enough data"},
        {t + "setAttr \".wm\" -type \"matrix\" 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0;\n", "Not enough data"},
        {mesh + "setAttr -s 1 \".fc[0]\" -type \"polyFaces\" f 3 0 1 7;\n", "face names edge 7 but the mesh has 3 edges"},
        {mesh + "setAttr -s 1 \".fc[0]\" -type \"polyFaces\" f 3 0 1 -9;\n", "face names edge 8 but the mesh has 3 edges"},
        {mesh + "setAttr -s 1 \".fc[0]\" -type \"polyFaces\" f 2000000000 0 1 2;\n", "face declares 2000000000 ids but holds 3"},
        {mesh + "setAttr -s 1 \".fc[0]\" -type \"polyFaces\" f 3 0 1 2 mu 0 3 0 1;\n", "UV list declares 3 ids but holds 2"},
        {"createNode nurbsCurve -n c;\nsetAttr \".cc\" -type \"nurbsCurve\" 3 1 0 no 3 6 0 0 0 1 1 1 4 0 0 0 1 1 0;\n", "CV count 4 needs more values than the data holds"},
        {"createNode nurbsCurve -n c;\nsetAttr \".cc\" -type \"nurbsCurve\" 3 1 0 no 3 2000000000 0 0 0 1 1 1 4 0 0 0;\n", "knot count '2000000000' is out of range"},
        {t + "addAttr -ln q -at double -m;\nsetAttr -s 2000000000 \".q[0:1999999999]\" 1 2;\n", "more than this file can hold"},
        {t + "setAttr -s -5 \".t\";\n", "Not enough data"},
    };
    for (const Case& c : cases) {
        mel("file -f -new;");
        host::files::MaReadResult r = readMayaAsciiText(c.text, "bad.ma");
        EXPECT_TRUE(failed(r)) << c.text;
        if (!failed(r)) continue;
        // The failing statement is always the file's last line.
        const std::string e = failureText(r);
        const int last = static_cast<int>(std::count(c.text.begin(), c.text.end(), '\n'));
        const std::string where = "file: bad.ma line " + std::to_string(last) + ": ";
        EXPECT_EQ(e.rfind(where, 0), 0u) << e << "\n  wanted it to begin with: " << where;
        EXPECT_NE(e.find(c.message), std::string::npos) << e << "\n  wanted: " << c.message;
    }
}

// Long lists of numbers take the reader's fast path; each word must read as
// the ordinary setAttr reads it alone (value, sign of zero, or refusal).
TEST_F(MaReading, LongNumberListsReadLikeSingleValues) {
    const std::string t = "createNode transform -n a;\naddAttr -ln da -dt doubleArray;\n";
    auto readList = [&](const std::string& word, int count, std::vector<double>& out) {
        mel("file -f -new;");
        std::string text = t + "setAttr \".da\" -type \"doubleArray\" " + std::to_string(count);
        for (int i = 0; i < count; ++i) text += " " + word;
        host::files::MaReadResult r = readMayaAsciiText(text + ";\n", "list.ma");
        out.clear();
        if (failed(r)) return false;
        host::mel::ExecResult g = mel("getAttr a.da");
        EXPECT_TRUE(g.ok) << g.error;
        for (std::size_t i = 0; i < g.value.size(); ++i) out.push_back(g.value.element(i).asFloat());
        return true;
    };
    for (const char* word : {"0", "-0", "7", "-12", "007", "123456789012345", "-999999999999999", "1234567890123456789",
                             "9007199254740993", "0.25", "-.5", ".5", "1e+20", "1E-3", "-0.0", "+1", "1.2.3", "-", "1e",
                             "0x10", "12a", "0.1", "0.123456", "-0.000001", "5.", "123456.789012345", "99999999999999.9",
                             "0.000000000000001", "0.30000000000000004", "1.00000000000000011", "12.5.", "1..5"}) {
        std::vector<double> one, many;
        const bool okOne = readList(word, 1, one);
        const bool okMany = readList(word, 60, many);
        ASSERT_EQ(okOne, okMany) << word;
        if (!okOne) continue;
        ASSERT_EQ(one.size(), 1u) << word;
        ASSERT_EQ(many.size(), 60u) << word;
        for (double v : many) {
            EXPECT_EQ(v, one[0]) << word;
            EXPECT_EQ(std::signbit(v), std::signbit(one[0])) << word;
        }
    }
}

// Whole numbers no int holds saturate, alike in single values and long
// lists; numbers no float holds in float attributes become the largest float.
TEST_F(MaReading, NumbersBeyondTheirTypesRangeSaturate) {
    const std::string t = "createNode transform -n a;\naddAttr -ln ia -dt Int32Array;\n";
    struct Case {
        const char* word;
        double want;
    };
    const Case cases[] = {{"1e300", 2147483647.0}, {"-1e300", -2147483648.0}, {"3e9", 2147483647.0}, {"-7.9", -7}, {"12", 12}};
    for (const Case& c : cases)
        for (int count : {1, 60}) {
            mel("file -f -new;");
            std::string text = t + "setAttr \".ia\" -type \"Int32Array\" " + std::to_string(count);
            for (int i = 0; i < count; ++i) text += std::string(" ") + c.word;
            ASSERT_FALSE(failed(readMayaAsciiText(text + ";\n", "ints.ma"))) << c.word;
            host::mel::ExecResult g = mel("getAttr a.ia");
            ASSERT_TRUE(g.ok) << g.error;
            ASSERT_EQ(g.value.size(), std::size_t(count)) << c.word;
            for (std::size_t i = 0; i < g.value.size(); ++i) EXPECT_EQ(g.value.element(i).asFloat(), c.want) << c.word << " x" << count;
        }
    mel("file -f -new;");
    ASSERT_FALSE(failed(readMayaAsciiText("createNode transform -n b;\naddAttr -ln fl -at \"float\";\naddAttr -ln mx -at \"matrix\";\n"
                                          "setAttr \".fl\" -1e300;\nsetAttr \".ro\" 1e300;\n"
                                          "setAttr \".mx\" -type \"matrix\" \"xform\" 2 2 2 0 0 0 1e300 5 6 7;\n",
                                          "big.ma")));
    EXPECT_EQ(query("getAttr b.fl"), num(-double(std::numeric_limits<float>::max())));
    EXPECT_EQ(query("getAttr b.ro"), "32767");
    // A rotate order no int holds is the default order: scale, then the move.
    EXPECT_EQ(query("getAttr b.mx"), "2 0 0 0 0 2 0 0 0 0 2 0 5 6 7 1");
    // A whole number held at the top of its type saves as that number, not
    // wrapped round to the bottom.
    mel("file -f -new;");
    ASSERT_FALSE(failed(readMayaAsciiText("createNode transform -n c;\naddAttr -ln big -at \"int64\";\n"
                                          "addAttr -ln low -at \"int64\";\nsetAttr \".big\" 1e300;\nsetAttr \".low\" -1e300;\n",
                                          "int64.ma")));
    host::files::MaWriteOptions o;
    o.fileName = "int64.ma";
    const std::string saved = host::files::mayaAsciiText(o);
    EXPECT_NE(saved.find("setAttr \".big\" 9223372036854775807;"), std::string::npos) << saved;
    EXPECT_NE(saved.find("setAttr \".low\" -9223372036854775808;"), std::string::npos) << saved;
}

// A whole number beyond what its attribute's type holds ends at the type's
// bound on every way in: a file's setAttr (one value, a compound, a range of
// a multi), the setAttr command, an addAttr default, and a connection from a
// double. In-range values round alike on each way.
TEST_F(MaReading, WholeNumbersEndAtTheirTypesBoundOnEveryWayIn) {
    struct Case {
        const char* type;  // addAttr -at
        const char* given;
        const char* want;
    };
    const Case cases[] = {
        {"byte", "300", "255"},          {"byte", "-5", "0"},       {"byte", "7.6", "8"},
        {"char", "200", "127"},          {"short", "-40000", "-32768"}, {"short", "40000", "32767"},
        {"long", "3e9", "2147483647"},   {"bool", "5", "1"},        {"bool", "0.4", "1"},
        {"enum -en \"a:b\"", "40000", "32767"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " given " + c.given);
        mel("file -f -new;");
        const std::string at = std::string(" -at ") + c.type;
        const std::string text = std::string("createNode transform -n src;\naddAttr -ln d -at double;\nsetAttr \".d\" ") + c.given +
                                 ";\ncreateNode transform -n a;\naddAttr -ln dv" + at + " -dv " + c.given + ";\naddAttr -ln fs" + at +
                                 ";\nsetAttr \".fs\" " + c.given + ";\naddAttr -ln ms -m" + at + ";\nsetAttr -s 2 \".ms[0:1]\" " + c.given +
                                 " " + c.given + ";\naddAttr -ln cs" + at + ";\naddAttr -ln cn" + at + ";\nconnectAttr \"src.d\" \"a.cn\";\n";
        ASSERT_FALSE(failed(readMayaAsciiText(text, "bounds.ma")));
        ASSERT_TRUE(mel(std::string("setAttr a.cs ") + c.given).ok);
        for (const char* plug : {"a.dv", "a.fs", "a.ms[1]", "a.cs", "a.cn"}) EXPECT_EQ(query(std::string("getAttr ") + plug), c.want) << plug;
        // What a node reading the driven plug sees, not only getAttr's rounding.
        Plug cn;
        ASSERT_TRUE(scene().parsePlug("a.cn", cn));
        EXPECT_EQ(scene().getDouble(cn), std::stod(c.want));
    }
    // Children of a compound, from a file and through a connection of a
    // double compound.
    mel("file -f -new;");
    ASSERT_FALSE(failed(readMayaAsciiText("createNode transform -n a;\naddAttr -ln fp -at short2;\naddAttr -ln fpa -at short -p fp;\n"
                                          "addAttr -ln fpb -at short -p fp;\naddAttr -ln cp -at short3;\naddAttr -ln cpa -at short -p cp;\n"
                                          "addAttr -ln cpb -at short -p cp;\naddAttr -ln cpc -at short -p cp;\n"
                                          "setAttr \".fp\" -type \"short2\" 40000 -1e300;\nsetAttr \".t\" -type \"double3\" 1.6 -70000 0.4;\n"
                                          "connectAttr \".t\" \".cp\";\n",
                                          "compound.ma")));
    EXPECT_EQ(query("getAttr a.fp"), "32767 -32768");
    EXPECT_EQ(query("getAttr a.cp"), "2 -32768 0");
}

// An int64 attribute's value reads back as the number it holds, as an int
// where MEL's int holds it, beyond that as a float, never wrapped round.
TEST_F(MaReading, Int64ValuesReadBackWhole) {
    struct Case {
        const char* given;
        double want;
        host::mel::Type type;
    };
    const Case cases[] = {
        {"-2147483648", -2147483648.0, host::mel::Type::Int},
        {"2147483647", 2147483647.0, host::mel::Type::Int},
        {"2147483648", 2147483648.0, host::mel::Type::Float},
        {"5000000000", 5e9, host::mel::Type::Float},
        {"-4611686018427387904", -4611686018427387904.0, host::mel::Type::Float},
        {"9007199254740992", 9007199254740992.0, host::mel::Type::Float},
        // The bounds themselves and beyond: the nearest double to the bound.
        {"-9223372036854775808", -9223372036854775808.0, host::mel::Type::Float},
        {"9223372036854775807", 9223372036854775807.0, host::mel::Type::Float},
        {"1e300", 9223372036854775807.0, host::mel::Type::Float},
    };
    for (const Case& c : cases) {
        mel("file -f -new; createNode transform -n a; addAttr -ln big -at int64;");
        ASSERT_TRUE(mel(std::string("setAttr a.big ") + c.given).ok) << c.given;
        host::mel::ExecResult g = mel("getAttr a.big");
        ASSERT_TRUE(g.ok) << g.error;
        EXPECT_EQ(g.value.type(), c.type) << c.given;
        EXPECT_EQ(g.value.asFloat(), c.want) << c.given;
    }
}

// A mesh's ranged float arrays (kept compact) hold what single elements set
// one by one hold, values beyond float's range included: they become the
// largest float, as in any float attribute.
TEST_F(MaReading, RangedMeshArraysHoldWhatSingleElementsHold) {
    struct Case {
        const char* attr;  // read back element by element
        int width;
        const char* word;
    };
    const Case cases[] = {{"vt", 3, "1e300"},    {"vt", 3, "-1e300"}, {"vt", 3, "0.1"},     {"vt", 3, "-0"},
                          {"vt", 3, "1e-50"},    {"vt", 3, "3.4e38"}, {"vt", 3, "-3.5e38"}, {"uvst[0].uvsp", 2, "1e39"},
                          {"uvst[0].uvsp", 2, "-1e300"}, {"uvst[0].uvsp", 2, "0.75"}};
    for (const Case& c : cases) {
        const std::string attr = c.attr;
        // Element 7 set alone, or inside a range of thirty.
        auto element7 = [&](bool ranged) {
            mel("file -f -new;");
            std::string text = "createNode mesh -n m;\nsetAttr \"." + attr + (ranged ? "[0:29]\"" : "[7]\"");
            for (int e = ranged ? 0 : 7; e < (ranged ? 30 : 8); ++e)
                for (int k = 0; k < c.width; ++k) text += std::string(" ") + (e == 7 ? c.word : "1");
            host::files::MaReadResult r = readMayaAsciiText(text + ";\n", "ranged.ma");
            EXPECT_FALSE(failed(r)) << text << failureText(r);
            return query("getAttr m." + attr + "[7]");
        };
        const std::string alone = element7(false);
        EXPECT_EQ(element7(true), alone) << c.attr << " " << c.word;
    }
}

// Statements that would reach outside the scene are refused, not run.
TEST_F(MaReading, StatementsReachingOutsideTheSceneAreRefused) {
    const std::string out = temp("should_not_exist.ma");
    const std::vector<std::pair<std::string, const char*>> cases = {
        {"file -rename \"" + out + "\";\n", "only to name its references"},
        {"file -f -s;\n", "only to name its references"},
        {"loadPlugin \"/tmp/x.so\";\n", "cannot run 'loadPlugin'; plug-ins are named by 'requires'"},
        {"source \"/tmp/x.mel\";\n", "cannot run 'source'"},
        {"putenv \"MAYA_PLUG_IN_PATH\" \"/tmp\";\n", "cannot run 'putenv'"},
    };
    for (const auto& [text, message] : cases) {
        mel("file -f -new;");
        host::files::MaReadResult r = readMayaAsciiText("createNode transform -n a;\n" + text, "bad.ma");
        ASSERT_TRUE(failed(r)) << text;
        const std::string e = failureText(r);
        EXPECT_EQ(e.rfind("file: bad.ma line 2: ", 0), 0u) << e;
        EXPECT_NE(e.find(message), std::string::npos) << e;
    }
    EXPECT_FALSE(std::ifstream(out).good());
}

// A real file cut anywhere: it reads to the cut, reporting the cut
// statement with a line inside what is left, never crashes or hangs.
TEST_F(MaReading, TruncatedSamplesFailInsideWhatIsLeft) {
    for (const char* name : {"UsdExportSkeletonWithIdentityBindPose.ma", "UsdExportNurbsCurveTest.ma", "onepeanut.ma"}) {
        const std::string whole = readFile(std::string(VL2_SAMPLES_DIR) + "/ma/" + name);
        ASSERT_GT(whole.size(), 1000u) << name;
        int failures = 0;
        for (std::size_t cut = 7; cut < whole.size(); cut += whole.size() / 41 + 1) {
            mel("file -f -new;");
            const std::string part = whole.substr(0, cut);
            host::files::MaReadResult r = readMayaAsciiText(part, name);
            if (!failed(r)) continue;
            ++failures;
            const std::string e = failureText(r);
            const std::string head = std::string("file: ") + name + " line ";
            ASSERT_EQ(e.rfind(head, 0), 0u) << e;
            const int line = std::atoi(e.c_str() + head.size());
            EXPECT_GE(line, 1) << e;
            EXPECT_LE(line, 1 + static_cast<int>(std::count(part.begin(), part.end(), '\n'))) << e;
        }
        // Most cuts fall inside a statement.
        EXPECT_GT(failures, 20) << name;
    }
}

TEST_F(MaReading, FileCommandReportsAFailedReadAsFailure) {
    const std::string path = temp("broken.ma");
    {
        std::ofstream o(path);
        o << "createNode transform -n a;\nsetAttr \".tx\" \"unterminated;\n";
    }
    host::mel::ExecResult r = mel("file -f -o \"" + path + "\";");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("Error reading file."), std::string::npos) << r.error;
}

// ---------------------------------------------------------------- writing

TEST_F(MaRoundTrip, SceneBuiltByMel) {
    const char* build = R"MEL(
        createNode transform -n root;
        createNode transform -n child -p root;
        createNode transform -n other;
        createNode transform -n child -p other;
        setAttr root.t -type double3 1 2 3;
        setAttr root.r -type double3 10 20 30;
        setAttr root.s -type double3 1 2 1;
        setAttr "root|child.v" no;
        addAttr -ln weight -at double -min 0 -max 10 -dv 2 -k true root;
        setAttr root.weight 3.5;
        addAttr -ln count -at long root;  setAttr root.count 7;
        addAttr -ln flag -at bool root;   setAttr root.flag yes;
        addAttr -ln mode -at enum -en "off:low=3:high" root; setAttr root.mode 4;
        addAttr -ln label -dt "string" root;
        setAttr root.label -type "string" "say \"hi\"\\ back\nnext\ttab";
        addAttr -ln dist -at doubleLinear root; setAttr root.dist 5;
        addAttr -ln ang -at doubleAngle root; setAttr root.ang 90;
        addAttr -ln col -at double3 -uac root;
        addAttr -ln colR -at double -p col root;
        addAttr -ln colG -at double -p col root;
        addAttr -ln colB -at double -p col root;
        setAttr root.col -type double3 0.1 0.2 0.3;
        addAttr -ln list -m -at double root;
        setAttr root.list[0] 1; setAttr root.list[3] 4; setAttr root.list[4] 5;
        addAttr -ln names -dt stringArray root;
        setAttr root.names -type stringArray 2 "a b" "c\"q";
        addAttr -ln mat -at matrix root;
        setAttr root.mat -type "matrix" 1 0 0 0 0 1 0 0 0 0 1 0 5 6 7 1;
        addAttr -ln da -dt doubleArray root;   setAttr root.da -type doubleArray 3 1.5 2 -3;
        addAttr -ln ia -dt Int32Array root;    setAttr root.ia -type Int32Array 2 7 -8;
        addAttr -ln pa -dt pointArray root;    setAttr root.pa -type pointArray 2 1 2 3 1 4 5 6 1;
        addAttr -ln va -dt vectorArray root;   setAttr root.va -type vectorArray 1 0 1 0;
        addAttr -ln cl -dt componentList root; setAttr root.cl -type componentList 2 "vtx[0:3]" "f[2]";
        setAttr -l on root.count;
        setAttr -k on root.rotateOrder;
        connectAttr root.tx "root|child.ty";
        addAttr -ln links -m -at message root;
        connectAttr other.message root.links[1];
        lockNode -l 1 "other|child";
        select -r "other|child" root;
    )MEL";
    host::mel::ExecResult b = mel(build);
    ASSERT_TRUE(b.ok) << b.error;
    expectRoundTrip("built.ma");
    // A few facts through the commands, in UI units.
    EXPECT_EQ(query("getAttr root.r"), "10 20 30");
    EXPECT_EQ(query("getAttr root.label"), "say \"hi\"\\ back\nnext\ttab");
    EXPECT_EQ(query("getAttr root.names"), "a b c\"q");
    EXPECT_EQ(query("lockNode -q -l \"other|child\""), "1");
    EXPECT_EQ(query("ls -sl"), "other|child root");
}

TEST_F(MaRoundTrip, UnitsAreThoseOfTheFile) {
    ASSERT_TRUE(mel("currentUnit -l millimeter -a radian; createNode transform -n a; setAttr a.tx 10; setAttr a.rx 1.5;").ok);
    const std::string path = temp("units.ma");
    ASSERT_TRUE(mel("file -rename \"" + path + "\"; file -f -save -type \"mayaAscii\";").ok);
    const std::string text = readFile(path);
    EXPECT_NE(text.find("currentUnit -l millimeter -a radian -t film;"), std::string::npos) << text.substr(0, 400);
    EXPECT_NE(text.find("setAttr \".t\" -type \"double3\" 10 0 0;"), std::string::npos);
    ASSERT_TRUE(mel("file -f -new; currentUnit -l centimeter -a degree; file -f -o \"" + path + "\";").ok);
    ASSERT_TRUE(mel("currentUnit -l centimeter -a degree;").ok);
    EXPECT_EQ(query("getAttr a.tx"), "1");
    EXPECT_EQ(query("getAttr a.rx"), num(1.5 * 180 / M_PI));
}

TEST_F(MaRoundTrip, KeptConstructsOfOtherPipelines) {
    const char* text =
        "file -r -ns \"ns\" -rfn \"nsRN\" -op \"v=0;\" -typ \"mayaAscii\" \"/refs/ship.ma\";\n"
        "requires \"studioPlugin\" \"1.2 - beta\";\n"
        "fileInfo \"license\" \"student \\\"x\\\"\";\n"
        "dataStructure -fmt \"raw\" -as \"name=tags:string=tag\";\n"
        "createNode fancyPluginNode -n f;\n"
        "\tsetAttr \".foo\" 3;\n"
        "\tsetAttr \".bar[2].baz\" -type \"string\" \"x y\";\n"
        "createNode transform -n t;\n"
        "\taddAttr -ci true -sn \"bt\" -ln \"blindTag\" -bt \"ABCD\" -is true -at \"long\";\n"
        "\tsetAttr \".studioTag\" -type \"string\" \"hull\";\n"
        "select -ne :hardwareRenderingGlobals;\n"
        "\tsetAttr \".vac\" 2;\n"
        "connectAttr \"f.out\" \"t.tx\";\n"
        "connectAttr \"ns:hull.msg\" \"t.tags\" -na;\n"
        "relationship \"link\" \"f\" \"t.message\";\n";
    host::files::MaReadResult r = readMayaAsciiText(text, "kept.ma");
    ASSERT_TRUE(r.ok) << r.error;
    // The unknown node type takes the attribute, so the connection is real.
    EXPECT_EQ(query("isConnected f.out t.tx"), "1");
    expectRoundTrip("kept.ma");
    const std::string saved = readFile(files_.back());
    for (const char* want : {"file -r -ns \"ns\" -rfn \"nsRN\" -op \"v=0;\" -typ \"mayaAscii\" \"/refs/ship.ma\";",
                             "requires \"studioPlugin\" \"1.2 - beta\";", "fileInfo \"license\" \"student \\\"x\\\"\";",
                             "dataStructure -fmt \"raw\" -as \"name=tags:string=tag\";", "createNode fancyPluginNode -n \"f\";",
                             "setAttr \".bar[2].baz\" -type \"string\" \"x y\";", "select -ne :hardwareRenderingGlobals;",
                             "connectAttr \"f.out\" \"|t.tx\";", "-ln \"blindTag\" -at \"long\" -is true -bt \"ABCD\";", "relationship \"link\" \"f\" \"t.message\";"})
        EXPECT_NE(saved.find(want), std::string::npos) << "missing: " << want << "\n" << saved;
}

TEST_F(MaRoundTrip, ExportSelectionWritesOnlyTheSelectedHierarchy) {
    ASSERT_TRUE(mel("createNode transform -n keep; createNode transform -n kid -p keep; createNode transform -n drop;"
                    "setAttr kid.tx 2; connectAttr keep.tx kid.ty; connectAttr drop.tx keep.tz; select -r keep;")
                    .ok);
    const std::string path = temp("sel.ma");
    ASSERT_TRUE(mel("file -f -es -type \"mayaAscii\" \"" + path + "\";").ok);
    ASSERT_TRUE(mel("file -f -new; file -f -o \"" + path + "\";").ok);
    EXPECT_EQ(query("objExists keep; objExists drop"), "0");
    EXPECT_EQ(query("getAttr kid.tx"), "2");
    EXPECT_EQ(query("listConnections -s 1 -d 0 kid.ty"), "keep");
}

TEST(MaText, NumbersAndStringsReadBackExactly) {
    for (double v : {0.1, 1.0 / 3.0, -2.5e-300, 1e21, 123456789.125, -0.0}) {
        const std::string t = host::files::formatNumber(v);
        EXPECT_EQ(std::strtod(t.c_str(), nullptr), v) << t;
    }
    EXPECT_EQ(host::files::formatFloatNumber(0.1f), "0.1");
    EXPECT_EQ(host::files::melQuote("a\"b\\c\nd\te"), "\"a\\\"b\\\\c\\nd\\te\"");
}

}  // namespace
