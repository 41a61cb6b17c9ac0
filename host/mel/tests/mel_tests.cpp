/*
 * Exercises the MEL interpreter end to end through the MelTest fixture: each test runs script text
 * on the process-wide interpreter and checks the captured output, warning and error text, or the
 * ExecResult's ok flag, error string and value. Parameterised tables (Conversions, BadInput,
 * Builtins) run one script per case, each on a session reset by SetUp. The TEST_F cases chain
 * several run calls to check what a session keeps between texts. Registered host commands outlive
 * resetSession, so tests that register one unregister it afterwards, and the source test restores
 * MAYA_SCRIPT_PATH before returning.
 */
#include "mel_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace host::mel;

namespace {


}  // namespace

// ------------------------------------------------------------ conversions

class Conversions : public PrintTable {};

// Passing true also requires that nothing reached the error sink, so a conversion that prints
// correctly but also reports an error still fails.
TEST_P(Conversions, PrintsAsTheHost) { expectPrinted(true); }

// Worked cases: a string operand turns + into concatenation ("abc" + 1 gives "abc1", 1 + "2" gives
// "12"). Int division truncates toward zero (-7 / 2 gives -3). Floats print with six significant
// digits (1.0 / 3 gives 0.333333). 2147483647 + 1 wraps to -2147483648. A vector assigned to a
// float gives its length (<<3,4,0>> gives sqrt(9 + 16) = 5). "1.5e2x" converts its leading number,
// 150. The compound assignments run 5, 7, 21, 20, then 5 by int division. A bare true prints the
// word itself, while (true) is 1.
INSTANTIATE_TEST_SUITE_P(
    Table, Conversions,
    ::testing::Values(
        Case{"print (\"abc\" + 1);", "abc1"}, Case{"print (\"abc\" + 1.5);", "abc1.5"},
        Case{"print (1 + \"2\");", "12"}, Case{"print (1.0 / 3);", "0.333333"},
        Case{"print (2.0 * 0.5);", "1"}, Case{"print 1e10;", "1e+10"}, Case{"print -0.5;", "-0.5"},
        Case{"print (7 / 2);", "3"}, Case{"print (-7 / 2);", "-3"}, Case{"print (7 % 3);", "1"},
        Case{"print (7.0 / 2);", "3.5"}, Case{"float $f = 7 / 2; print $f;", "3"},
        Case{"int $i = 3.9; print $i;", "3"}, Case{"int $i = -3.9; print $i;", "-3"},
        Case{"int $i = \"12abc\"; print $i;", "12"}, Case{"int $i = \"abc\"; print $i;", "0"},
        Case{"float $f = \"1.5e2x\"; print $f;", "150"}, Case{"float $f = \" 2.5\"; print $f;", "2.5"},
        Case{"string $s = 0.1 + 0.2; print $s;", "0.3"}, Case{"string $s = 10; print ($s + 1);", "101"},
        Case{"vector $v = <<3,4,0>>; float $f = $v; print $f;", "5"},
        Case{"string $s = <<1,2.5,3>>; print $s;", "1 2.5 3"},
        Case{"vector $v = \"1 2 3\"; print ($v.z);", "3"},
        Case{"print (int(\"42\") + 1);", "43"}, Case{"print (string(3) + 4);", "34"},
        Case{"print (1 + 2 * 3);", "7"}, Case{"print ((1 + 2) * 3);", "9"},
        Case{"print (2 > 1 && 0);", "0"}, Case{"print (!0);", "1"}, Case{"print (0 || 3);", "1"},
        Case{"print (1 ? \"a\" : \"b\");", "a"}, Case{"print (5 == 5.0);", "1"},
        Case{"print (\"a\" < \"b\");", "1"}, Case{"print (\"a\" == \"a\");", "1"},
        Case{"print (<<1,0,0>> ^ <<0,1,0>>);", "0 0 1"}, Case{"print (<<1,2,3>> * <<1,1,1>>);", "6"},
        Case{"print (<<1,2,3>> * 2);", "2 4 6"}, Case{"print (2147483647 + 1);", "-2147483648"},
        Case{"int $i = 5; $i += 2; $i *= 3; $i -= 1; $i /= 4; print $i;", "5"},
        Case{"int $i = 1; print ($i++); print $i; print (++$i);", "123"},
        Case{"string $s = \"a\"; $s += \"b\"; print $s;", "ab"},
        Case{"print (true); print (off); print true;", "10true"}, Case{"print 0x1F;", "31"},
        Case{"print \"tab\\there\\n\\\"q\\\"\";", "tab\there\n\"q\""}));

// Each array element prints followed by a newline, the last one included, and a vector element
// prints as its three components separated by spaces.
TEST_F(MelTest, ArraysPrintOneElementPerLine) {
    ASSERT_TRUE(run("int $a[] = {1,2,3}; print $a; float $f[] = {0.5, 1}; print $f;"
                    "string $s[] = {\"x\", \"y\"}; print $s; vector $v[] = {<<1,2,3>>}; print $v;"));
    EXPECT_EQ(out, "1\n2\n3\n0.5\n1\nx\ny\n1 2 3\n");
}

// ------------------------------------------------------------ procs and scopes

TEST_F(MelTest, GlobalsAreVisibleOnlyWhereDeclaredGlobal) {
    // $gCount starts at 5 and show prints it before incrementing, so two calls print "5" then "6"
    // and leave 7 behind, which the host-side read below confirms.
    ASSERT_TRUE(run("global int $gCount = 5; global proc show() { global int $gCount; print $gCount; $gCount++; }"
                    "show(); show();"));
    EXPECT_EQ(out, "56");
    // peek has no global declaration of its own, so the global is invisible inside it even though
    // it exists.
    auto r = run("global proc peek() { print $gCount; } peek();");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "line 1: \"$gCount\" is an undeclared variable.");
    Value v;
    // getGlobal takes the name with its $ and reports through its bool whether the global exists.
    ASSERT_TRUE(interpreter().getGlobal("$gCount", v));
    EXPECT_EQ(v, Value(7));
}

TEST_F(MelTest, BlockLocalsEndWithTheBlockAndProcsCannotSeeCallerLocals) {
    // The variable ends with its block, so the later print refers to an undeclared name.
    EXPECT_FALSE(run("{ int $inner = 1; } print $inner;").ok);
    EXPECT_FALSE(run("int $mine = 3; proc p() { print $mine; } p();").ok);
    // The inner declaration shadows the outer $x only inside the block: prints 2, then 1.
    ASSERT_TRUE(run("int $x = 1; { int $x = 2; print $x; } print $x;"));
    EXPECT_EQ(out, "21");
}

TEST_F(MelTest, TopLevelVariablesStayForLaterCommands) {
    // As on the host's command line: what executed text declares outside any
    // block or procedure is there for the next command, with its type.
    ASSERT_TRUE(run("int $count = 3; string $names[] = {\"a\", \"b\"}; $implicit = 2.5; { int $blockOnly = 1; }"));
    // $count goes from 3 to 4, the array still has 2 items and the implicitly declared $implicit
    // keeps its float value, giving "4 2 2.5".
    ASSERT_TRUE(run("$count++; print ($count + \" \" + size($names) + \" \" + $implicit);"));
    EXPECT_EQ(out, "4 2 2.5");
    // The top-level $count persists as an int, so declaring it again as a string is a type clash
    // and not a fresh variable.
    auto r = run("string $count = \"x\";");
    EXPECT_EQ(r.error, "line 1: Invalid redeclaration of variable \"$count\" as a different type.");
    // Only declarations outside every block persist; $blockOnly ended with its braces.
    EXPECT_FALSE(run("print $blockOnly;").ok);
    // Procedures still see only their own locals; eval'd text sees the top level.
    EXPECT_FALSE(run("proc peekCount() { print $count; } peekCount();").ok);
    out.clear();
    ASSERT_TRUE(run("eval(\"print $count\");"));
    EXPECT_EQ(out, "4");
    // resetSession also drops the persisted top-level variables.
    interpreter().resetSession();
    EXPECT_FALSE(run("print $count;").ok);
}

TEST_F(MelTest, ArraysGoToProcsByReferenceScalarsByValue) {
    // grow appends $n at index size($a), sets element 0 to -1 and zeroes only its own copy of $n.
    // Starting from {5, 6}, the first call gives {-1, 6, 7} and the command-syntax call {-1, 6, 7,
    // 7}, while $k stays 7, so the print is "4:-1:7:7".
    ASSERT_TRUE(run("proc grow(int $a[], int $n) { $a[size($a)] = $n; $a[0] = -1; $n = 0; }"
                    "int $x[] = {5, 6}; int $k = 7;"
                    "grow($x, $k); grow $x $k;"  // function and command syntax alike
                    "print (size($x) + \":\" + $x[0] + \":\" + $x[3] + \":\" + $k);"));
    EXPECT_EQ(out, "4:-1:7:7");
    out.clear();
    // Reassigning the parameter reaches the caller too; an element or a literal is a copy.
    ASSERT_TRUE(run("proc swapIn(string $s[]) { $s = {\"new\"}; }"
                    "string $names[] = {\"a\", \"b\"}; swapIn($names); print (size($names) + $names[0]);"
                    "swapIn({\"lit\"}); string $nested[] = {\"n\"}; swapIn({$nested[0]}); print $nested[0];"));
    EXPECT_EQ(out, "1newn");
    out.clear();
    // A proc returning its array parameter: the caller's variable and the result agree.
    ASSERT_TRUE(run("proc float[] firstToOne(float $v[]) { $v[0] = 1; return $v; }"
                    "float $y[] = {5.0, 6.0}; float $z[] = firstToOne($y); print ($y[0] + \" \" + $z[0] + \" \" + $z[1]);"));
    EXPECT_EQ(out, "1 1 6");
}

TEST_F(MelTest, RecursionOverridingAndArrayParameters) {
    // Outputs concatenate across the three runs: 10! = 3628800, then the reversed list "c,b,a",
    // then 2 because the second global definition of f replaces the first.
    ASSERT_TRUE(run("global proc int fact(int $n) { if ($n <= 1) return 1; return $n * fact($n - 1); }"
                    "print (fact(10));"));
    ASSERT_TRUE(run("global proc string[] rev(string $a[]) { string $r[]; for ($i = size($a) - 1; $i >= 0; $i--)"
                    " $r[size($r)] = $a[$i]; return $r; }"
                    "string $x[] = rev({\"a\", \"b\", \"c\"}); print (stringArrayToString($x, \",\"));"));
    ASSERT_TRUE(run("global proc int f() { return 1; } global proc int f() { return 2; } print (f());"));
    EXPECT_EQ(out, "3628800c,b,a2");
    EXPECT_TRUE(interpreter().procExists("fact"));
    // callProc invokes a script procedure from the host with already-typed arguments: fact(5) =
    // 120.
    auto r = interpreter().callProc("fact", {Value(5)});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.value, Value(120));
    // Arguments in command syntax convert to the parameter types.
    auto c = run("fact 4");
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.value, Value(24));
}

TEST_F(MelTest, ProcArgumentErrors) {
    auto r = run("global proc takesArray(int $a[]) {}\ntakesArray(1);");
    EXPECT_EQ(r.error, "line 2: Cannot convert data of type int to type int[] in argument 1 of takesArray.");
    r = run("global proc two(int $a, int $b) {} two(1);");
    EXPECT_EQ(r.error, "line 1: Wrong number of arguments on call to two.");
    r = run("global proc int bad() { return {1}; } bad();");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("Cannot convert return value of type int[] to type int"), std::string::npos);
}

TEST_F(MelTest, VoidProcReturnsNothingAndReturnTypeConverts) {
    // With $i = 5, $i / 2 is int division giving 2, which the float return type turns into 2.0,
    // not 2.5.
    auto r = run("global proc float half(int $i) { return $i / 2; } half(5);");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.value, Value(2.0));  // int division first, then the float return type
    r = run("global proc v() { return; } v();");
    ASSERT_TRUE(r.ok);
    // A void proc leaves a value of no type rather than 0 or an empty string.
    EXPECT_TRUE(r.value.isNone());
}

// ------------------------------------------------------------ arrays and control flow

TEST_F(MelTest, ArrayGrowthSizeClearAndForIn) {
    // $a[5] = 1 grows the array to 6 and the gap reads as 0; reading $a[99] past the end also
    // prints 0 without failing, so the first group is "600". int $b[3] has size 3, and clear
    // empties it: "30". Appending at size($s) builds {"p", "q"}, and $v[1].y is 2.
    ASSERT_TRUE(run("int $a[]; $a[5] = 1; print (size($a)); print $a[2]; print $a[99];"
                    "int $b[3]; print (size($b)); clear $b; print (size($b));"
                    "string $s[]; $s[size($s)] = \"p\"; $s[size($s)] = \"q\"; for ($e in $s) print (\"<\" + $e + \">\");"
                    "for (string $t in {\"m\", \"n\"}) print $t;"
                    "vector $v[]; $v[1] = <<1,2,3>>; print ($v[1].y);"));
    EXPECT_EQ(out, "600" "30" "<p><q>" "mn" "2");
    // Negative indices are refused on write rather than growing the array.
    auto r = run("int $a[]; $a[-1] = 2;");
    EXPECT_EQ(r.error, "line 1: Array index out of bounds: -1.");
    r = run("int $a[]; $a[1000000000] = 2;");
    // The size of the refused index is what this checks; no memory is reserved for it.
    EXPECT_FALSE(r.ok);  // refused, not a 4 GB allocation
    // Indices no int holds, written or read: refused with the same message.
    for (const char* index : {"1e300", "-1e300", "$nan", "$inf"}) {
        const std::string src = std::string("float $inf = 1e308 * 10; float $nan = $inf - $inf; int $a[] = {1};");
        for (const std::string& use : {"$a[" + std::string(index) + "] = 2;", "print $a[" + std::string(index) + "];"}) {
            r = run(src + use);
            // rfind with start 0 only matches at position 0, so this checks that the error begins
            // with the prefix while the index text after it may vary.
            EXPECT_EQ(r.error.rfind("line 1: Array index out of bounds: ", 0), 0u) << use << ": " << r.error;
        }
    }
}

TEST_F(MelTest, ControlFlow) {
    // Trace: the for loop prints 0 1 3 4 (skipping 2, stopping at 5); the while loop prints 3 2 1;
    // do runs its body once. $k = 2 falls through into case 3, printing "twothree", and $k = 4
    // takes default. The string switch prints "B", the else-if "yes", and the comma loop goes 0/10
    // then 4/9 and stops when both are 8.
    ASSERT_TRUE(run("for ($i = 0; $i < 10; $i++) { if ($i == 2) continue; if ($i == 5) break; print $i; }"
                    "int $n = 3; while ($n > 0) { print $n; $n--; }"
                    "do { print \"d\"; } while (0);"
                    "for ($k = 1; $k <= 4; $k++) { switch ($k) { case 1: print \"one\"; break;"
                    " case 2: print \"two\"; case 3: print \"three\"; break; default: print \"other\"; } }"
                    "switch (\"b\") { case \"a\": print \"A\"; break; case \"b\": print \"B\"; break; }"
                    "if (0) print \"no\"; else if (1) print \"yes\"; else print \"no\";"
                    "for ($i = 0, $j = 10; $i < $j; $i += 4, $j--) print ($i + \"/\" + $j + \" \");"));
    EXPECT_EQ(out, "0134" "321" "d" "onetwothreethreeother" "B" "yes" "0/10 4/9 ");
}

// ------------------------------------------------------------ call syntaxes

TEST_F(MelTest, BothCallSyntaxesGiveTheSameWords) {
    // Each call of the recorded command appends its argument list, so both call syntaxes can be
    // compared value by value.
    std::vector<std::vector<Value>> calls;
    auto& in = interpreter();
    ASSERT_TRUE(in.registerCommand("melTestRecord", [&](CommandContext& c) {
        calls.push_back(c.args());
        return Value(static_cast<int>(c.argCount()));
    }));
    // A second registration under a taken name is refused, leaving the first handler in place.
    EXPECT_FALSE(in.registerCommand("melTestRecord", [](CommandContext&) { return Value(); }));
    // The two lines pass the same ten words: a bare word becomes a string, numeric words become
    // int or float, -3 stays a negative int, $n expands, a parenthesised expression is evaluated,
    // and a braced list and a vector literal keep their types.
    ASSERT_TRUE(run("string $n = \"node1\"; melTestRecord -flag 1 \"a b\" bare 2.5 -3 $n (1 + 1) {\"x\"} <<1,2,3>>;"
                    "melTestRecord(\"-flag\", 1, \"a b\", \"bare\", 2.5, -3, $n, 1 + 1, {\"x\"}, <<1,2,3>>);"));
    // Unregistered before the checks so that a failing assertion below leaves no stray command in
    // the process-wide interpreter.
    in.unregisterCommand("melTestRecord");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], calls[1]);
    const auto& w = calls[0];
    ASSERT_EQ(w.size(), 10u);
    // A word starting with '-' is passed as a plain string, with no flag handling by the
    // interpreter.
    EXPECT_EQ(w[0], Value("-flag"));
    EXPECT_EQ(w[1], Value(1));
    EXPECT_EQ(w[2], Value("a b"));
    EXPECT_EQ(w[3], Value("bare"));
    EXPECT_EQ(w[4], Value(2.5));
    EXPECT_EQ(w[5], Value(-3));
    EXPECT_EQ(w[6], Value("node1"));
    EXPECT_EQ(w[7], Value(2));
    EXPECT_EQ(w[8], Value(std::vector<std::string>{"x"}));
    EXPECT_EQ(w[9], Value(Vec3{1, 2, 3}));
}

TEST_F(MelTest, BackquotesAndCommandResults) {
    auto& in = interpreter();
    // Each argument's string form gets "_x" appended, and the whole result is a string array.
    in.registerCommand("melTestList", [](CommandContext& c) {
        std::vector<std::string> r;
        for (const auto& a : c.args()) r.push_back(a.asString() + "_x");
        return Value(r);
    });
    // Backquotes capture the command's return value: two items, the second "b_x", and comparing
    // the captured array with {"c_x"} prints 1, so the output is "2b_x1".
    ASSERT_TRUE(run("string $r[] = `melTestList a b`; print (size($r)); print $r[1];"
                    "print (`melTestList c` == {\"c_x\"});"));
    EXPECT_EQ(out, "2b_x1");
    // Without backquotes the command's result still becomes the value of the text.
    auto r = run("melTestList q r");
    in.unregisterCommand("melTestList");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.value, Value(std::vector<std::string>{"q_x", "r_x"}));
    // An expression statement on its own also yields its value, 3.
    r = run("1 + 2;");
    EXPECT_EQ(r.value, Value(3));
}

TEST_F(MelTest, CommandErrorsAndWarnings) {
    auto& in = interpreter();
    in.registerCommand("melTestFail", [](CommandContext& c) -> Value {
        c.warning("careful");
        c.fail("it broke");
    });
    auto r = run("print \"a\";\nmelTestFail;\nprint \"b\";", "/scripts/x.mel");
    in.unregisterCommand("melTestFail");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(out, "a");  // the failure stops the script
    // The sinks receive messages wrapped as "// Warning: ... //" and "// Error: ... //" with a
    // newline, while r.error holds the bare text.
    EXPECT_EQ(warnings, "// Warning: careful //\n");
    EXPECT_EQ(errors, "// Error: file: /scripts/x.mel line 2: it broke //\n");
    EXPECT_EQ(r.error, "file: /scripts/x.mel line 2: it broke");
}

// ------------------------------------------------------------ catch, eval, evalDeferred

TEST_F(MelTest, CatchStopsTheFailureAndCatchQuietIsSilent) {
    // Trace: catch of the failing error returns 1 and prints "1"; catchQuiet of the unknown proc
    // gives 1; catch of a successful eval gives 0; catchQuiet of a proc failing with locals in
    // scope gives 1, and "end" shows the script went on. Only "boom" reaches the error sink, so
    // catchQuiet reports nothing.
    ASSERT_TRUE(run("int $c = catch(`error \"boom\"`); print $c; print (catchQuiet(noSuchProc()));"
                    "print (catch(eval(\"int $q = 1;\")));"
                    "global proc deep() { int $x = 1; error \"inside\"; } print (catchQuiet(deep())); print \"end\";"));
    EXPECT_EQ(out, "110" "1end");
    EXPECT_EQ(errors, "// Error: line 1: boom //\n");
}

TEST_F(MelTest, EvalRunsTextAndItsErrorsReachCatch) {
    // The three forms are a string variable, function syntax and command syntax; they print "hi",
    // "1" and "2".
    auto r = run("string $cmd = \"print \\\"hi\\\"\"; eval $cmd; eval(\"print 1\"); eval print 2;");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(out, "hi12");
    // An error inside eval'd text fails the outer run with the eval text's own message.
    r = run("eval(\"undefinedThing\");");
    EXPECT_EQ(r.error, "line 1: Cannot find procedure \"undefinedThing\".");
    // eval returns the value of the text it ran, here 3 * 4.
    r = run("eval(\"3 * 4\");");
    EXPECT_EQ(r.value, Value(12));
}

TEST_F(MelTest, EvalDeferredRunsAfterTheTopLevelCommandInOrder) {
    // Deferred texts queue up and run after the whole top-level text, in the order queued: 3 and 4
    // first, then 5 from inside q, after the immediate prints 1 and 2.
    ASSERT_TRUE(run("evalDeferred \"print 3\"; evalDeferred(\"print 4\");"
                    "global proc q() { evalDeferred \"print 5\"; print 2; }"
                    "print 1; q();"));
    EXPECT_EQ(out, "12345");
    out.clear();
    // A plug-in's own nested execute does not run the queue early.
    interpreter().registerCommand("melTestNested", [](CommandContext& c) {
        c.interpreter().execute("evalDeferred \"print 9\"; print 7;");
        c.print("8");
        return Value();
    });
    ASSERT_TRUE(run("melTestNested;"));
    interpreter().unregisterCommand("melTestNested");
    EXPECT_EQ(out, "789");
}

// ------------------------------------------------------------ source

TEST_F(MelTest, SourceFindsScriptsOnMayaScriptPath) {
    namespace fs = std::filesystem;
    // Adding the process id keeps concurrently running test processes from sharing one directory.
    fs::path dir = fs::temp_directory_path() / ("mel_src_" + std::to_string(::getpid()));
    fs::create_directories(dir / "b");
    {
        std::ofstream(dir / "b" / "melTestLib.mel") << "// library\nglobal proc string libHello() { return \"hello\"; }\n";
        std::ofstream(dir / "b" / "broken.mel") << "print \"x\";\n\nnoSuchCommandHere;\nprint \"y\";\n";
    }
    const char* old = std::getenv("MAYA_SCRIPT_PATH");
    std::string saved = old ? old : "";
    // dir/a is never created, so the search must pass over a missing entry before finding the
    // scripts in dir/b; entries are joined with ':'.
    setenv("MAYA_SCRIPT_PATH", ((dir / "a").string() + ":" + (dir / "b").string()).c_str(), 1);
    // A bare name without an extension still finds melTestLib.mel on the path.
    auto r = run("source melTestLib; print (libHello());");
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(out, "hello");
    r = run("source \"broken.mel\";");
    // Errors in a sourced script name the file's full resolved path, not the name given to source.
    EXPECT_EQ(r.error, "file: " + (dir / "b" / "broken.mel").string() + " line 3: Cannot find procedure \"noSuchCommandHere\".");
    r = run("source nowhere;");
    EXPECT_EQ(r.error, "line 1: Cannot find file \"nowhere\" for source statement.");
    // The host API resolves the name through the same script path.
    auto s = interpreter().sourceFile("melTestLib.mel");
    EXPECT_TRUE(s.ok);
    // Restore the previous value, or remove the variable if there was none, so later tests see the
    // original environment.
    if (old) setenv("MAYA_SCRIPT_PATH", saved.c_str(), 1);
    else unsetenv("MAYA_SCRIPT_PATH");
    fs::remove_all(dir);
}

// ------------------------------------------------------------ bad input

struct BadCase {
    const char* script;
    // Compared whole against r.error, and also expected, wrapped, in the error sink.
    const char* error;  // expected error text (sourced as /s/bad.mel)
};

// Lets gtest show the script text when naming a failing parameter.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.script; }

class BadInput : public MelTest, public ::testing::WithParamInterface<BadCase> {};

// Each script runs as if from /s/bad.mel, so every message starts with that file prefix.
TEST_P(BadInput, FailsWithAHostStyleMessage) {
    auto r = run(GetParam().script, "/s/bad.mel");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, GetParam().error);
    EXPECT_EQ(errors, "// Error: " + std::string(GetParam().error) + " //\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadInput,
    ::testing::Values(
        BadCase{"print 1;\nfoo;", "file: /s/bad.mel line 2: Cannot find procedure \"foo\"."},
        BadCase{"print 1;\nfoo(1, 2);", "file: /s/bad.mel line 2: Cannot find procedure \"foo\"."},
        BadCase{"\n\nprint \"abc;", "file: /s/bad.mel line 3: Unterminated string."},
        BadCase{"if (1) {\n print 1;\n", "file: /s/bad.mel line 1: Syntax error: block is missing its closing '}'."},
        BadCase{"global proc p() {\n", "file: /s/bad.mel line 1: Syntax error: block is missing its closing '}'."},
        BadCase{"print 1; /* never closed", "file: /s/bad.mel line 1: Unterminated comment."},
        BadCase{"int $a = 1 +;", "file: /s/bad.mel line 1: Syntax error"},
        BadCase{"\n\xff\xfe\x01 junk;", "file: /s/bad.mel line 2: Syntax error"},
        BadCase{"print (1;", "file: /s/bad.mel line 1: Syntax error"},
        BadCase{"\nprint $nope;", "file: /s/bad.mel line 2: \"$nope\" is an undeclared variable."},
        BadCase{"int $a; string $a;", "file: /s/bad.mel line 1: Invalid redeclaration of variable \"$a\" as a different type."},
        BadCase{"print (1 / 0);", "file: /s/bad.mel line 1: Division by zero."},
        BadCase{"string $s[] = 5;", "file: /s/bad.mel line 1: Cannot convert data of type int to type string[]."},
        BadCase{"about -foo;", "file: /s/bad.mel line 1: about: Invalid flag '-foo'"},
        BadCase{"substring \"a\";", "file: /s/bad.mel line 1: Wrong number of arguments on call to substring."},
        BadCase{"print 1 2;", "file: /s/bad.mel line 1: Wrong number of arguments on call to print."},
        BadCase{"matrix $m[4][4];", "file: /s/bad.mel line 1: The matrix type is not supported."},
        BadCase{"error \"custom\";", "file: /s/bad.mel line 1: custom"},
        BadCase{"python(\"print 1\");", "file: /s/bad.mel line 1: Cannot find procedure \"python\"."}));

TEST_F(MelTest, RunawayRecursionFailsInsteadOfOverflowing) {
    // Which limit trips first (call depth or stack budget) depends on the build's frame sizes.
    auto r = run("global proc r(int $n) { r($n + 1); }\nr(0);", "/s/bad.mel");
    EXPECT_FALSE(r.ok);
    // Either limit produces a message starting with "Maximum ", which is all this checks.
    EXPECT_EQ(r.error.rfind("file: /s/bad.mel line 1: Maximum ", 0), 0u) << r.error;
    // A legitimate 200-deep recursion must still run below the limits.
    EXPECT_TRUE(run("global proc int r2(int $n) { if ($n == 0) return 0; return 1 + r2($n - 1); } print (r2(200));").ok);
    EXPECT_EQ(out, "200");
}

TEST_F(MelTest, DeepNestingFailsInsteadOfOverflowing) {
    // 100000 nested parentheses must hit the nesting limit with its message rather than exhaust
    // the stack.
    std::string deep(100000, '(');
    auto r = run("print " + deep + "1;");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "line 1: Statement nested too deeply.");
    std::string blocks;
    for (int i = 0; i < 5000; ++i) blocks += "{";
    // 5000 unclosed blocks must also fail; only the failure is checked, not its message.
    r = run(blocks);
    EXPECT_FALSE(r.ok);
    // The interpreter is usable afterwards.
    EXPECT_TRUE(run("print \"ok\";").ok);
    EXPECT_EQ(out, "ok");
}

TEST_F(MelTest, GarbageNeverCrashes) {
    // Byte soup and truncations of a valid script: every prefix either runs or fails cleanly.
    const std::string script =
        "global proc string j(string $a[]) { string $r; for ($x in $a) $r += $x + \"|\"; return $r; }\n"
        "string $v[] = {\"a\", \"b\"}; vector $p = <<1, 2, 3>>; int $i = `size $v`;\n"
        "if ($i > 1 && $p.x < 2) { print (j($v)); } else { /* c */ print \"n\"; }\n";
    // Every prefix length from 0 (the empty text) to the full script is tried; any failure must
    // still carry the file prefix.
    for (std::size_t n = 0; n <= script.size(); ++n) {
        auto r = interpreter().execute(script.substr(0, n), "/s/t.mel");
        if (!r.ok) {
            EXPECT_EQ(r.error.rfind("file: /s/t.mel line ", 0), 0u) << r.error;
        }
    }
    // The fixed starting value makes the 300 junk strings the same on every run, so a failure can
    // be reproduced.
    unsigned s = 1;
    for (int k = 0; k < 300; ++k) {
        std::string junk;
        for (int i = 0; i < 64; ++i) {
            s = s * 1103515245u + 12345u;
            static const char alphabet[] = "$(){}[]<>;\"`'+-*/=!&|?:,.x1 \n\\";
            // sizeof alphabet - 1 leaves out the terminating NUL, so only the listed characters
            // are chosen.
            junk += alphabet[(s >> 16) % (sizeof alphabet - 1)];
        }
        auto r = interpreter().execute(junk);
        if (!r.ok) {
            EXPECT_FALSE(r.error.empty());
        }
    }
    // The interpreter must still run a normal script after all the junk.
    EXPECT_TRUE(run("print \"alive\";").ok);
}

// ------------------------------------------------------------ built-ins

class Builtins : public PrintTable {};

// Passing false lets built-ins write to the error sink as long as the script succeeds and the
// printed text matches.
TEST_P(Builtins, Output) { expectPrinted(false); }

// Worked cases: tokenize collapses repeated separators ("a b  c" gives 3 tokens) and substitute
// replaces only the first match ("f0 boo"). gmatch totals 1 + 1 + 0 = 2. substring is 1-based and
// inclusive: (2, 4) gives "bcd", an end past the string is cut to "bc", and a start after the end
// gives "". stringToStringArray drops the empty field in "a,b,,c". format's ^2s picks the second
// value. In batch, confirmDialog prints its prompt and returns the default button, or the first
// one when no default is given.
INSTANTIATE_TEST_SUITE_P(
    Table, Builtins,
    ::testing::Values(
        Case{"string $t[]; int $n = tokenize(\"a b  c\", $t); print ($n + \":\" + $t[2]);", "3:c"},
        Case{"string $t[]; tokenize \"a|b||c\" \"|\" $t; print (size($t));", "3"},
        Case{"print (substitute(\"o+\", \"foo boo\", \"0\"));", "f0 boo"},
        Case{"print (substituteAllString(\"a.b.c\", \".\", \"::\"));", "a::b::c"},
        Case{"print (match(\"[0-9]+\", \"ab123cd\"));", "123"},
        Case{"print (match(\"^x\", \"abc\"));", ""},
        Case{"print (gmatch(\"pCube12\", \"pCube*\") + gmatch(\"ab\", \"a?\") + gmatch(\"ab\", \"[xy]b\"));", "2"},
        Case{"print (strcmp(\"a\", \"b\") + \" \" + strcmp(\"b\", \"b\"));", "-1 0"},
        Case{"print (toupper(\"aB\") + tolower(\"Cd\"));", "ABcd"},
        Case{"print (substring(\"abcdef\", 2, 4) + \"|\" + substring(\"abc\", 2, 10) + \"|\" + substring(\"abc\", 3, 2));", "bcd|bc|"},
        Case{"print (\"[\" + strip(\"  x y \\n\") + \"]\");", "[x y]"},
        Case{"print (startsWith(\"CM_hull\", \"CM_\") + endsWith(\"a_LOD1\", \"_LOD1\") + startsWith(\"a\", \"ab\"));", "2"},
        Case{"print (stringArrayCount(\"a\", {\"a\", \"b\", \"a\"}));", "2"},
        Case{"print (stringArrayContains(\"z\", {\"a\"}));", "0"},
        Case{"string $r[] = stringArrayRemove({\"b\"}, {\"a\", \"b\", \"c\", \"b\"}); print $r;", "a\nc\n"},
        Case{"print (stringArrayToString(stringToStringArray(\"a,b,,c\", \",\"), \"+\"));", "a+b+c"},
        Case{"print (sort({\"b\", \"a\", \"c\"})); print (sort({3, 1, 2}));", "a\nb\nc\n1\n2\n3\n"},
        Case{"print (abs(-3) + \" \" + abs(-2.5) + \" \" + floor(2.7) + \" \" + ceil(2.1));", "3 2.5 2 3"},
        Case{"print (sqrt(16) + \" \" + pow(2, 10) + \" \" + min(3, 4) + \" \" + max(1.5, 2) + \" \" + clamp(0, 10, 12));", "4 1024 3 2 10"},
        Case{"print (rad_to_deg(atan2(1, 1)) + \" \" + deg_to_rad(180) + \" \" + cos(0));", "45 3.14159 1"},
        Case{"print (size(\"hello\") + \" \" + size({1,2}));", "5 2"},
        Case{"putenv \"MEL_TEST_VAR\" \"v1\"; print (getenv(\"MEL_TEST_VAR\") + getenv(\"MEL_TEST_UNSET_VAR\"));", "v1"},
        Case{"print (`about -batch` + \" \" + `about -linux` + \" \" + `about -os`);", "1 1 linux64"},
        Case{"print (exists(\"print\") + exists(\"nope\"));", "1"},
        Case{"global proc wi() {} int $x; print (whatIs(\"print\") + \"|\" + whatIs(\"wi\") + \"|\" + whatIs(\"$x\") + \"|\" + whatIs(\"zz\"));",
             "Command|Mel procedure entered interactively.|int variable|Unknown"},
        Case{"print (format(\"-s\", \"a\", \"-s\", \"b\", \"^2s and ^1s\"));", "b and a"},
        Case{"string $r = `confirmDialog -title \"Export\" -message \"Overwrite?\" -button \"Yes\" -button \"No\"`; print $r;",
             "confirmDialog: Export: Overwrite?\nYes"},
        Case{"print (`confirmDialog -m \"m\" -b \"Yes\" -b \"No\" -db \"No\"`);", "confirmDialog: Confirm: m\nNo"}));

TEST_F(MelTest, RandIsSeedable) {
    // Seeding with 7 again replays the same sequence, so $a equals $c; rand(1) stays within [0, 1)
    // and rand(10, 20) within [10, 20).
    ASSERT_TRUE(run("seed 7; float $a = rand(1); float $b = rand(10, 20); seed 7; float $c = rand(1);"
                    "print ($a == $c); print ($a >= 0 && $a < 1); print ($b >= 10 && $b < 20);"));
    EXPECT_EQ(out, "111");
}

TEST_F(MelTest, ResetSessionDropsGlobalsAndProcs) {
    ASSERT_TRUE(run("global int $gr = 1; global proc gone() {}"));
    interpreter().resetSession();
    // Globals and procs go with the session, while built-in commands such as print stay.
    EXPECT_FALSE(interpreter().globalExists("gr"));
    EXPECT_FALSE(interpreter().procExists("gone"));
    EXPECT_TRUE(interpreter().hasCommand("print"));
    // A global set from the host before any script declares it keeps its value when the script
    // later declares it, so "x" prints.
    interpreter().setGlobal("$fromHost", Value("x"));
    ASSERT_TRUE(run("global string $fromHost; print $fromHost;"));
    EXPECT_EQ(out, "x");
}

// The interpreter remembers the last command it found; every way of changing
// what a name means must be seen by the next statement, in one text or across
// texts, including from inside the command itself.
TEST_F(MelTest, RedefiningACommandNameTakesEffectAtOnce) {
    auto& in = interpreter();
    // The old command is removed first because registerCommand refuses a name already taken.
    auto reg = [&](int v) {
        in.unregisterCommand("melTestWho");
        ASSERT_TRUE(in.registerCommand("melTestWho", [v](CommandContext&) { return Value(v); }));
    };
    struct Step {
        std::function<void()> before;  // host-side change, may be empty
        const char* script;
        const char* output;  // expected print, or "!text" for an expected error
    };
    // Trace: step 2 prints 1 from the command, then 2 once the proc exists. Step 4 prints 1 again
    // because resetSession drops the proc but not the command. Step 7's command registers and
    // unregisters another name while running and still returns 4 on both calls. Step 8 prints 4,
    // then 5 after the eval'd proc takes the name.
    const std::vector<Step> steps = {
        {[&] { reg(1); }, "print(`melTestWho`); melTestWho; print(`melTestWho`);", "11"},
        // A proc of the same name wins over the command from the next statement on.
        {nullptr, "print(`melTestWho`); proc int melTestWho() { return 2; } print(`melTestWho`);", "12"},
        {nullptr, "print(`melTestWho`);", "2"},
        {[&] { in.resetSession(); }, "print(`melTestWho`);", "1"},
        {[&] { reg(3); }, "print(`melTestWho`);", "3"},
        {[&] { in.unregisterCommand("melTestWho"); }, "melTestWho;", "!Cannot find procedure \"melTestWho\""},
        // A command that replaces itself while running: the next call runs the new one.
        {[&] {
             // Changing the registry from inside the running command is what step 7 checks; the
             // remembered lookup must not outlive that change.
             in.registerCommand("melTestWho", [&in](CommandContext&) {
                 in.registerCommand("melTestOther", [](CommandContext&) { return Value(0); });
                 in.unregisterCommand("melTestOther");
                 return Value(4);
             });
         },
         "print(`melTestWho`); print(`melTestWho`);", "44"},
        // Defined by evaluated text in the middle of a run of the same command.
        {nullptr, "print(`melTestWho`); eval \"proc int melTestWho() { return 5; }\"; print(`melTestWho`);", "45"},
    };
    for (const Step& s : steps) {
        if (s.before) s.before();
        out.clear();
        ExecResult r = run(s.script);
        std::string want = s.output;
        // Outputs starting with '!' mean a failure whose message must contain the rest of the
        // text.
        if (!want.empty() && want[0] == '!') {
            EXPECT_FALSE(r.ok) << s.script;
            EXPECT_NE(r.error.find(want.substr(1)), std::string::npos) << s.script << "\n  error: " << r.error;
        } else {
            EXPECT_TRUE(r.ok) << s.script << "\n  error: " << r.error;
            EXPECT_EQ(out, want) << s.script;
        }
    }
    // Removes whichever handler the last step left behind.
    in.unregisterCommand("melTestWho");
}
