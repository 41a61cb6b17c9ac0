/*
 * Checks that ArgParser turns a command's word list into ParsedArgs. Each flag is declared with a
 * short name, a long name and argument types, and is looked up afterwards by either name, with or
 * without the dash. Words that are neither flags nor flag arguments become the objects. Failures
 * surface as CommandError, whose what() text is compared word for word. A table checks
 * Value::convertTo between types, and the last tests check that separate, copied, moved, failed
 * and concurrent parses never see one another's results.
 */
#include "mel/command.h"

#include <gtest/gtest.h>

#include <thread>

using namespace host::mel;

namespace {

// Builds a setAttr-like parser. -c and -av are declared without argument types, -x/-index takes an
// int then a float and may be repeated (the trailing true, as MultiUseFlagsKeepEveryUse shows), -q
// is the query flag and at least one object is required.
ArgParser setAttrLike() {
    ArgParser p("setAttr");
    p.flag("type", "type", {ArgType::String})
        .flag("k", "keyable", {ArgType::Bool})
        .flag("l", "lock", {ArgType::Bool})
        .flag("s", "size", {ArgType::Int})
        .flag("c", "clamp")
        .flag("ca", "caching", {ArgType::Bool})
        .flag("av", "alteredValue")
        .flag("x", "index", {ArgType::Int, ArgType::Float}, true)
        .queryFlag("q", "query")
        .objects(1);
    return p;
}

std::vector<Value> words(std::initializer_list<Value> w) { return std::vector<Value>(w); }

// Returns the CommandError message of a parse, or an empty string when the parse succeeds; any
// other exception type propagates to the test.
std::string errorOf(const ArgParser& p, const std::vector<Value>& w) {
    try {
        p.parse(w);
    } catch (const CommandError& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(ArgParser, FlagsArgumentsAndObjects) {
    ArgParser p = setAttrLike();
    // Flags may follow objects: .tx, 1, 2.5 and "3" are collected as the four objects with their
    // own types (the string "3" stays a string), while -lock still reads its 0 as false.
    ParsedArgs a = p.parse(words({"-k", "on", ".tx", "-type", "float3", 1, 2.5, "3", "-lock", 0}));
    EXPECT_TRUE(a.isSet("keyable"));
    EXPECT_TRUE(a.isSet("-k"));
    EXPECT_TRUE(a.flagBool("k"));
    EXPECT_FALSE(a.flagBool("l"));
    EXPECT_EQ(a.flagString("type"), "float3");
    EXPECT_FALSE(a.isSet("s"));
    // flagIntOr gives the fallback 7 because -s was never used.
    EXPECT_EQ(a.flagIntOr("s", 7), 7);
    EXPECT_FALSE(a.isQuery());
    ASSERT_EQ(a.objects().size(), 4u);
    EXPECT_EQ(a.objects()[0], Value(".tx"));
    EXPECT_EQ(a.objects()[2], Value(2.5));
    EXPECT_EQ(a.objects()[3], Value("3"));
}

TEST(ArgParser, MultiUseFlagsKeepEveryUse) {
    ArgParser p = setAttrLike();
    // The second use passes the strings "2" and "3.5", which are read as int and float.
    ParsedArgs a = p.parse(words({"-x", 1, 0.5, "-index", "2", "3.5", "n.a"}));
    ASSERT_EQ(a.useCount("x"), 2u);
    // The second number is the argument position and the third the use: (0, 1) is the first
    // argument of the second use, the string "2" read as an int.
    EXPECT_EQ(a.flagInt("x", 0, 1), 2);
    EXPECT_DOUBLE_EQ(a.flagFloat("index", 1, 1), 3.5);
    EXPECT_DOUBLE_EQ(a.flagFloat("x", 1, 0), 0.5);
}

TEST(ArgParser, QueryModeFlagsTakeNoArguments) {
    ArgParser p = setAttrLike();
    // With -q set, -type and -k consume no words, so n.a stays an object although -type otherwise
    // needs a string.
    ParsedArgs a = p.parse(words({"-q", "-type", "-k", "n.a"}));
    EXPECT_TRUE(a.isQuery());
    EXPECT_TRUE(a.isSet("type"));
    EXPECT_TRUE(a.isSet("keyable"));
    ASSERT_EQ(a.objects().size(), 1u);
}

namespace {
struct ErrCase {
    std::vector<Value> words;
    const char* error;
};
}  // namespace

TEST(ArgParser, HostStyleErrors) {
    ArgParser p = setAttrLike();
    // A known flag is reported by its long form whatever form was typed (-s becomes '-size', -x
    // becomes '-index'), argument positions count from 1, and an unknown flag is quoted as typed.
    const ErrCase cases[] = {
        {{"-foo", "n.a"}, "setAttr: Invalid flag '-foo'"},
        {{"n.a", "-type"}, "setAttr: Flag '-type' needs 1 argument(s)"},
        {{"-x", 1}, "setAttr: Flag '-index' needs 2 argument(s)"},
        {{"-s", "big", "n.a"}, "setAttr: Invalid argument 1 for flag '-size'. Expected int, got string \"big\""},
        {{"-k", "maybe", "n.a"}, "setAttr: Invalid argument 1 for flag '-keyable'. Expected boolean, got string \"maybe\""},
        {{"-x", 1, "z", "n.a"}, "setAttr: Invalid argument 2 for flag '-index'. Expected float, got string \"z\""},
        {{"-type", std::vector<std::string>{"a"}, "n.a"}, "setAttr: Invalid argument 1 for flag '-type'. Expected string, got string[]"},
        {{"-c", "-c", "n.a"}, "setAttr: Flag '-clamp' can only be used once"},
        {{"-c"}, "setAttr: Not enough objects or values."},
    };
    for (const auto& c : cases) EXPECT_EQ(errorOf(p, c.words), c.error);
    // objects(0, 0) allows no objects, so the single word x is one too many.
    EXPECT_EQ(errorOf(ArgParser("about").objects(0, 0), words({"x"})), "about: Too many objects or values.");
}

TEST(ArgParser, NegativeNumbersAreNotFlags) {
    ArgParser p("move");
    p.flag("r", "relative").objects(3, 3);
    // The int -1 and the string "-2.5" begin with a dash but read as numbers, so they stay objects
    // with their own types instead of being rejected as unknown flags.
    ParsedArgs a = p.parse(words({"-r", 0, -1, "-2.5"}));
    EXPECT_TRUE(a.isSet("r"));
    ASSERT_EQ(a.objects().size(), 3u);
    EXPECT_EQ(a.objects()[1], Value(-1));
    EXPECT_EQ(a.objects()[2], Value("-2.5"));
}

TEST(ValueConversions, Table) {
    struct C {
        Value in;
        Type to;
        Value out;
    };
    // Float to int truncates toward zero, a string yields its leading number after blanks or 0
    // when there is none, float to string keeps six significant digits (1234567.0 gives
    // "1.23457e+06"), a vector becomes its length (0,3,4 gives 5) and a scalar fills all three
    // components.
    const C cases[] = {
        {Value(3.99), Type::Int, Value(3)},
        {Value(-3.99), Type::Int, Value(-3)},
        {Value("  42xyz"), Type::Int, Value(42)},
        {Value("-1.5e1"), Type::Float, Value(-15.0)},
        {Value("nothing"), Type::Float, Value(0.0)},
        {Value(1.0 / 3), Type::String, Value("0.333333")},
        {Value(100000.0), Type::String, Value("100000")},
        {Value(1234567.0), Type::String, Value("1.23457e+06")},
        {Value(1e-5), Type::String, Value("1e-05")},
        {Value(7), Type::String, Value("7")},
        {Value(Vec3{0, 3, 4}), Type::Float, Value(5.0)},
        {Value("1 2 3"), Type::Vector, Value(Vec3{1, 2, 3})},
        {Value(2), Type::Vector, Value(Vec3{2, 2, 2})},
        {Value(std::vector<int>{1, 2}), Type::StringArray, Value(std::vector<std::string>{"1", "2"})},
        {Value(std::vector<std::string>{"1.5", "x"}), Type::FloatArray, Value(std::vector<double>{1.5, 0})},
        {Value(), Type::Int, Value(0)},
    };
    for (const auto& c : cases) {
        Value out;
        ASSERT_TRUE(c.in.convertTo(c.to, out)) << typeName(c.in.type()) << " -> " << typeName(c.to);
        EXPECT_EQ(out, c.out) << c.in.asString() << " -> " << typeName(c.to) << " gave " << out.asString();
    }
    Value out;
    // convertTo refuses array to scalar and scalar to array, yet convertedTo still wraps 1 into a
    // one-element int array.
    EXPECT_FALSE(Value(std::vector<int>{1}).convertTo(Type::Int, out));
    EXPECT_FALSE(Value(1).convertTo(Type::IntArray, out));
    EXPECT_EQ(Value(1).convertedTo(Type::IntArray), Value(std::vector<int>{1}));
}

// Parses reuse the buffers of earlier ones: nothing of one parse may show in
// another, whether the earlier one is gone, still alive, or copied.
TEST(ArgParser, ParsesDoNotShareState) {
    ArgParser p = setAttrLike();
    {
        // Sets -type and two uses of -x, then goes out of scope before the next parse.
        ParsedArgs first = p.parse(words({"-type", "double3", "-x", 1, 2.5, "-x", 3, 4.5, "n.t", 1, 2, 3}));
        EXPECT_EQ(first.useCount("x"), 2u);
    }
    ParsedArgs bare = p.parse(words({"n.v"}));
    EXPECT_FALSE(bare.isSet("type"));
    EXPECT_FALSE(bare.isSet("x"));
    EXPECT_EQ(bare.flagStringOr("type", "none"), "none");
    EXPECT_EQ(bare.objects(), words({"n.v"}));

    ParsedArgs keyed = p.parse(words({"-k", "off", "-s", "2", "m.r", 7}));
    // The copy is taken before another parse runs; keyed is then moved from, and copy and other
    // must each keep their own flags and objects.
    ParsedArgs copy = keyed;
    ParsedArgs other = p.parse(words({"-type", "string", "m.s", "text"}));
    {
        ParsedArgs moved = std::move(keyed);
        EXPECT_EQ(moved.flagInt("s"), 2);
    }
    EXPECT_FALSE(copy.flagBool("k"));
    EXPECT_EQ(copy.flagInt("size"), 2);
    EXPECT_EQ(copy.objects(), words({"m.r", 7}));
    EXPECT_EQ(other.flagString("type"), "string");
    EXPECT_FALSE(other.isSet("k"));
    EXPECT_EQ(other.objects(), words({"m.s", "text"}));
    // -type took a single argument, so index 1 is out of range and throws.
    EXPECT_THROW(other.flagArg("type", 1), CommandError);

    // A failed parse leaves nothing behind for the next one.
    EXPECT_EQ(errorOf(p, words({"-s", "big", "n.t"})),
              "setAttr: Invalid argument 1 for flag '-size'. Expected int, got string \"big\"");
    // -s given after the object still applies, and only n.t is left as an object.
    ParsedArgs after = p.parse(words({"n.t", "-s", 3}));
    EXPECT_EQ(after.flagInt("s"), 3);
    EXPECT_EQ(after.objects(), words({"n.t"}));
}

// Commands may parse on other threads too (the buffers kept for reuse
// belong to one thread).
TEST(ArgParser, ParsesOnSeveralThreads) {
    const ArgParser p = setAttrLike();
    auto work = [&p](int seed, int& bad) {
        for (int i = 0; i < 2000; ++i) {
            const int v = seed * 100000 + i;
            // v depends on the seed (seed 1 gives 100000 up, seed 2 gives 200000 up), so a value
            // leaking from another thread's parse never matches and is counted.
            ParsedArgs a = p.parse(words({"-s", v, "obj" + std::to_string(v), "-type", "t" + std::to_string(i % 7)}));
            if (a.flagInt("s") != v || a.objects() != words({"obj" + std::to_string(v)}) ||
                a.flagString("type") != "t" + std::to_string(i % 7))
                ++bad;
        }
    };
    // One counter per thread, each written only by its own thread and summed only after both
    // joins.
    int bad[3] = {0, 0, 0};
    std::thread t1(work, 1, std::ref(bad[1]));
    std::thread t2(work, 2, std::ref(bad[2]));
    // The main thread works with seed 0 while t1 and t2 run.
    work(0, bad[0]);
    t1.join();
    t2.join();
    EXPECT_EQ(bad[0] + bad[1] + bad[2], 0);
}
