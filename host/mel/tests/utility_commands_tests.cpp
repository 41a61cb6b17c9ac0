// Utility commands of batch scripts: date, timerX, optionVar, math and array helpers.
#include "mel_fixture.h"

#include <regex>

using namespace host::mel;

namespace {

// Both instantiations below feed this one parameterised test.
class Utilities : public PrintTable {};

}  // namespace

// The error sink must stay empty, so each script's success is checked as well as its printed text.
TEST_P(Utilities, PrintAsExpected) { expectPrinted(true); }

// fmod takes the sign of the dividend: -7.5 gives -1.5 and 5.5 with -2 gives 1.5.
// appendStringArray copies the first count items of the source ({"b","c","d"} with 2 gives a,b,c),
// copies all when count is larger and nothing at 0, and also reaches an array passed into a proc.
// stringArrayRemoveDuplicates keeps the first-seen order, b,a,c.
INSTANTIATE_TEST_SUITE_P(
    MathAndArrays, Utilities,
    ::testing::Values(
        Case{"print (fmod(7, 3));", "1"}, Case{"print (fmod(-7.5, 2));", "-1.5"},
        Case{"print (fmod(5.5, -2));", "1.5"},
        Case{"print (sign(-3) + \" \" + sign(0) + \" \" + sign(0.25));", "-1 0 1"},
        // The target variable gets the items; the source stays as it was.
        Case{"string $to[] = {\"a\"}; string $from[] = {\"b\", \"c\", \"d\"};"
             "appendStringArray($to, $from, 2); print (stringArrayToString($to, \",\") + \"|\" + size($from));",
             "a,b,c|3"},
        Case{"string $to[]; string $from[] = {\"x\", \"y\"}; appendStringArray($to, $from, 10);"
             "appendStringArray($to, $from, 0); print (stringArrayToString($to, \",\"));",
             "x,y"},
        Case{"global proc add(string $list[]) { string $more[] = {\"p\", \"q\"}; appendStringArray($list, $more, 2); }"
             "string $l[] = {\"o\"}; add($l); print (stringArrayToString($l, \",\"));",
             "o,p,q"},
        Case{"string $s[] = stringArrayRemoveDuplicates({\"b\", \"a\", \"b\", \"c\", \"a\"});"
             "print (stringArrayToString($s, \",\"));",
             "b,a,c"},
        Case{"print (size(stringArrayRemoveDuplicates({})));", "0"},
        Case{"print (intArrayCount(2, {1, 2, 3, 2, 2}) + \" \" + intArrayCount(9, {1}));", "3 0"}));

// Each case removes the keys it sets, so later cases start without them. -exists gives 1, then 0
// after removal, and querying a missing key prints 0: "100". -sva appends to a string array, and
// -ca clears it to size 0.
INSTANTIATE_TEST_SUITE_P(
    OptionVars, Utilities,
    ::testing::Values(
        Case{"optionVar -iv \"tu_i\" 5 -fv \"tu_f\" 0.5 -sv \"tu_s\" \"text\";"
             "print (`optionVar -q \"tu_i\"` + \" \" + `optionVar -q \"tu_f\"` + `optionVar -q \"tu_s\"`);"
             "optionVar -rm tu_i -rm tu_f -rm tu_s;",
             "5 0.5text"},
        Case{"optionVar -intValue tu_x 1; print `optionVar -exists tu_x`; optionVar -remove tu_x;"
             "print `optionVar -ex tu_x`; print `optionVar -q tu_x`;",
             "100"},
        Case{"optionVar -sva tu_list \"a\" -sva tu_list \"b\"; string $l[] = `optionVar -q tu_list`;"
             "print (stringArrayToString($l, \",\") + \" \" + `optionVar -arraySize tu_list`);"
             "optionVar -ca tu_list; print (\" \" + `optionVar -as tu_list`); optionVar -rm tu_list;",
             "a,b 2 0"},
        // A scalar of the same type starts the array; another type is replaced.
        Case{"optionVar -iv tu_n 3; optionVar -iva tu_n 4; int $n[] = `optionVar -q tu_n`;"
             "optionVar -sv tu_m \"s\"; optionVar -iva tu_m 9; int $m[] = `optionVar -q tu_m`;"
             "print (size($n) + \":\" + $n[0] + $n[1] + \" \" + size($m) + \":\" + $m[0]);"
             "optionVar -rm tu_n -rm tu_m;",
             "2:34 1:9"},
        Case{"optionVar -fva tu_fl 1.5 -fva tu_fl 2; float $f[] = `optionVar -q tu_fl`; print ($f[0] + $f[1]);"
             "optionVar -rm tu_fl;",
             "3.5"},
        Case{"optionVar -iv tu_listed 1; print (stringArrayContains(\"tu_listed\", `optionVar -list`));"
             "optionVar -rm tu_listed;",
             "1"}));

// Each row must fail with exactly this message; only the last failure matters for the check below.
TEST_F(MelTest, UtilityCommandErrors) {
    struct Row {
        const char* script;
        const char* error;
    };
    for (Row row : {
             Row{"fmod(1, 0);", "line 1: fmod: Division by zero."},
             Row{"sign;", "line 1: Wrong number of arguments on call to sign."},
             Row{"string $a[]; appendStringArray($a, $a, -1);", "line 1: appendStringArray: The count cannot be negative."},
             Row{"string $a[]; appendStringArray(\"x\", $a, 1);",
                 "line 1: appendStringArray: The first two arguments must be string arrays."},
             Row{"optionVar -iv \"\" 1;", "line 1: optionVar: An option name cannot be empty."},
             Row{"optionVar -iv tu_bad;", "line 1: optionVar: Flag '-intValue' needs 2 argument(s)"},
             Row{"optionVar -iv tu_bad notANumber;",
                 "line 1: optionVar: Invalid argument 2 for flag '-intValue'. Expected int, got string \"notANumber\""},
             Row{"optionVar -bogus 1;", "line 1: optionVar: Invalid flag '-bogus'"},
             Row{"date -format;", "line 1: date: Flag '-format' needs 1 argument(s)"},
             Row{"timerX -st;", "line 1: timerX: Flag '-startTime' needs 1 argument(s)"},
         }) {
        // Only this row's error output should be present.
        errors.clear();
        auto r = run(row.script);
        EXPECT_FALSE(r.ok) << row.script;
        EXPECT_EQ(r.error, row.error) << row.script;
    }
    // The failed -iv with a non-number must not have created tu_bad, so -ex prints 0.
    EXPECT_EQ(run("print `optionVar -ex tu_bad`;").ok, true);
    EXPECT_EQ(out, "0");  // a failed set leaves nothing behind
}

TEST_F(MelTest, DateFormatsTheLocalTime) {
    struct Row {
        const char* flags;
        const char* pattern;
    };
    for (Row row : {
             // regex_match must match the whole output; no flags gives date and time separated by
             // a space.
             Row{"", R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d)"},
             Row{"-date", R"(\d{4}/\d\d/\d\d)"},
             Row{"-time", R"(\d\d:\d\d:\d\d)"},
             Row{"-shortDate", R"(\d\d/\d\d)"},
             Row{"-shortTime", R"(\d\d:\d\d)"},
             Row{"-format \"YY-MMM-DD_hh.mm.ss xyz\"", R"(\d\d-(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)-\d\d_\d\d\.\d\d\.\d\d xyz)"},
         }) {
        out.clear();
        ASSERT_TRUE(run(std::string("print `date ") + row.flags + "`;")) << row.flags;
        EXPECT_TRUE(std::regex_match(out, std::regex(row.pattern))) << row.flags << " gave " << out;
    }
    // Date and year agree with each other.
    out.clear();
    // The four-digit year is compared with "20" prefixed to the two-digit year.
    ASSERT_TRUE(run("print (`date -format \"YYYY\"` == (\"20\" + `date -format \"YY\"`));"));
    EXPECT_EQ(out, "1");
}

TEST_F(MelTest, TimerXMeasuresElapsedSeconds) {
    // A bare timerX returns a start time and -startTime returns the seconds since it, which must
    // be non-negative and under a minute.
    ASSERT_TRUE(run("float $t0 = `timerX`; float $e = `timerX -startTime $t0`;"
                    "float $t1 = `timerX`; print (($e >= 0) + \" \" + ($t1 >= $t0) + \" \" + ($e < 60));"));
    EXPECT_EQ(out, "1 1 1");
}
