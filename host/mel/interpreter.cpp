/*
 * Public Interpreter API over Impl. Each entry that runs code (execute, sourceFile, callProc,
 * call) goes through Impl::guarded, which turns thrown errors into an ExecResult, reports them on
 * request and, at the outermost level, runs the deferred queue. Commands, procedures and globals
 * live in Impl's tables, and changes to commands or procedures bump tableGen. Output, warnings and
 * errors pass through three replaceable sinks that default to stdout and stderr. Plain scanning
 * and run limits are process-wide variables shared by every Interpreter, and interpreter() returns
 * one shared instance.
 */
#include "mel/interpreter.h"

#include "mel/interp_shared.h"

#include <algorithm>
#include <iostream>

namespace host::mel {

namespace interp {
// These are namespace-level variables, so every Interpreter in the process shares them.
RunLimits gLimits;                   // see setRunLimits
unsigned long long gStatements = 0;  // run since the limits were set
bool gPlainScan = true;
unsigned long long gPlainScanned = 0;
}  // namespace interp

using namespace interp;

namespace {

// Example: "$x" becomes "x", and a lone "$" becomes an empty name.
std::string stripDollar(const std::string& n) { return !n.empty() && n[0] == '$' ? n.substr(1) : n; }

}  // namespace

// ---------------------------------------------------------------- public API

Interpreter::Interpreter() : impl_(std::make_unique<Impl>(*this)) {
    // The sinks are in place before the builtins are registered.
    resetSinks();
    registerBuiltins(*this, *impl_);
}

Interpreter::~Interpreter() = default;

bool Interpreter::registerCommand(const std::string& name, CommandFn fn) {
    // An empty name or function is rejected, and an existing name is not replaced (emplace then
    // returns false). tableGen is bumped either way.
    if (name.empty() || !fn) return false;
    ++impl_->tableGen;
    return impl_->commands.emplace(name, std::move(fn)).second;
}

bool Interpreter::unregisterCommand(const std::string& name) {
    ++impl_->tableGen;
    return impl_->commands.erase(name) > 0;
}

bool Interpreter::hasCommand(const std::string& name) const { return impl_->commands.count(name) > 0; }

std::vector<std::string> Interpreter::commandNames() const {
    std::vector<std::string> out;
    for (const auto& c : impl_->commands) out.push_back(c.first);
    std::sort(out.begin(), out.end());
    return out;
}

// runText keeps the address of sourceName during the run, and text must stay valid until the call
// returns.
ExecResult Interpreter::execute(std::string_view text, const std::string& sourceName, bool reportErrors) {
    return impl_->guarded([&] { return impl_->runText(text, sourceName); }, reportErrors);
}

ExecResult Interpreter::sourceFile(const std::string& path, bool reportErrors) {
    return impl_->guarded([&] { return impl_->sourceScript(path); }, reportErrors);
}

bool Interpreter::procExists(const std::string& name) const { return impl_->procs.count(name) > 0; }

ExecResult Interpreter::callProc(const std::string& name, const std::vector<Value>& args, bool reportErrors) {
    return impl_->guarded(
        [&] {
            auto it = impl_->procs.find(name);
            if (it == impl_->procs.end()) impl_->fail("Cannot find procedure \"" + name + "\".");
            // The shared_ptr keeps the procedure alive if the call redefines it or clears the
            // session.
            std::shared_ptr<Proc> keep = it->second;
            // Impl::callProc takes a mutable vector, so the caller's arguments are copied.
            std::vector<Value> a = args;
            return impl_->callProc(*keep, a);
        },
        reportErrors);
}

ExecResult Interpreter::call(const std::string& name, const std::vector<Value>& args, bool reportErrors) {
    return impl_->guarded(
        [&] {
            std::vector<Value> a = args;
            return impl_->invoke(name, a);
        },
        reportErrors);
}

// The text runs when the outermost guarded call ends, or at an explicit flushDeferred.
void Interpreter::evalDeferred(const std::string& text) { impl_->deferred.push_back(text); }

void Interpreter::flushDeferred() {
    // Refused while an API call is running; that call's guarded wrapper flushes when it finishes.
    if (impl_->apiDepth == 0) impl_->flushDeferred();
}

bool Interpreter::globalExists(const std::string& name) const {
    return impl_->globals.count(stripDollar(name)) > 0;
}

bool Interpreter::getGlobal(const std::string& name, Value& out) const {
    auto it = impl_->globals.find(stripDollar(name));
    if (it == impl_->globals.end()) return false;
    out = it->second.value;
    return true;
}

void Interpreter::setGlobal(const std::string& name, const Value& v) {
    std::string n = stripDollar(name);
    auto it = impl_->globals.find(n);
    if (it == impl_->globals.end()) {
        // A new global takes the value's type; an empty value makes it an empty string.
        impl_->globals.emplace(n, Var{v.isNone() ? Type::String : v.type(), v.isNone() ? Value(std::string()) : v});
        return;
    }
    // An existing global keeps its type, and the value is converted to it.
    it->second.value = v.convertedTo(it->second.type);
}

// A null sink restores the default, which flushes after each write.
void Interpreter::setOutputSink(Sink s) { impl_->out = s ? std::move(s) : [](const std::string& t) { std::cout << t << std::flush; }; }
void Interpreter::setWarningSink(Sink s) { impl_->warn = s ? std::move(s) : [](const std::string& t) { std::cerr << t << std::flush; }; }
void Interpreter::setErrorSink(Sink s) { impl_->err = s ? std::move(s) : [](const std::string& t) { std::cerr << t << std::flush; }; }

Interpreter::Sink Interpreter::warningSink() const { return impl_->warn; }

void Interpreter::resetSinks() {
    setOutputSink(nullptr);
    setWarningSink(nullptr);
    setErrorSink(nullptr);
}

void Interpreter::print(const std::string& text) { impl_->out(text); }
// Example: warning("x") sends "// Warning: x //" followed by a newline.
void Interpreter::warning(const std::string& msg) { impl_->warn("// Warning: " + msg + " //\n"); }
void Interpreter::error(const std::string& msg) { impl_->err("// Error: " + msg + " //\n"); }

// Clears session variables, globals, procedures and the deferred queue, and reseeds the generator
// with the constructor's seed. Registered commands stay.
void Interpreter::resetSession() {
    impl_->scopes[0]->clear();
    impl_->globals.clear();
    impl_->procs.clear();
    ++impl_->tableGen;
    impl_->deferred.clear();
    impl_->rng.seed(12345u);
}

void Interpreter::seedRandom(unsigned seed) { impl_->rng.seed(seed); }

// The previous setting is returned so that a caller can restore it.
bool setPlainScan(bool on) {
    bool before = gPlainScan;
    gPlainScan = on;
    return before;
}

unsigned long long plainScanCount() { return gPlainScanned; }

// The statement counter restarts, so the new limit counts from zero.
RunLimits setRunLimits(const RunLimits& limits) {
    RunLimits before = gLimits;
    gLimits = limits;
    gStatements = 0;
    return before;
}

// Built on first use and shared by every caller.
Interpreter& interpreter() {
    static Interpreter instance;
    return instance;
}

}  // namespace host::mel
