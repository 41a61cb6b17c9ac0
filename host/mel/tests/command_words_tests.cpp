// Command-syntax statements: the one-scan path for plain top-level
// statements, the streaming top-level path and the parser's path (inside a
// block) must read the same words, and a parenthesised expression works as a
// word anywhere in the statement.
#include "mel_fixture.h"

#include "mel/impl.h"
#include "mel/interpreter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace host::mel;

namespace {

struct Recorded {
    std::vector<std::vector<Value>> calls;
};

// Calls as readable text: "type:text" per word, so failures show the words.
std::string show(const std::vector<std::vector<Value>>& calls) {
    std::string s;
    for (const auto& c : calls) {
        s += '[';
        for (const auto& v : c) s += std::string(typeName(v.type())) + ':' + v.asString() + ' ';
        s += "]\n";
    }
    return s;
}

class CommandWords : public MelTest {
protected:
    void SetUp() override {
        MelTest::SetUp();
        ASSERT_TRUE(interpreter().registerCommand("melRec", [this](CommandContext& c) {
            rec.calls.push_back(c.args());
            return Value(static_cast<int>(c.argCount()));
        }));
    }
    void TearDown() override {
        interpreter().unregisterCommand("melRec");
        MelTest::TearDown();
    }
    Recorded rec;
};

struct WordCase {
    const char* stmt;  // one or more statements calling melRec
    int plain;         // how many of them the plain scan reads at top level
};

void PrintTo(const WordCase& c, std::ostream* os) { *os << c.stmt; }

// One run of a text: what the commands received and what came out.
struct Outcome {
    bool ok = false;
    std::string error, out;
    std::vector<std::vector<Value>> calls;
    unsigned long long plain = 0;  // statements the plain scan read
};

class ScanRuns : public CommandWords {
protected:
    Outcome runOnce(const std::string& text, bool plainScan) {
        interpreter().resetSession();  // each run starts from the same state
        rec.calls.clear();
        out.clear();
        const bool before = setPlainScan(plainScan);
        const unsigned long long scanned = plainScanCount();
        auto r = run(text, "/t/top.mel");
        Outcome o{r.ok, r.error, out, rec.calls, plainScanCount() - scanned};
        setPlainScan(before);
        return o;
    }
};

class TopLevelVsBlock : public ScanRuns, public ::testing::WithParamInterface<WordCase> {};

// The same text at top level read by the plain scan, at top level without
// it, and inside a block must give the same calls, words, results and errors
// (messages included, with lines). The scan reads exactly the statements it
// should; the others fall back before anything ran.
TEST_P(TopLevelVsBlock, SameWordsResultsAndErrors) {
    const std::string s = GetParam().stmt;
    const std::string prelude = "string $melW = \"w1\"; int $melN = 4;\n";
    const Outcome fast = runOnce(prelude + s, true);
    const Outcome general = runOnce(prelude + s, false);
    const Outcome blk = runOnce(prelude + "{" + s + "\n}", true);
    EXPECT_EQ(fast.plain, static_cast<unsigned long long>(GetParam().plain));
    EXPECT_EQ(general.plain, 0u);
    EXPECT_EQ(blk.plain, 0u);
    for (const Outcome* o : {&general, &blk}) {
        const char* which = o == &general ? "top level without the scan" : "block";
        EXPECT_EQ(fast.ok, o->ok) << which << ": " << fast.error << " | " << o->error;
        EXPECT_EQ(fast.error, o->error) << which;
        EXPECT_EQ(show(fast.calls), show(o->calls)) << which;
        EXPECT_EQ(fast.calls, o->calls) << which;
        EXPECT_EQ(fast.out, o->out) << which;
    }
    if (fast.ok) {
        EXPECT_FALSE(fast.calls.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, TopLevelVsBlock,
    ::testing::Values(
        WordCase{"melRec -1 +2 .5 -.5 1e3 1E-2 -2.5e+1 0x1F 0x 1.2.3 1e 12abc -;", 1},
        WordCase{"melRec 2147483647 2147483648 -2147483648 99999999999999999999 0.1234567890123456789;", 1},
        WordCase{"melRec -type -k on -s 8 -flag1 -1x - -- -.x;", 1},
        WordCase{"melRec \"a;b\" \"tab\\there\" \"q\\\"q\" \"back\\\\\" \"\" \"$notAVar\";", 0},
        WordCase{"melRec \"one\\\ntwo\" a // comment ; here\n b /* c ; */ c;", 0},
        WordCase{"melRec\n  -t\n  \"x\"\n  3;\nmelRec 4;", 2},
        WordCase{"melRec a;;melRec b ;melRec c;", 3},
        WordCase{"melRec $melW $melN ($melN + 1) `melRec q` {1,2} <<1,2,3>>;", 0},
        WordCase{"melRec a\"b\"c a`melRec`b;", 0},
        WordCase{"melRec ($melW + \".tx\") 1;", 0},
        WordCase{"melRec 1 ($melW + \".tx\") -f ($melN * 2) 3;", 0},
        WordCase{"melRec (\"x\") (\"y\");", 0},
        WordCase{"melRec(\"a\", 1); melRec (\"b\"); melRec(\"c\") ;", 0},
        WordCase{"print (melRec(\"a\") + 1); print (`melRec (\"q\") 2`);", 0},
        WordCase{"melRec \"unterminated;\nmelRec 2;", 0},
        WordCase{"melRec ($melN +) 2;\nmelRec 1;", 0},
        WordCase{"melRec 1;\nmelRec $undeclaredHere;", 1},
        WordCase{"melRec a /* never closed", 0},
        WordCase{"melRec 1;\nnoSuchCmdHere 1 2;", 2},
        WordCase{"global proc melRecP(string $a, int $b) { melRec $a $b; }\nmelRecP x 3;", 1},
        // Numbers: ints and floats, signs, exponents, hex, long mantissas,
        // words that only start like a number.
        WordCase{"melRec -0 0 -0.0 +0 1. .5 -. +. . 007 08 1e3 1.5e2x 0x10 -0x10 0X1f 0xg 1234567890123456 "
                 "123456789012345 -9.99999999999999 999999999999999.5 1.5abc 2-3 4+ 5. -.5e1;", 1},
        // Flags against negative numbers and dashes.
        WordCase{"melRec -k on -5 -.5 -x5 -5x -- -a-b +a - -_x -Z;", 1},
        // Strings hold what would stop a bare word or the scan.
        WordCase{"melRec \"\" \"a b\" \"semi;colon\" \"brace{}\" \"paren()\" \"$dollar\" \"back`tick\" \"//x\" \"<<1>>\";", 1},
        // Blanks: \f and \v separate words only between them, not inside a bare word.
        WordCase{"melRec a\fb c\vd\te\r\nf \f \"g\"\v7;", 1},
        // Comments between statements, not inside one.
        WordCase{"melRec a;// note\nmelRec b; /* c */ melRec c;\nmelRec d // tail\n;", 3},
        // Keywords, variables and special forms after a plain statement.
        WordCase{"melRec 1; if ($melN) melRec 2; melRec 3; $melQ = 5; melRec 4; catch(`melRec 5`); melRec 6;", 4},
        // Error locations after multi-line plain statements, with CRLF lines.
        WordCase{"melRec 1;\r\nmelRec\r\n 2\r\n 3;\r\nnoSuchCmdHere\r\n 1;", 3},
        // A procedure defined after a command was used shadows it from then on.
        WordCase{"melRec 1; melRec 2;\nglobal proc melRec(string $a) { print (\"proc \" + $a); }\nmelRec 3; melRec 4;", 4},
        // A procedure's array parameter does not reach back through literal words.
        WordCase{"global proc melRecA(string $a[]) { $a[0] = \"z\"; melRec $a; }\nmelRecA x;", 1}));

class ScanOnOff : public ScanRuns, public ::testing::WithParamInterface<WordCase> {};

// Top-level texts a block would read differently (the end of the text ends a
// statement at top level; a block is parsed whole before it runs): the same
// with and without the scan, errors included.
TEST_P(ScanOnOff, SameAsWithoutTheScan) {
    const std::string s = GetParam().stmt;
    const Outcome fast = runOnce(s, true);
    const Outcome general = runOnce(s, false);
    EXPECT_EQ(fast.plain, static_cast<unsigned long long>(GetParam().plain));
    EXPECT_EQ(fast.ok, general.ok) << fast.error << " | " << general.error;
    EXPECT_EQ(fast.error, general.error);
    EXPECT_EQ(show(fast.calls), show(general.calls));
    EXPECT_EQ(fast.calls, general.calls);
    EXPECT_EQ(fast.out, general.out);
    EXPECT_FALSE(fast.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScanOnOff,
    ::testing::Values(
        // The end of the text ends the last statement; a newline does not.
        WordCase{"melRec a;melRec b\nmelRec c", 2},
        // What ends a statement wrongly is left to the general path, which
        // reports it where it is.
        WordCase{"melRec 1;\nmelRec a }\nmelRec 3;", 1},
        WordCase{"melRec 1;\nmelRec a ) b;", 1},
        WordCase{"melRec 1;\nmelRec a }", 1},
        WordCase{"melRec \"x\";\nmelRec \"y\n\";\nmelRec z;", 1},
        WordCase{"melRec 1;\nmelRec \"open", 1}));

// The words each statement gives, checked against what MEL makes of them.
TEST_F(CommandWords, NumbersFlagsAndStrings) {
    ASSERT_TRUE(run("melRec -1 .5 1e3 0x1F 1.2.3 -k -.5 2147483648 \"a;b\" 12abc;").ok);
    ASSERT_EQ(rec.calls.size(), 1u);
    const std::vector<Value> want{Value(-1),          Value(0.5),    Value(1000.0), Value(31),
                                  Value("1.2.3"),     Value("-k"),   Value(-0.5),   Value(2147483648.0),
                                  Value("a;b"),       Value("12abc")};
    EXPECT_EQ(show(rec.calls), show({want}));
    EXPECT_EQ(rec.calls[0], want);
}

struct ParenCase {
    const char* script;
    const char* printed;
};

void PrintTo(const ParenCase& c, std::ostream* os) { *os << c.script; }

class ParenWord : public MelTest, public ::testing::WithParamInterface<ParenCase> {};

// A parenthesised expression is a command word, first or later; a name
// followed by '(' and then ';', an operator or the end stays a call.
TEST_P(ParenWord, Prints) {
    auto r = run(GetParam().script);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(out, GetParam().printed);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParenWord,
    ::testing::Values(
        ParenCase{"string $o = \"a\"; print ($o + \".tx\") ;", "a.tx"},
        ParenCase{"string $o = \"a\"; string $r[] = `stringArrayRemove ({$o}) {\"b\", $o}`; print $r;", "b\n"},
        ParenCase{"print (1 + 2);", "3"},
        ParenCase{"print(\"x\")", "x"},
        ParenCase{"print (size(\"abc\")) ;", "3"},
        ParenCase{"if (1) print (\"y\"); else print \"n\";", "y"},
        ParenCase{"string $s = `format -s (\"z\") \"^1s!\"`; print $s;", "z!"}));

TEST_F(MelTest, ParenthesisedFirstWordReachesTheCommand) {
    std::vector<std::vector<Value>> calls;
    auto& in = interpreter();
    ASSERT_TRUE(in.registerCommand("melParenRec", [&](CommandContext& c) {
        calls.push_back(c.args());
        return Value();
    }));
    auto r = run("string $obj = \"a\"; melParenRec ($obj + \".tx\") 1;\n"
                 "melParenRec -k on ($obj + \".ty\") 2;\n"
                 "{ melParenRec ($obj + \".tz\") (1 + 2) -5; }");
    in.unregisterCommand("melParenRec");
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], (std::vector<Value>{Value("a.tx"), Value(1)}));
    EXPECT_EQ(calls[1], (std::vector<Value>{Value("-k"), Value("on"), Value("a.ty"), Value(2)}));
    EXPECT_EQ(calls[2], (std::vector<Value>{Value("a.tz"), Value(3), Value(-5)}));
}

}  // namespace

namespace {

// Commands found once are remembered; replacing or removing one, or defining
// a procedure of its name, must reach the new definition on the next call.
TEST_F(MelTest, RememberedCommandsFollowTheCommandTable) {
    auto& in = interpreter();
    std::string log;
    auto reg = [&](const char* name, const char* tag) {
        in.unregisterCommand(name);
        ASSERT_TRUE(in.registerCommand(name, [&log, tag](CommandContext& c) {
            log += std::string(tag) + c.arg(0).asString() + " ";
            return Value();
        }));
    };
    reg("melCacheA", "a");
    reg("melCacheB", "b");
    ASSERT_TRUE(run("melCacheA 1; melCacheB 2; melCacheA 3;").ok);
    reg("melCacheA", "A");
    ASSERT_TRUE(run("melCacheB 4; melCacheA 5;").ok);
    in.unregisterCommand("melCacheB");
    auto r = run("melCacheA 6; melCacheB 7;");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("Cannot find procedure \"melCacheB\""), std::string::npos) << r.error;
    ASSERT_TRUE(run("global proc melCacheA(string $s) { print (\"p\" + $s + \" \"); }\nmelCacheA 8;").ok);
    in.unregisterCommand("melCacheA");
    EXPECT_EQ(log, "a1 b2 a3 b4 A5 A6 ");
    EXPECT_EQ(out, "p8 ");
}

}  // namespace
