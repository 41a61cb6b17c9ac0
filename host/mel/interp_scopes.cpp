// Scopes and variables: declaration, lookup, reading and writing elements.
#include "mel/interp_shared.h"

#include <sys/resource.h>

#include <algorithm>

namespace host::mel {

using namespace interp;

namespace {

// Half the soft stack limit, capped at 8 MiB and raised to at least 256 KiB. An unlimited limit,
// or a failing getrlimit, counts as 8 MiB. Examples: 8 MiB gives 4 MiB, 1 MiB gives 512 KiB, and
// 256 KiB gives 128 KiB, which is raised to 256 KiB.
std::size_t stackBudgetBytes() {
    rlimit rl{};
    std::size_t lim = 8u << 20;
    if (getrlimit(RLIMIT_STACK, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) lim = rl.rlim_cur;
    if (lim > (8u << 20)) lim = 8u << 20;
    std::size_t b = lim / 2;
    return b < (256u << 10) ? (256u << 10) : b;
}

}  // namespace

// ---------------------------------------------------------------- Impl basics

Interpreter::Impl::Impl(Interpreter& s) : self(s), rng(12345u) {
    // checkStack compares the stack used since the outermost guarded call against this budget.
    stackBudget = stackBudgetBytes();
    // Scope 0 holds session variables. frameBase 1 keeps it out of the innermost-first search, so
    // it is reached only through lookup's topFrame check.
    pushScope();  // the session's top level
    frameBase = 1;
}

// With no current file, the empty name gives the "line N: " form.
std::string Interpreter::Impl::location() const {
    static const std::string none;
    return formatLocation(curFile ? *curFile : none, curLine);
}

// Throws every time; callers rely on it never returning.
void Interpreter::Impl::fail(const std::string& msg) const { throw MelError{location() + msg}; }

// stackBase minus the address of this local is the number of bytes used since the outermost
// guarded frame, for a stack growing toward lower addresses. No check is made while stackBase is
// null, that is outside guarded.
void Interpreter::Impl::checkStack() {
    char probe;
    if (stackBase && static_cast<std::size_t>(stackBase - &probe) > stackBudget)
        fail("Maximum nesting depth exceeded.");
}

// Scope objects are reused. nScopes counts the live ones, the vector only grows, and popScope
// clears a scope instead of freeing it.
void Interpreter::Impl::pushScope() {
    if (nScopes == scopes.size()) scopes.push_back(std::make_unique<Scope>());
    ++nScopes;
}

void Interpreter::Impl::popScope() { scopes[--nScopes]->clear(); }

// Searches the current frame's scopes innermost first, and within a scope the most recent name
// first, so a name relinked by declareGlobal wins. Scopes below frameBase belong to callers and
// are not searched. Scope 0 is searched only in a Text frame. The globals table itself is not
// searched: a global is visible only where declareGlobal linked its name.
Var* Interpreter::Impl::lookup(std::string_view name) {
    auto in = [&](std::size_t i) -> Var* {
        auto& names = scopes[i]->names;
        for (auto it = names.rbegin(); it != names.rend(); ++it)
            if (it->first == name) return it->second;
        return nullptr;
    };
    // The loop visits indexes nScopes-1 down to frameBase inclusive.
    for (std::size_t i = nScopes; i-- > frameBase;)
        if (Var* v = in(i)) return v;
    return topFrame ? in(0) : nullptr;
}

// Where a declaration goes: the innermost scope, except that the outermost
// scope of executed text is the session's top level.
Scope& Interpreter::Impl::declScope() {
    // Example: executing text from the top level gives frameBase 1 and nScopes 2, so declarations
    // go to scope 0 and persist in the session. Blocks nested inside the text use their own
    // scopes.
    return *scopes[topFrame && nScopes - 1 == frameBase ? 0 : nScopes - 1];
}

// Redeclaring a name in the same scope with the same type returns the existing variable without
// resetting it (exec's Decl case handles resetting). A different type fails.
Var& Interpreter::Impl::declare(const std::string& name, Type t, int line) {
    Scope& s = declScope();
    for (auto& p : s.names) {
        if (p.first == name) {
            if (p.second->type != t)
                fail("Invalid redeclaration of variable \"$" + name + "\" as a different type.");
            return *p.second;
        }
    }
    // names keeps a pointer to this element, so owned must not move its elements when it grows.
    s.owned.push_back(Var{t, Value::defaultOf(t)});
    s.names.emplace_back(name, &s.owned.back());
    return s.owned.back();
}

// Creates the global, or checks the type of an existing one, then links the name in the declaring
// scope to it. An existing local of the same name and type in that scope is repointed at the
// global. Scopes hold pointers into globals, so its elements must keep their addresses across
// inserts.
Var& Interpreter::Impl::declareGlobal(const std::string& name, Type t) {
    auto it = globals.find(name);
    if (it == globals.end()) {
        it = globals.emplace(name, Var{t, Value::defaultOf(t)}).first;
    } else if (it->second.type != t) {
        fail("Invalid redeclaration of variable \"$" + name + "\" as a different type.");
    }
    Scope& s = declScope();
    bool linked = false;
    for (auto& p : s.names) {
        if (p.first == name) {
            // Entries already linked to this global are left as they are, so redeclaring a global
            // is harmless.
            if (p.second != &it->second) {
                if (p.second->type != t)
                    fail("Invalid redeclaration of variable \"$" + name + "\" as a different type.");
                p.second = &it->second;
            }
            linked = true;
        }
    }
    if (!linked) s.names.emplace_back(name, &it->second);
    return it->second;
}

// A value of the same type is moved in as it is. Any other type goes through convertTo, and a
// failed conversion fails the statement.
void Interpreter::Impl::assign(Var& var, Value v) {
    if (v.type() == var.type) {
        var.value = std::move(v);
        return;
    }
    Value c;
    if (!v.convertTo(var.type, c))
        fail(std::string("Cannot convert data of type ") + typeName(v.type()) + " to type " +
             typeName(var.type) + ".");
    var.value = std::move(c);
}

// The index is read as a float and must lie in [0, most], where most is gLimits.maxArrayIndex when
// positive, never above kMaxArrayIndex.
int interp::checkedIndex(Interpreter::Impl& impl, const Value& iv) {
    double d = iv.asFloat();
    const long long most = gLimits.maxArrayIndex > 0 ? std::min(gLimits.maxArrayIndex, kMaxArrayIndex) : kMaxArrayIndex;
    // The negated test also rejects NaN, whose comparisons are all false. For example, -0.5 fails
    // here.
    if (!(d >= 0 && d <= static_cast<double>(most)))
        impl.fail("Array index out of bounds: " + iv.asString() + ".");
    // Fractions truncate: an index of 2.7 reads element 2.
    return static_cast<int>(d);
}
namespace {
// 0 selects x, 1 selects y, and any other value selects z.
double& component(Vec3& v, int c) { return c == 0 ? v.x : c == 1 ? v.y : v.z; }
}  // namespace

// The variable is resolved first, then the index, then the component. For "$v[i].x" the element
// must itself be a vector.
Value Interpreter::Impl::readVar(const VarN* v) {
    Var* var = lookup(v->name);
    if (!var) fail("\"$" + v->name + "\" is an undeclared variable.");
    if (v->index) {
        if (!isArrayType(var->type)) fail("\"$" + v->name + "\" is not an array.");
        int i = checkedIndex(*this, eval(v->index.get()));
        Value el = var->value.element(static_cast<std::size_t>(i));
        if (v->comp >= 0) {
            if (el.type() != Type::Vector) fail("\"$" + v->name + "\" is not a vector array.");
            return Value(component(el.vectorRef(), v->comp));
        }
        return el;
    }
    if (v->comp >= 0) {
        if (var->type != Type::Vector) fail("\"$" + v->name + "\" is not a vector.");
        return Value(component(var->value.vectorRef(), v->comp));
    }
    return var->value;
}

void Interpreter::Impl::writeVar(const VarN* v, Value value, bool implicit) {
    Var* var = lookup(v->name);
    if (!var) {
        // Implicit declaration covers only a whole-variable write of a non-empty value. Writes to
        // an element or a component need the variable to exist already.
        if (!implicit || v->index || v->comp >= 0 || value.isNone())
            fail("\"$" + v->name + "\" is an undeclared variable.");
        // The new variable takes the value's own type and goes to declScope, like an explicit
        // declaration.
        var = &declare(v->name, value.type(), v->line);
    }
    if (v->index) {
        if (!isArrayType(var->type)) fail("\"$" + v->name + "\" is not an array.");
        int i = checkedIndex(*this, eval(v->index.get()));
        if (v->comp >= 0) {
            if (var->type != Type::VectorArray) fail("\"$" + v->name + "\" is not a vector array.");
            // A vector array element's component is written by copying the element out, changing
            // the component and storing the element back.
            Vec3 el = var->value.element(i).asVector();
            component(el, v->comp) = value.asFloat();
            var->value.setElement(i, Value(el));
            return;
        }
        // A whole array cannot be stored into a single element.
        if (value.isArray())
            fail(std::string("Cannot convert data of type ") + typeName(value.type()) + " to type " +
                 typeName(elementType(var->type)) + ".");
        var->value.setElement(static_cast<std::size_t>(i), value);
        return;
    }
    if (v->comp >= 0) {
        if (var->type != Type::Vector) fail("\"$" + v->name + "\" is not a vector.");
        // The component is written in place; the value is converted with asFloat.
        component(var->value.vectorRef(), v->comp) = value.asFloat();
        return;
    }
    assign(*var, std::move(value));
}

}  // namespace host::mel
