/*
 * Builds a syntax tree for a MEL-style scripting language from the lexer's token stream by
 * recursive descent. statement() looks at the current token and hands off to the declaration,
 * proc, control-flow, command-call or expression parsers, and these call back into statement() and
 * expression() for nested parts. Expressions go through assignment, ternary, precedence-climbing
 * binary, unary, postfix and primary in that order. Every method shares the lexer's current token
 * lx_.tok: each one consumes what it parses and leaves lx_.tok on the next unread token.
 * DepthGuard counts nesting in depth_ and reports an error past kMaxParseDepth levels.
 */
#include "mel/parser.h"

namespace host::mel {

namespace {

// Sets t and returns true only for the four supported declarable types; on false t is left
// untouched. "matrix" is not listed, so statement() reports it separately.
bool typeKeyword(std::string_view w, Type& t) {
    if (w == "int") t = Type::Int;
    else if (w == "float") t = Type::Float;
    else if (w == "string") t = Type::String;
    else if (w == "vector") t = Type::Vector;
    else return false;
    return true;
}

// Returns the binding level of a binary operator, where higher binds tighter, or -1 for anything
// that is not a binary operator. Since binary() is always entered with minPrec of at least 1, a -1
// ends the operator loop; for example, in "$a + $b * $c" '+' is 5 and '*' is 6, so "$b * $c" is
// grouped first.
int precedence(const Token& t) {
    if (t.kind != Tok::Op) return -1;
    switch (t.op) {
    case OpOr: return 1;
    case OpAnd: return 2;
    case OpEq:
    case OpNe: return 3;
    case '<':
    case '>':
    case OpLe:
    case OpGe: return 4;
    case '+':
    case '-': return 5;
    case '*':
    case '/':
    case '%':
    case '^': return 6;
    default: return -1;
    }
}

// Ceiling on how many DepthGuard scopes (statements, expressions, binary and unary levels, command
// words) may be open at once.
constexpr int kMaxParseDepth = 200;

}  // namespace

// Reserved words that may not be used as command, function or proc names.
bool isKeyword(std::string_view w) {
    // Asked for every command of a scene file: sized views, no strlen per word.
    static constexpr std::string_view kw[] = {"if", "else", "for", "while", "do", "switch", "case", "default",
                                              "break", "continue", "return", "global", "proc", "int", "float",
                                              "string", "vector", "matrix", "in"};
    // The shortest keywords ("if", "do", "in") have 2 characters and the longest ("continue") has
    // 8, so words outside that range skip the comparison loop.
    if (w.size() < 2 || w.size() > 8) return false;
    for (std::string_view k : kw)
        if (w == k) return true;
    return false;
}

// Scoped nesting counter: the constructor raises depth_ before checking the limit and also asks
// impl_ to check the stack, and the destructor lowers depth_ again when the parsing method leaves
// its scope.
struct Parser::DepthGuard {
    explicit DepthGuard(Parser& p) : p_(p) {
        if (++p_.depth_ > kMaxParseDepth) p_.lx_.fail(p_.lx_.tok.line, "Statement nested too deeply.");
        p_.impl_.checkStack();
    }
    ~DepthGuard() { --p_.depth_; }
    Parser& p_;
};

// When the lexer has already produced an Error token, its text becomes the message, so the lexer's
// own diagnosis is shown instead of the generic one.
void Parser::syntaxError() {
    if (lx_.tok.kind == Tok::Error) throw MelError{std::string(lx_.tok.text)};
    lx_.fail(lx_.tok.line, "Syntax error");
}

bool Parser::isOp(int op) const { return lx_.tok.kind == Tok::Op && lx_.tok.op == op; }
bool Parser::isIdent(const char* w) const { return lx_.tok.kind == Tok::Ident && lx_.tok.text == w; }

void Parser::expect(int op) {
    if (!isOp(op)) syntaxError();
    lx_.next();
}

// The semicolon can be left out only at end of input, which lets the last statement of a script go
// without one.
void Parser::endStatement() {
    if (isOp(';')) lx_.next();
    else if (lx_.tok.kind != Tok::End) syntaxError();
}

// Identifiers are tried in a fixed order: type words, global, proc, matrix, control keywords,
// break/continue, return, other keywords, and finally command syntax. Whatever is left is parsed
// as an expression statement.
NodePtr Parser::statement() {
    DepthGuard g(*this);
    Token& t = lx_.tok;
    int line = t.line;
    switch (t.kind) {
    case Tok::End:
    case Tok::Error: syntaxError();
    case Tok::Op:
        if (t.op == ';') {
            lx_.next();
            return std::make_unique<Node>(NK::Empty, line);
        }
        if (t.op == '{') return block();
        break;
    case Tok::Ident: {
        std::string_view w = t.text;
        Type ty;
        if (typeKeyword(w, ty)) return declaration(false);
        // "global" must be followed by either a proc definition or a typed declaration; anything
        // else is a syntax error.
        if (w == "global") {
            lx_.next();
            if (isIdent("proc")) return procDef(true);
            if (lx_.tok.kind == Tok::Ident && typeKeyword(lx_.tok.text, ty)) return declaration(true);
            syntaxError();
        }
        if (w == "proc") return procDef(false);
        if (w == "matrix") lx_.fail(line, "The matrix type is not supported.");
        if (w == "if") return ifStatement();
        if (w == "while") return whileStatement();
        if (w == "do") return doStatement();
        if (w == "for") return forStatement();
        if (w == "switch") return switchStatement();
        if (w == "break" || w == "continue") {
            NK k = w == "break" ? NK::Break : NK::Continue;
            lx_.next();
            endStatement();
            return std::make_unique<Node>(k, line);
        }
        if (w == "return") {
            auto r = std::make_unique<ReturnS>(line);
            lx_.next();
            // A bare "return" followed by ';', '}' or end of input leaves r->e empty.
            if (!isOp(';') && lx_.tok.kind != Tok::End && !isOp('}')) r->e = expression();
            endStatement();
            return r;
        }
        // Keywords that cannot start a statement here (else, case, default, in and so on) are
        // rejected.
        if (isKeyword(w)) syntaxError();
        // A name that is not followed by function-call syntax, as in "select -r foo;", is parsed
        // as a command with space-separated words; "foo(1)" falls through to the expression path.
        if (lx_.peekChar() != '(' || !lx_.callSyntaxAhead()) {
            auto c = commandCall(false);
            endStatement();
            auto s = std::make_unique<ExprS>(line);
            s->e = std::move(c);
            return s;
        }
        break;
    }
    default: break;
    }
    // Variables, literals, parenthesised expressions, function calls and array or vector literals
    // reach this point and become an expression statement.
    auto s = std::make_unique<ExprS>(line);
    s->e = expression();
    endStatement();
    return s;
}

// Expects lx_.tok to be on '{'. A missing '}' is reported at the line of the opening brace, not
// where the input ran out.
NodePtr Parser::block() {
    int line = lx_.tok.line;
    auto b = std::make_unique<BlockS>(line);
    lx_.next();  // '{'
    while (!isOp('}')) {
        if (lx_.tok.kind == Tok::End) lx_.fail(line, "Syntax error: block is missing its closing '}'.");
        b->body.push_back(statement());
    }
    lx_.next();
    return b;
}

NodePtr Parser::declaration(bool global) {
    auto d = std::make_unique<DeclS>(lx_.tok.line);
    d->global = global;
    // Callers only come here after typeKeyword matched this token, so the lookup always succeeds
    // and fills d->type.
    typeKeyword(lx_.tok.text, d->type);
    lx_.next();
    declItems(*d);
    endStatement();
    return d;
}

// Parses a comma-separated list such as "$a, $b[3], $c[] = {1, 2}, $d = 5". An empty "[]" marks an
// array with no size expression, and each item keeps its own line.
void Parser::declItems(DeclS& d) {
    for (;;) {
        if (lx_.tok.kind != Tok::Var) syntaxError();
        DeclS::Item item;
        item.name = std::string(lx_.tok.text);
        item.line = lx_.tok.line;
        lx_.next();
        if (isOp('[')) {
            lx_.next();
            item.array = true;
            if (!isOp(']')) item.size = expression();
            expect(']');
        }
        if (isOp('=')) {
            lx_.next();
            item.init = expression();
        }
        d.items.push_back(std::move(item));
        if (!isOp(',')) break;
        lx_.next();
    }
}

// Handles "[global] proc [type[]] name(type $p, type $q[]) { ... }". The return type is optional
// and is left at the Proc default when omitted. Every parameter needs a type, names must be
// unique, and the body must be a braced block.
NodePtr Parser::procDef(bool global) {
    int line = lx_.tok.line;
    lx_.next();  // 'proc'
    auto proc = std::make_shared<Proc>();
    proc->global = global;
    proc->file = lx_.file();
    Type ty;
    if (lx_.tok.kind == Tok::Ident && typeKeyword(lx_.tok.text, ty)) {
        lx_.next();
        if (isOp('[')) {
            lx_.next();
            expect(']');
            ty = arrayTypeOf(ty);
        }
        proc->returnType = ty;
    }
    if (lx_.tok.kind != Tok::Ident || isKeyword(lx_.tok.text)) syntaxError();
    proc->name = std::string(lx_.tok.text);
    lx_.next();
    expect('(');
    while (!isOp(')')) {
        if (lx_.tok.kind != Tok::Ident || !typeKeyword(lx_.tok.text, ty)) syntaxError();
        lx_.next();
        if (lx_.tok.kind != Tok::Var) syntaxError();
        Proc::Param p{ty, std::string(lx_.tok.text)};
        lx_.next();
        if (isOp('[')) {
            lx_.next();
            expect(']');
            p.type = arrayTypeOf(p.type);
        }
        for (const auto& q : proc->params)
            if (q.name == p.name) lx_.fail(line, "Duplicate parameter \"$" + p.name + "\" in proc " + proc->name + ".");
        proc->params.push_back(std::move(p));
        if (isOp(',')) {
            lx_.next();
            // A trailing comma, as in "(int $a,)", is rejected.
            if (isOp(')')) syntaxError();
        } else if (!isOp(')')) {
            syntaxError();
        }
    }
    lx_.next();
    if (!isOp('{')) syntaxError();
    NodePtr body = block();
    // block() always builds a BlockS, so the downcast matches the object it is handed.
    proc->body.reset(static_cast<BlockS*>(body.release()));
    auto def = std::make_unique<ProcDefS>(line);
    def->proc = std::move(proc);
    return def;
}

NodePtr Parser::ifStatement() {
    auto s = std::make_unique<IfS>(lx_.tok.line);
    lx_.next();
    expect('(');
    s->c = expression();
    expect(')');
    // The inner statement() checks for its own "else" first, so an "else" attaches to the nearest
    // unmatched if.
    s->a = statement();
    if (isIdent("else")) {
        lx_.next();
        s->b = statement();
    }
    return s;
}

NodePtr Parser::whileStatement() {
    auto s = std::make_unique<WhileS>(lx_.tok.line, NK::While);
    lx_.next();
    expect('(');
    s->c = expression();
    expect(')');
    s->body = statement();
    return s;
}

NodePtr Parser::doStatement() {
    // Uses the same node type as while but with NK::Do. The body comes before the condition, and
    // the closing "while (...)" is required.
    auto s = std::make_unique<WhileS>(lx_.tok.line, NK::Do);
    lx_.next();
    s->body = statement();
    if (!isIdent("while")) syntaxError();
    lx_.next();
    expect('(');
    s->c = expression();
    expect(')');
    endStatement();
    return s;
}

// Covers four forms: "for (type $v in arr)", "for ($v in arr)", a C-style loop with a typed
// declaration as init, and a C-style loop with comma-separated init expressions. Condition and
// step are optional, as in "for (;;)".
NodePtr Parser::forStatement() {
    int line = lx_.tok.line;
    lx_.next();
    expect('(');
    auto f = std::make_unique<ForS>(line);
    Type ty;
    if (lx_.tok.kind == Tok::Ident && typeKeyword(lx_.tok.text, ty)) {
        // for (string $s in $list) or for (int $i = 0; ...)
        lx_.next();
        if (lx_.tok.kind != Tok::Var) syntaxError();
        // The variable token is saved because it has already been consumed by the time we learn
        // whether "in" follows.
        Token save = lx_.tok;
        auto var = std::make_unique<VarN>(lx_.tok.line, std::string(lx_.tok.text));
        lx_.next();
        if (isIdent("in")) {
            auto fi = std::make_unique<ForInS>(line);
            fi->var = std::move(var);
            fi->declType = ty;
            lx_.next();
            fi->arr = expression();
            expect(')');
            fi->body = statement();
            return fi;
        }
        // Without "in", the lexer is rewound to the saved variable so that declItems reads the
        // whole item, including "$i" and any "= 0".
        lx_.rewind(save);
        lx_.next();
        auto d = std::make_unique<DeclS>(line);
        d->type = ty;
        declItems(*d);
        f->init.push_back(std::move(d));
        expect(';');
    } else if (isOp(';')) {
        lx_.next();
    } else {
        NodePtr e = expression();
        if (isIdent("in")) {
            // Only a plain variable can be the loop variable; "$x[0]" or "1" before "in" is
            // rejected.
            if (e->kind != NK::Var || static_cast<VarN*>(e.get())->index) syntaxError();
            auto fi = std::make_unique<ForInS>(line);
            fi->var.reset(static_cast<VarN*>(e.release()));
            lx_.next();
            fi->arr = expression();
            expect(')');
            fi->body = statement();
            return fi;
        }
        auto es = std::make_unique<ExprS>(line);
        es->e = std::move(e);
        f->init.push_back(std::move(es));
        while (isOp(',')) {
            lx_.next();
            auto more = std::make_unique<ExprS>(line);
            more->e = expression();
            f->init.push_back(std::move(more));
        }
        expect(';');
    }
    if (!isOp(';')) f->c = expression();
    expect(';');
    // Step expressions are comma-separated up to ')'. A trailing comma is accepted, because the
    // loop tests for ')' again after the comma.
    while (!isOp(')')) {
        auto es = std::make_unique<ExprS>(line);
        es->e = expression();
        f->step.push_back(std::move(es));
        if (isOp(',')) lx_.next();
        else if (!isOp(')')) syntaxError();
    }
    lx_.next();
    f->body = statement();
    return f;
}

// Each "case expr:" or "default:" opens a new Case, and the statements after it are added to that
// latest Case. A label followed directly by another label therefore gets an empty body. "default"
// is a Case whose value stays empty.
NodePtr Parser::switchStatement() {
    int line = lx_.tok.line;
    auto s = std::make_unique<SwitchS>(line);
    lx_.next();
    expect('(');
    s->e = expression();
    expect(')');
    if (!isOp('{')) syntaxError();
    lx_.next();
    while (!isOp('}')) {
        if (lx_.tok.kind == Tok::End) lx_.fail(line, "Syntax error: block is missing its closing '}'.");
        if (isIdent("case")) {
            lx_.next();
            SwitchS::Case c;
            c.value = expression();
            expect(':');
            s->cases.push_back(std::move(c));
        } else if (isIdent("default")) {
            lx_.next();
            expect(':');
            s->cases.emplace_back();
        } else {
            // A statement that comes before the first label has no Case to belong to.
            if (s->cases.empty()) syntaxError();
            s->cases.back().body.push_back(statement());
        }
    }
    lx_.next();
    return s;
}

// The current token is the command name. After that, the lexer's word() scans raw words. Literal
// words become LiteralN, and any other word is reloaded as a token, parsed with wordExpr, and then
// the lexer is rewound to that token so raw word scanning carries on from there. inBackquote is
// passed so that word() knows a closing backquote ends the command.
std::unique_ptr<CallN> Parser::commandCall(bool inBackquote) {
    auto c = std::make_unique<CallN>(lx_.tok.line, std::string(lx_.tok.text));
    c->commandSyntax = true;
    for (;;) {
        Value lit;
        int line = lx_.line();
        Lexer::Word w = lx_.word(lit, inBackquote);
        if (w == Lexer::Word::End) break;
        if (w == Lexer::Word::Literal) {
            c->args.push_back(std::make_unique<LiteralN>(line, std::move(lit)));
        } else {
            lx_.next();
            c->args.push_back(wordExpr());
            lx_.rewind(lx_.tok);
        }
    }
    // Loads the token after the command, such as ';' or the closing backquote, for endStatement or
    // primary to check.
    lx_.next();
    return c;
}

// Variables go through postfix so that "$i++" works as a single command word; anything else is a
// single primary.
NodePtr Parser::wordExpr() {
    DepthGuard g(*this);
    if (lx_.tok.kind == Tok::Var) return postfix();
    return primary();
}

// Assignment is right-associative through recursion, so "$a = $b = 3" assigns 3 to $b first. The
// left side must have parsed to a variable node (which may carry an index or component), so "$a +
// 1 = 2" is rejected.
NodePtr Parser::expression() {
    DepthGuard g(*this);
    NodePtr lhs = ternary();
    if (lx_.tok.kind == Tok::Op) {
        int op = lx_.tok.op;
        if (op == '=' || op == OpAddAssign || op == OpSubAssign || op == OpMulAssign || op == OpDivAssign) {
            if (lhs->kind != NK::Var) syntaxError();
            auto a = std::make_unique<AssignN>(lx_.tok.line);
            a->op = op;
            a->target.reset(static_cast<VarN*>(lhs.release()));
            lx_.next();
            a->e = expression();
            return a;
        }
    }
    return lhs;
}

// The branches are full expressions, so "c ? x : d ? y : z" groups as "c ? x : (d ? y : z)". The
// condition itself covers only binary operators.
NodePtr Parser::ternary() {
    NodePtr c = binary(1);
    if (!isOp('?')) return c;
    auto t = std::make_unique<TernaryN>(lx_.tok.line);
    lx_.next();
    t->c = std::move(c);
    t->a = expression();
    expect(':');
    t->b = expression();
    return t;
}

// Precedence climbing: the right operand is parsed with prec + 1, which keeps same-level operators
// left-associative. For "1 - 2 - 3", binary(6) reads 2 and stops at '-' (5 < 6), giving (1 - 2);
// the loop then sees the second '-' and builds ((1 - 2) - 3).
NodePtr Parser::binary(int minPrec) {
    DepthGuard g(*this);
    NodePtr lhs = unary();
    for (;;) {
        int prec = precedence(lx_.tok);
        if (prec < minPrec) return lhs;
        auto b = std::make_unique<BinaryN>(lx_.tok.line);
        b->op = lx_.tok.op;
        lx_.next();
        b->a = std::move(lhs);
        b->b = binary(prec + 1);
        lhs = std::move(b);
    }
}

// Prefix '-', '+' and '!' can be stacked, as in "- -$x". Prefix '++' and '--' need their operand
// to be a variable.
NodePtr Parser::unary() {
    DepthGuard g(*this);
    if (lx_.tok.kind == Tok::Op) {
        int op = lx_.tok.op;
        if (op == '-' || op == '+' || op == '!') {
            auto u = std::make_unique<UnaryN>(lx_.tok.line);
            u->op = op;
            lx_.next();
            u->e = unary();
            return u;
        }
        if (op == OpInc || op == OpDec) {
            auto u = std::make_unique<IncDecN>(lx_.tok.line);
            u->inc = op == OpInc;
            u->prefix = true;
            lx_.next();
            NodePtr t = unary();
            if (t->kind != NK::Var) syntaxError();
            u->target.reset(static_cast<VarN*>(t.release()));
            return u;
        }
    }
    return postfix();
}

// Only a variable can take postfix "++" or "--", and only one is consumed; "$i++ ++" leaves the
// second for the caller to reject.
NodePtr Parser::postfix() {
    NodePtr e = primary();
    if (e->kind == NK::Var && lx_.tok.kind == Tok::Op && (lx_.tok.op == OpInc || lx_.tok.op == OpDec)) {
        auto u = std::make_unique<IncDecN>(lx_.tok.line);
        u->inc = lx_.tok.op == OpInc;
        u->prefix = false;
        u->target.reset(static_cast<VarN*>(e.release()));
        lx_.next();
        return u;
    }
    return e;
}

NodePtr Parser::primary() {
    Token& t = lx_.tok;
    int line = t.line;
    switch (t.kind) {
    case Tok::Int: {
        auto n = std::make_unique<LiteralN>(line, Value(t.ival));
        lx_.next();
        return n;
    }
    case Tok::Float: {
        auto n = std::make_unique<LiteralN>(line, Value(t.fval));
        lx_.next();
        return n;
    }
    case Tok::Str: {
        auto n = std::make_unique<LiteralN>(line, Value(std::string(t.text)));
        lx_.next();
        return n;
    }
    case Tok::Var: {
        auto v = std::make_unique<VarN>(line, std::string(t.text));
        lx_.next();
        if (isOp('[')) {
            lx_.next();
            v->index = expression();
            expect(']');
        }
        // The component suffixes ".x", ".y" and ".z" map to 0, 1 and 2, so "$v.y" gives comp 1.
        // Any other suffix restores the dot as the current token so that the error points at it.
        if (isOp('.')) {
            Token dot = lx_.tok;
            lx_.next();
            if (lx_.tok.kind == Tok::Ident && lx_.tok.text.size() == 1 &&
                (lx_.tok.text[0] == 'x' || lx_.tok.text[0] == 'y' || lx_.tok.text[0] == 'z')) {
                v->comp = lx_.tok.text[0] - 'x';
                lx_.next();
            } else {
                lx_.rewind(dot);
                lx_.tok = dot;
                syntaxError();
            }
        }
        return v;
    }
    // Inside backquotes either call form "`func(...)`" or command form "`ls -sl`" may appear, and
    // the closing backquote must come straight after it.
    case Tok::Backquote: {
        auto b = std::make_unique<BackquoteN>(line);
        lx_.next();
        if (lx_.tok.kind != Tok::Ident || isKeyword(lx_.tok.text)) syntaxError();
        if (lx_.peekChar() == '(' && lx_.callSyntaxAhead()) b->call = postfix();
        else b->call = commandCall(true);
        if (lx_.tok.kind != Tok::Backquote) syntaxError();
        lx_.next();
        return b;
    }
    case Tok::Ident: {
        std::string_view w = t.text;
        // The words true/on/yes give Int 1 and false/off/no give Int 0.
        if (w == "true" || w == "on" || w == "yes" || w == "false" || w == "off" || w == "no") {
            bool on = w == "true" || w == "on" || w == "yes";
            lx_.next();
            return std::make_unique<LiteralN>(line, Value(on ? 1 : 0));
        }
        // Any other bare name inside an expression must be directly followed by '('.
        if (lx_.peekChar() != '(') syntaxError();
        Type ty;
        // A type word used like a function, such as "int($f)", is a cast rather than a call.
        if (typeKeyword(w, ty)) {
            auto c = std::make_unique<CastN>(line);
            c->type = ty;
            lx_.next();
            expect('(');
            c->e = expression();
            expect(')');
            return c;
        }
        if (isKeyword(w)) syntaxError();
        auto c = std::make_unique<CallN>(line, std::string(w));
        lx_.next();
        expect('(');
        while (!isOp(')')) {
            c->args.push_back(expression());
            if (isOp(',')) {
                lx_.next();
                if (isOp(')')) syntaxError();
            } else if (!isOp(')')) {
                syntaxError();
            }
        }
        lx_.next();
        return c;
    }
    case Tok::Op:
        if (t.op == '(') {
            lx_.next();
            NodePtr e = expression();
            expect(')');
            return e;
        }
        // Array literal. "{}" gives no elements, and a trailing comma as in "{1, 2,}" is accepted.
        if (t.op == '{') {
            auto a = std::make_unique<ArrayN>(line);
            lx_.next();
            while (!isOp('}')) {
                a->elems.push_back(expression());
                if (isOp(',')) lx_.next();
                else if (!isOp('}')) syntaxError();
            }
            lx_.next();
            return a;
        }
        // A vector literal needs exactly three components. Each is parsed with binary(1), so an
        // unparenthesised assignment or ternary cannot appear inside.
        if (t.op == OpVecOpen) {
            auto v = std::make_unique<VectorN>(line);
            lx_.next();
            for (int i = 0; i < 3; ++i) {
                v->c[i] = binary(1);
                if (i < 2) expect(',');
            }
            expect(OpVecClose);
            return v;
        }
        break;
    default: break;
    }
    // Any token that cannot start an operand ends up here.
    syntaxError();
}

}  // namespace host::mel
