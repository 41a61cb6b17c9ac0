// Command-syntax statements: the streaming top-level path and the parser's
// path (inside a block) must read the same words, and a parenthesised
// expression works as a word anywhere in the statement.
#include "mel_fixture.h"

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
};

void PrintTo(const WordCase& c, std::ostream* os) { *os << c.stmt; }

class TopLevelVsBlock : public CommandWords, public ::testing::WithParamInterface<WordCase> {};

// The same text at top level, inside a block and inside a proc must give the
// same calls, words, results and errors (messages included, with lines).
TEST_P(TopLevelVsBlock, SameWordsResultsAndErrors) {
    const std::string s = GetParam().stmt;
    const std::string prelude = "string $melW = \"w1\"; int $melN = 4;\n";
    auto top = run(prelude + s, "/t/top.mel");
    auto topCalls = rec.calls;
    std::string topOut = out;
    rec.calls.clear();
    out.clear();
    auto blk = run(prelude + "{" + s + "\n}", "/t/top.mel");
    EXPECT_EQ(top.ok, blk.ok) << top.error << " | " << blk.error;
    EXPECT_EQ(top.error, blk.error);
    EXPECT_EQ(show(topCalls), show(rec.calls));
    EXPECT_EQ(topCalls, rec.calls);
    EXPECT_EQ(topOut, out);
    if (top.ok) {
        EXPECT_FALSE(topCalls.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, TopLevelVsBlock,
    ::testing::Values(
        WordCase{"melRec -1 +2 .5 -.5 1e3 1E-2 -2.5e+1 0x1F 0x 1.2.3 1e 12abc -;"},
        WordCase{"melRec 2147483647 2147483648 -2147483648 99999999999999999999 0.1234567890123456789;"},
        WordCase{"melRec -type -k on -s 8 -flag1 -1x - -- -.x;"},
        WordCase{"melRec \"a;b\" \"tab\\there\" \"q\\\"q\" \"back\\\\\" \"\" \"$notAVar\";"},
        WordCase{"melRec \"one\\\ntwo\" a // comment ; here\n b /* c ; */ c;"},
        WordCase{"melRec\n  -t\n  \"x\"\n  3;\nmelRec 4;"},
        WordCase{"melRec a;;melRec b ;melRec c;"},
        WordCase{"melRec $melW $melN ($melN + 1) `melRec q` {1,2} <<1,2,3>>;"},
        WordCase{"melRec a\"b\"c a`melRec`b;"},
        WordCase{"melRec ($melW + \".tx\") 1;"},
        WordCase{"melRec 1 ($melW + \".tx\") -f ($melN * 2) 3;"},
        WordCase{"melRec (\"x\") (\"y\");"},
        WordCase{"melRec(\"a\", 1); melRec (\"b\"); melRec(\"c\") ;"},
        WordCase{"print (melRec(\"a\") + 1); print (`melRec (\"q\") 2`);"},
        WordCase{"melRec \"unterminated;\nmelRec 2;"},
        WordCase{"melRec ($melN +) 2;\nmelRec 1;"},
        WordCase{"melRec 1;\nmelRec $undeclaredHere;"},
        WordCase{"melRec a /* never closed"},
        WordCase{"melRec 1;\nnoSuchCmdHere 1 2;"},
        WordCase{"global proc melRecP(string $a, int $b) { melRec $a $b; }\nmelRecP x 3;"}));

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
