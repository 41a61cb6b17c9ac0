// Scene-file throughput: a ~50 MB script of setAttr commands run through the
// interpreter, against lexing the same text alone (the general word reader
// and the plain-statement scan).
#include "mel/impl.h"
#include "mel/interpreter.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace host::mel;

namespace {

// Builds the script once per process. It loops over eight statement shapes by i % 8: cases 0 to 3
// once each, and four in eight lines are the default vertex setAttr. It stops once the text
// reaches 50 << 20 bytes, and the last line can overrun by up to 255 bytes, which the larger
// reserve covers.
const std::string& sceneText() {
    static const std::string text = [] {
        std::string s;
        s.reserve(52u << 20);
        char buf[256];
        for (int i = 0; s.size() < (50u << 20); ++i) {
            switch (i % 8) {
            case 0:
                std::snprintf(buf, sizeof buf, "createNode mesh -n \"pCubeShape%d\" -p \"pCube%d\";\n", i, i);
                break;
            case 1:
                // One buffer holds two statements here, so each eight-line cycle runs nine
                // commands.
                std::snprintf(buf, sizeof buf, "\tsetAttr -k off \".v\";\n\tsetAttr \".iog[0].og[%d].gcl\" -type \"componentList\" 1 \"f[0:5]\";\n", i % 7);
                break;
            case 2:
                std::snprintf(buf, sizeof buf, "\tsetAttr -s 4 \".uvst[0].uvsp[%d:%d]\" -type \"float2\" 0.375 0 0.625 0 0.375 0.25 0.625 0.25;\n", i, i + 3);
                break;
            case 3:
                std::snprintf(buf, sizeof buf, "\tsetAttr \".cuvs\" -type \"string\" \"map1\";\n\tsetAttr \".dcc\" -type \"string\" \"Ambient+Diffuse\";\n");
                break;
            default:
                std::snprintf(buf, sizeof buf, "\tsetAttr -s 8 \".vt[%d:%d]\" -type \"float3\" -0.5 -0.5 0.5 0.5 -0.5 0.5 -0.5 0.5 0.5 0.5 0.5 %d.125;\n", i, i + 7, i % 100);
                break;
            }
            s += buf;
        }
        return s;
    }();
    return text;
}

// Running totals over every iteration; they are divided by the iteration count only when the
// counters are set.
struct Counts {
    long long commands = 0, values = 0;
};

// A setAttr that reads its words as the scene's would: flags, the plug, the
// data type and the values, which it counts.
Value benchSetAttr(CommandContext& c, Counts& n) {
    // Built once on first call and shared by every later call, so parsing cost is measured and
    // construction cost is not.
    static const ArgParser parser = [] {
        ArgParser p("setAttr");
        p.flag("type", "type", {ArgType::String}).flag("k", "keyable", {ArgType::Bool})
            .flag("l", "lock", {ArgType::Bool}).flag("s", "size", {ArgType::Int})
            .flag("cb", "channelBox", {ArgType::Bool}).objects(1);
        return p;
    }();
    ParsedArgs a = parser.parse(c);
    const auto& obj = a.objects();
    // The first object is taken as the plug, and an empty or non-string plug goes to c.fail.
    if (!obj[0].isString() || obj[0].stringRef().empty()) c.fail("setAttr: bad plug");
    std::string type = a.flagStringOr("type", "");
    // Words after the plug count as values when they are numbers, or, once -type was given,
    // whatever they are.
    for (std::size_t i = 1; i < obj.size(); ++i)
        if (obj[i].isNumber() || !type.empty()) ++n.values;
    ++n.commands;
    return Value();
}

void BM_RunSetAttrScript(benchmark::State& state) {
    const std::string& text = sceneText();
    Interpreter& in = interpreter();
    Counts n;
    // The host's own commands are removed first so the counting handlers below are the ones that
    // run.
    in.unregisterCommand("setAttr");
    in.unregisterCommand("createNode");
    in.registerCommand("setAttr", [&n](CommandContext& c) { return benchSetAttr(c, n); });
    // Counts the command and returns its first argument as the result, without creating any node.
    in.registerCommand("createNode", [&n](CommandContext& c) { ++n.commands; return Value(c.arg(0)); });
    for (auto _ : state) {
        ExecResult r = in.execute(text, "bench.ma");
        if (!r.ok) state.SkipWithError(r.error.c_str());
    }
    // The handlers capture n by reference, so they must be removed before n goes out of scope at
    // return.
    in.unregisterCommand("setAttr");
    in.unregisterCommand("createNode");
    state.counters["commands"] = static_cast<double>(n.commands) / state.iterations();
    state.counters["values"] = static_cast<double>(n.values) / state.iterations();
    state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
}
// MinTime(2.0) makes the library repeat the whole ~50 MB run until at least two seconds have been
// timed.
BENCHMARK(BM_RunSetAttrScript)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Baseline: the command-syntax lexer alone over the same text.
void BM_LexOnly(benchmark::State& state) {
    const std::string& text = sceneText();
    static const std::string file = "bench.ma";
    long long words = 0;
    for (auto _ : state) {
        Lexer lx(text, file);
        Value w;
        // Reads the first command name. Each pass of the outer loop then takes that command's
        // literal words up to its ';'.
        lx.next();
        while (lx.tok.kind != Tok::End) {
            while (lx.word(w, false) == Lexer::Word::Literal) ++words;
            lx.next();  // ';'
            lx.next();  // next command name
        }
        benchmark::DoNotOptimize(words);
    }
    state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
}
BENCHMARK(BM_LexOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The one-scan reading of plain statements alone (no command runs): what
// the interpreter adds on top of it is the rest of BM_RunSetAttrScript.
void BM_PlainScanOnly(benchmark::State& state) {
    const std::string& text = sceneText();
    static const std::string file = "bench.ma";
    long long words = 0;
    std::vector<Value> args;
    for (auto _ : state) {
        Lexer lx(text, file);
        lx.next();
        // Every statement in the text starts with a command name. The scan stops at the first
        // token that is not an identifier, which includes the end of the text.
        while (lx.tok.kind == Tok::Ident) {
            std::size_t n = 0;
            // The scan must not mix paths, because its figure is compared with
            // BM_RunSetAttrScript. So a statement the scan cannot take ends the benchmark with an
            // error.
            if (!lx.plainCommand(args, n)) {
                state.SkipWithError("statement not plain");
                break;
            }
            words += static_cast<long long>(n);
        }
        benchmark::DoNotOptimize(words);
    }
    state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
}
BENCHMARK(BM_PlainScanOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
