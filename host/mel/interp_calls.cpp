// Calls: the special forms, procedures and commands, arguments passed back.
#include "mel/interp_shared.h"

namespace host::mel {

using namespace interp;

namespace {

// callProc refuses a call once procDepth has reached this, so at most this many procedure bodies
// can be running nested at once.
constexpr int kMaxProcDepth = 2000;

}  // namespace

// ---------------------------------------------------------------- calls

Value Interpreter::Impl::evalCall(const CallN* c) {
    // Set before any special form runs so that its argument-count and type failures report the
    // line of the call itself.
    curLine = c->line;
    // A defined procedure with the same name takes precedence and goes through invoke below.
    // Within this branch, any name other than catch, catchQuiet or clear is handled as tokenize.
    if (specialForm(c->name) && !procs.count(c->name)) {
        if (c->name == "catch" || c->name == "catchQuiet") {
            if (c->args.size() != 1) fail(c->name + ": Wrong number of arguments.");
            // The position at the catch is saved so that an error thrown from deep inside nested
            // blocks or procedures can be unwound. The scopes are popped, and the frame, file and
            // depth are restored, so the statement after the catch runs in the catching frame.
            std::size_t scopesBefore = nScopes, frameBefore = frameBase;
            const std::string* fileBefore = curFile;
            int depthBefore = procDepth;
            try {
                eval(c->args[0].get());
            } catch (const MelError& e) {
                while (nScopes > scopesBefore) popScope();
                frameBase = frameBefore;
                curFile = fileBefore;
                procDepth = depthBefore;
                curLine = c->line;
                // catch reports the message and catchQuiet drops it. Both return 1 after an error
                // and 0 (below) when the argument ran cleanly.
                if (c->name == "catch") self.error(e.msg);
                return Value(1);
            }
            return Value(0);
        }
        if (c->name == "clear") {
            // Only a bare whole-array variable is accepted. An element such as $a[2], or a
            // variable that is not an array, fails.
            if (c->args.size() != 1 || c->args[0]->kind != NK::Var) fail("clear: needs an array variable.");
            auto v = static_cast<const VarN*>(c->args[0].get());
            Var* var = lookup(v->name);
            if (!var) fail("\"$" + v->name + "\" is an undeclared variable.");
            if (!isArrayType(var->type) || v->index) fail("clear: \"$" + v->name + "\" is not an array.");
            var->value.clearArray();
            return Value();
        }
        // tokenize(string, [separators,] string[] out)
        if (c->args.size() < 2 || c->args.size() > 3 || c->args.back()->kind != NK::Var)
            fail("tokenize: needs a string, optional separators and a string array variable.");
        // A run of separators counts as one, and leading or trailing separators give no empty
        // parts. Example: s = ",a,,b," with seps = "," yields ["a", "b"] and returns 2. An empty s
        // stores an empty array and returns 0.
        std::string s = eval(c->args[0].get()).asString();
        std::string seps = c->args.size() == 3 ? eval(c->args[1].get()).asString() : std::string(" \t\n\r");
        std::vector<std::string> parts;
        std::size_t i = 0;
        while (i < s.size()) {
            while (i < s.size() && seps.find(s[i]) != std::string::npos) ++i;
            std::size_t b = i;
            while (i < s.size() && seps.find(s[i]) == std::string::npos) ++i;
            if (i > b) parts.push_back(s.substr(b, i - b));
        }
        int count = static_cast<int>(parts.size());
        // Evaluating the arguments may have moved curLine, so it is reset before the write.
        // implicit is true, as for a plain '=' assignment.
        curLine = c->line;
        writeVar(static_cast<const VarN*>(c->args.back().get()), Value(std::move(parts)), true);
        return Value(count);
    }
    // Arguments are evaluated left to right into copies. invoke may rewrite these copies, and
    // passBack then copies array results back into the caller's variables.
    std::vector<Value> args;
    args.reserve(c->args.size());
    for (const auto& a : c->args) args.push_back(eval(a.get()));
    curLine = c->line;
    Value r = invoke(c->name, args);
    for (std::size_t i = 0; i < c->args.size(); ++i) passBack(c->args[i].get(), args[i]);
    return r;
}

// Arrays reach procedures by reference: what the procedure left in an array
// parameter goes back to the variable the caller named.
void Interpreter::Impl::passBack(const Node* arg, Value& after) {
    // procCalled is set by invoke or runCommand for the call just made. Non-array values, indexed
    // elements and .x/.y/.z components are never written back. A variable whose type no longer
    // matches is left alone.
    if (!procCalled || arg->kind != NK::Var || !isArrayType(after.type())) return;
    auto v = static_cast<const VarN*>(arg);
    if (v->index || v->comp >= 0) return;
    Var* var = lookup(v->name);
    if (var && var->type == after.type()) var->value = std::move(after);
}

Value Interpreter::Impl::invoke(const std::string& name, std::vector<Value>& args) {
    // Reset first so that a failure or an early return never leaves the previous call's flag
    // behind.
    procCalled = false;
    // Scene files run a few commands over and over: remember the last ones
    // found while no procedure or command has been defined or removed since.
    for (const CachedCmd& c : cmdCache)
        if (c.fn && c.gen == tableGen && sameText(c.name, name)) return runCommand(name, *c.fn, args);
    auto pit = procs.find(name);
    if (pit != procs.end()) {
        // The shared_ptr keeps the Proc alive if the running body redefines its own name.
        std::shared_ptr<Proc> keep = pit->second;  // the proc may be redefined while it runs
        Value r = callProc(*keep, args);
        procCalled = true;
        return r;
    }
    auto cit = commands.find(name);
    if (cit == commands.end()) {
        // As the host: an unknown procedure is looked for as <name>.mel on the
        // script path, sourced, and called if the script defined it.
        if (autoLoading.insert(name).second) {
            std::string script = self.findScript(name + ".mel");
            bool loaded = false;
            if (!script.empty()) {
                try {
                    sourceScript(script);
                    loaded = true;
                } catch (...) {
                    autoLoading.erase(name);
                    throw;
                }
            }
            autoLoading.erase(name);
            // Only a procedure defined by the script is called. A script that defines nothing by
            // that name still ends in "Cannot find procedure".
            if (loaded) {
                auto again = procs.find(name);
                if (again != procs.end()) {
                    std::shared_ptr<Proc> keep = again->second;
                    Value r = callProc(*keep, args);
                    procCalled = true;
                    return r;
                }
            }
        }
        fail("Cannot find procedure \"" + name + "\".");
    }
    // The four slots are replaced in turn. The stored pointer refers into the unordered_map, whose
    // element pointers survive rehashing. The gen check stops the pointer being used after a
    // removal.
    CachedCmd& slot = cmdCache[cmdCacheNext++ % kCmdCache];
    slot.name = name;
    slot.fn = &cit->second;
    slot.gen = tableGen;
    return runCommand(name, cit->second, args);
}

Value Interpreter::Impl::runCommand(const std::string& name, const CommandFn& fn, std::vector<Value>& args) {
    CommandContext ctx(self, name, args);
    ctx.enablePassBack(args);
    try {
        Value r = fn(ctx);
        // A command's arguments are passed back only if the command filled one through the
        // context.
        procCalled = ctx.passesBack();  // a command's words are its own unless it fills one
        return r;
    } catch (const CommandError& e) {
        // Every exception is turned into a located MelError through fail. A MelError already
        // raised passes through unchanged.
        fail(e.what());
    } catch (const MelError&) {
        throw;
    } catch (const std::bad_alloc&) {
        fail(name + ": Out of memory.");
    } catch (const std::exception& e) {
        fail(name + ": " + e.what());
    }
}

Value Interpreter::Impl::callProc(const Proc& p, std::vector<Value>& args) {
    // The arity must match exactly; there are no default parameters.
    if (args.size() != p.params.size()) fail("Wrong number of arguments on call to " + p.name + ".");
    if (procDepth >= kMaxProcDepth) fail("Maximum recursion depth exceeded in " + p.name + ".");
    checkStack();
    // Arguments are converted in place to the declared parameter types. A failure names the
    // 1-based argument position, e.g. "in argument 2 of p".
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i].type() == p.params[i].type) continue;
        Value c;
        if (!args[i].convertTo(p.params[i].type, c))
            fail(std::string("Cannot convert data of type ") + typeName(args[i].type()) + " to type " +
                 typeName(p.params[i].type) + " in argument " + std::to_string(i + 1) + " of " + p.name + ".");
        args[i] = std::move(c);
    }
    // The body is held separately because the Proc it belongs to may be replaced while it runs.
    std::shared_ptr<BlockS> body = p.body;
    ScopeGuard g(*this, Frame::Proc);
    struct DepthCount {
        int& d;
        explicit DepthCount(int& x) : d(x) { ++d; }
        ~DepthCount() { --d; }
    } dc(procDepth);
    for (std::size_t i = 0; i < args.size(); ++i) {
        Var& v = declare(p.params[i].name, p.params[i].type, 0);
        v.value = std::move(args[i]);
    }
    // Error locations inside the body name the procedure's file.
    curFile = &p.file;
    Flow f = execBody(body->body);
    // Array parameters hand their final contents back to the caller (see passBack);
    // anything else passed is a copy and leaves the caller's args untouched.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (!isArrayType(p.params[i].type)) {
            args[i] = Value();
            continue;
        }
        Var* v = lookup(p.params[i].name);
        args[i] = v && v->type == p.params[i].type ? v->value : Value();
    }
    // Without Flow::Return, an empty Value is converted to the return type. retVal is cleared so
    // that it cannot leak into a later call.
    if (p.returnType == Type::None) return Value();
    Value r = f == Flow::Return ? std::move(retVal) : Value();
    retVal = Value();
    Value out;
    if (!r.convertTo(p.returnType, out))
        fail(std::string("Cannot convert return value of type ") + typeName(r.type()) + " to type " +
             typeName(p.returnType) + " in " + p.name + ".");
    return out;
}

}  // namespace host::mel
