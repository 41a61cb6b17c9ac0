// Statements: declarations, blocks, loops, switch, return, procedure definitions.
#include "mel/interp_shared.h"

#include <string>

namespace host::mel {

using namespace interp;

// ---------------------------------------------------------------- statements

Flow Interpreter::Impl::execBody(const std::vector<NodePtr>& body) {
    // Stops at the first Break, Continue or Return and passes it up, so the enclosing loop or call
    // decides what it means.
    for (const auto& s : body) {
        Flow f = exec(s.get());
        if (f != Flow::Normal) return f;
    }
    return Flow::Normal;
}

Flow Interpreter::Impl::exec(const Node* n) {
    // Every statement checks stack depth, sets curLine for error messages and counts toward the
    // statement limit.
    checkStack();
    curLine = n->line;
    // A maxStatements of 0 means no limit. gStatements is reset only by setRunLimits, so the count
    // covers every run since then.
    if (gLimits.maxStatements && ++gStatements > gLimits.maxStatements)
        fail("Too many statements run (over " + std::to_string(gLimits.maxStatements) + "); is there an endless loop?");
    switch (n->kind) {
    case NK::ExprS:
        // An expression statement's value becomes lastValue, which runText returns as the text's
        // result.
        lastValue = eval(static_cast<const ExprS*>(n)->e.get());
        return Flow::Normal;
    case NK::Decl: {
        auto d = static_cast<const DeclS*>(n);
        for (const auto& item : d->items) {
            curLine = item.line;
            Type t = item.array ? arrayTypeOf(d->type) : d->type;
            Var& v = d->global ? declareGlobal(item.name, t) : declare(item.name, t, item.line);
            // A size can only grow the array, by setting its last element. For example, "int
            // $a[3]" sets element 2, giving size 3. A size of 0, or one no larger than the current
            // size, leaves the array alone.
            if (item.size) {
                int sz = checkedIndex(*this, eval(item.size.get()));
                // Restored because evaluating the size, or the initializer below, may run
                // statements that move curLine.
                curLine = item.line;
                if (v.value.size() < static_cast<std::size_t>(sz) && sz > 0) v.value.setElement(sz - 1, Value::defaultOf(d->type));
            }
            if (item.init) {
                Value init = eval(item.init.get());
                curLine = item.line;
                assign(v, std::move(init));
            } else if (!d->global && !item.size) {
                v.value = Value::defaultOf(t);
            }
        }
        lastValue = Value();
        return Flow::Normal;
    }
    case NK::Block: {
        // The block's scope is popped by the guard even when a statement throws.
        ScopeGuard g(*this, Frame::Block);
        return execBody(static_cast<const BlockS*>(n)->body);
    }
    case NK::If: {
        auto s = static_cast<const IfS*>(n);
        if (eval(s->c.get()).asBool()) return exec(s->a.get());
        if (s->b) return exec(s->b.get());
        return Flow::Normal;
    }
    case NK::While: {
        auto s = static_cast<const WhileS*>(n);
        // Continue counts like Normal here and goes on to the next condition check; only Break and
        // Return leave the loop.
        while (eval(s->c.get()).asBool()) {
            Flow f = exec(s->body.get());
            if (f == Flow::Break) break;
            if (f == Flow::Return) return f;
        }
        return Flow::Normal;
    }
    case NK::Do: {
        auto s = static_cast<const WhileS*>(n);
        do {
            Flow f = exec(s->body.get());
            if (f == Flow::Break) break;
            if (f == Flow::Return) return f;
        } while (eval(s->c.get()).asBool());
        return Flow::Normal;
    }
    case NK::For: {
        auto s = static_cast<const ForS*>(n);
        // Variables declared in init belong to this loop's scope. The flows of init and step
        // statements are ignored.
        ScopeGuard g(*this, Frame::Block);
        for (const auto& i : s->init) exec(i.get());
        for (;;) {
            if (s->c && !eval(s->c.get()).asBool()) break;
            Flow f = exec(s->body.get());
            if (f == Flow::Break) break;
            if (f == Flow::Return) return f;
            // The step also runs after a Continue, since only Break and Return skip it.
            for (const auto& st : s->step) exec(st.get());
        }
        return Flow::Normal;
    }
    case NK::ForIn: {
        auto s = static_cast<const ForInS*>(n);
        // The array is evaluated once into a local copy, so the body's changes to the source do
        // not change what is iterated.
        Value arr = eval(s->arr.get());
        curLine = n->line;
        if (!arr.isArray()) fail("The expression after \"in\" must be an array.");
        ScopeGuard g(*this, Frame::Block);
        Var* var = nullptr;
        // With a type, the loop variable is new in the loop scope. Without one, a visible variable
        // of that name is reused and keeps the last element after the loop; otherwise a new one
        // with the array's element type is declared.
        if (s->declType != Type::None) var = &declare(s->var->name, s->declType, n->line);
        else if (!(var = lookup(s->var->name))) var = &declare(s->var->name, elementType(arr.type()), n->line);
        for (std::size_t i = 0; i < arr.size(); ++i) {
            assign(*var, arr.element(i));
            Flow f = exec(s->body.get());
            if (f == Flow::Break) break;
            if (f == Flow::Return) return f;
        }
        return Flow::Normal;
    }
    case NK::Switch: {
        auto s = static_cast<const SwitchS*>(n);
        Value v = eval(s->e.get());
        // Case values are compared with OpEq, in order, only until the first match. A case after
        // the match is not evaluated.
        std::size_t start = s->cases.size();
        for (std::size_t i = 0; i < s->cases.size() && start == s->cases.size(); ++i) {
            if (!s->cases[i].value) continue;
            if (binop(OpEq, v, eval(s->cases[i].value.get())).asBool()) start = i;
        }
        // With no match, the last case without a value (the default) is the start. With no default
        // either, start stays at the end and nothing runs.
        if (start == s->cases.size())
            for (std::size_t i = 0; i < s->cases.size(); ++i)
                if (!s->cases[i].value) start = i;
        ScopeGuard g(*this, Frame::Block);
        // Cases fall through from the start until a Break. A Continue or Return leaves the switch
        // and goes to the enclosing loop or call.
        for (std::size_t i = start; i < s->cases.size(); ++i) {
            Flow f = execBody(s->cases[i].body);
            if (f == Flow::Break) break;
            if (f != Flow::Normal) return f;
        }
        return Flow::Normal;
    }
    case NK::Break: return Flow::Break;
    case NK::Continue: return Flow::Continue;
    case NK::Return: {
        auto r = static_cast<const ReturnS*>(n);
        // The value waits in retVal for the caller that handles Flow::Return: runText, or the
        // procedure call.
        retVal = r->e ? eval(r->e.get()) : Value();
        return Flow::Return;
    }
    case NK::Empty: return Flow::Normal;
    case NK::ProcDef: {
        // A definition replaces any procedure of the same name each time it runs. tableGen is
        // bumped, as when commands are registered.
        auto p = static_cast<const ProcDefS*>(n)->proc;
        procs[p->name] = p;
        ++tableGen;
        return Flow::Normal;
    }
    default: break;
    }
    // Other node kinds are expressions whose value is dropped, without touching lastValue.
    eval(n);
    return Flow::Normal;
}

}  // namespace host::mel
