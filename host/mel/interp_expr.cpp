// Expressions: operators and the evaluation of expression trees.
#include "mel/interp_shared.h"

#include <cmath>
#include <cstdint>

namespace host::mel {

using namespace interp;

// ---------------------------------------------------------------- expressions

Value Interpreter::Impl::binop(int op, const Value& a0, const Value& b0) {
    // An empty (None) operand acts as int 0, so an unset value plus 1 gives 1.
    const Value zero(0);
    const Value& a = a0.isNone() ? zero : a0;
    const Value& b = b0.isNone() ? zero : b0;
    Type ta = a.type(), tb = b.type();
    // Arrays support only == and !=, through Value's own equality. Any other operator on an array
    // fails.
    if (a.isArray() || b.isArray()) {
        if (op == OpEq) return Value(a == b);
        if (op == OpNe) return Value(a != b);
        fail("Illegal operation on an array.");
    }
    // The result type is chosen by priority. If either operand is a string, the string rules
    // apply; otherwise if either is a vector, the vector rules apply. Two ints use int arithmetic,
    // and everything else becomes float.
    bool str = ta == Type::String || tb == Type::String;
    bool vec = ta == Type::Vector || tb == Type::Vector;
    bool ints = ta == Type::Int && tb == Type::Int;
    switch (op) {
    case '+':
        if (str) {
            std::string sa = a.asString(), sb = b.asString();
            // The limit is checked before concatenating, so an oversized result is never built.
            if (gLimits.maxStringLength && sa.size() + sb.size() > gLimits.maxStringLength)
                fail("String too long (over " + std::to_string(gLimits.maxStringLength) + " characters).");
            return Value(sa + sb);
        }
        if (vec) {
            Vec3 x = a.asVector(), y = b.asVector();
            return Value(Vec3{x.x + y.x, x.y + y.y, x.z + y.z});
        }
        if (ints)
            return Value(static_cast<int>(static_cast<std::uint32_t>(a.asInt()) + static_cast<std::uint32_t>(b.asInt())));
        return Value(a.asFloat() + b.asFloat());
    case '-':
    case '*':
    case '/':
    case '%': {
        // Vector rules: % always fails. Vector * vector is a dot product, e.g. <<1,2,3>> *
        // <<4,5,6>> = 32. Vector / vector fails, and '-' subtracts component-wise after asVector.
        // A scalar multiplies a vector from either side, but only vector / scalar is allowed.
        if (vec) {
            if (op == '%') fail("Illegal operation on a vector.");
            if (ta == Type::Vector && tb == Type::Vector) {
                Vec3 x = a.asVector(), y = b.asVector();
                if (op == '*') return Value(x.x * y.x + x.y * y.y + x.z * y.z);
                if (op == '-') return Value(Vec3{x.x - y.x, x.y - y.y, x.z - y.z});
                fail("Illegal operation on a vector.");
            }
            if (op == '-') {
                Vec3 x = a.asVector(), y = b.asVector();
                return Value(Vec3{x.x - y.x, x.y - y.y, x.z - y.z});
            }
            const Vec3 v = ta == Type::Vector ? a.asVector() : b.asVector();
            double s = ta == Type::Vector ? b.asFloat() : a.asFloat();
            if (op == '*') return Value(Vec3{v.x * s, v.y * s, v.z * s});
            if (ta != Type::Vector) fail("Illegal operation on a vector.");
            // Dividing a vector by zero fails instead of producing infinities.
            if (s == 0) fail("Division by zero.");
            return Value(Vec3{v.x / s, v.y / s, v.z / s});
        }
        if (ints) {
            std::uint32_t x = static_cast<std::uint32_t>(a.asInt()), y = static_cast<std::uint32_t>(b.asInt());
            // Subtraction and multiplication wrap through uint32 just as addition does.
            if (op == '-') return Value(static_cast<int>(x - y));
            if (op == '*') return Value(static_cast<int>(x * y));
            int xi = a.asInt(), yi = b.asInt();
            if (yi == 0) fail("Division by zero.");
            // Dividing by -1 is handled separately because INT_MIN / -1 overflows. Here
            // -2147483648 / -1 wraps to -2147483648, and x % -1 is 0.
            if (yi == -1) return Value(op == '/' ? static_cast<int>(0u - x) : 0);
            // Truncates toward zero: -7 / 2 is -3 and -7 % 2 is -1.
            return Value(op == '/' ? xi / yi : xi % yi);
        }
        double x = a.asFloat(), y = b.asFloat();
        if (op == '-') return Value(x - y);
        if (op == '*') return Value(x * y);
        // Float division by zero fails instead of giving inf or NaN. The sign of fmod follows the
        // dividend.
        if (y == 0) fail("Division by zero.");
        return Value(op == '/' ? x / y : std::fmod(x, y));
    }
    case '^': {
        if (ta != Type::Vector || tb != Type::Vector) fail("The ^ operator needs two vectors.");
        Vec3 x = a.asVector(), y = b.asVector();
        // Cross product: <<1,0,0>> ^ <<0,1,0>> gives <<0,0,1>>.
        return Value(Vec3{x.y * y.z - x.z * y.y, x.z * y.x - x.x * y.z, x.x * y.y - x.y * y.x});
    }
    case OpEq:
    case OpNe:
    case '<':
    case '>':
    case OpLe:
    case OpGe: {
        int c;
        // Strings compare as text only when both sides are strings. A string against a number is
        // compared through asFloat on both sides.
        if (ta == Type::String && tb == Type::String) {
            int r = a.stringRef().compare(b.stringRef());
            c = r < 0 ? -1 : r > 0 ? 1 : 0;
        } else if (vec) {
            if (op != OpEq && op != OpNe) fail("Illegal comparison of vectors.");
            // Vectors have no ordering. c is 0 when they are equal and 1 otherwise, which is
            // enough for == and !=.
            c = a.asVector() == b.asVector() ? 0 : 1;
        } else if (ints) {
            int x = a.asInt(), y = b.asInt();
            c = x < y ? -1 : x > y ? 1 : 0;
        } else {
            double x = a.asFloat(), y = b.asFloat();
            c = x < y ? -1 : x > y ? 1 : 0;
        }
        switch (op) {
        case OpEq: return Value(c == 0);
        case OpNe: return Value(c != 0);
        case '<': return Value(c < 0);
        case '>': return Value(c > 0);
        case OpLe: return Value(c <= 0);
        default: return Value(c >= 0);
        }
    }
    default: break;
    }
    // Any operator code not handled above ends up here.
    fail("Syntax error");
}

Value Interpreter::Impl::eval(const Node* n) {
    // Checked on every node, so deeply nested expressions are guarded as well as calls.
    checkStack();
    switch (n->kind) {
    case NK::Literal: return static_cast<const LiteralN*>(n)->value;
    case NK::Var: {
        curLine = n->line;
        return readVar(static_cast<const VarN*>(n));
    }
    case NK::Unary: {
        auto u = static_cast<const UnaryN*>(n);
        Value v = eval(u->e.get());
        if (u->op == '!') return Value(!v.asBool());
        if (u->op == '+') return v;
        switch (v.type()) {
        // Negating an int wraps, so -(-2147483648) stays -2147483648. A string is negated as a
        // float; an array fails.
        case Type::Int: return Value(static_cast<int>(0u - static_cast<std::uint32_t>(v.intRef())));
        case Type::Float: return Value(-v.floatRef());
        case Type::Vector: {
            Vec3 x = v.vectorRef();
            return Value(Vec3{-x.x, -x.y, -x.z});
        }
        case Type::String: return Value(-v.asFloat());
        default: curLine = n->line; fail("Illegal operation on an array.");
        }
    }
    case NK::Binary: {
        auto b = static_cast<const BinaryN*>(n);
        // && and || short-circuit: the right side is evaluated only when the left does not decide
        // the result.
        if (b->op == OpAnd) return Value(eval(b->a.get()).asBool() && eval(b->b.get()).asBool());
        if (b->op == OpOr) return Value(eval(b->a.get()).asBool() || eval(b->b.get()).asBool());
        Value x = eval(b->a.get());
        Value y = eval(b->b.get());
        // Operand evaluation may move curLine to inner lines, so it is reset and a failure in
        // binop names the operator's line.
        curLine = n->line;
        return binop(b->op, x, y);
    }
    case NK::Ternary: {
        auto t = static_cast<const TernaryN*>(n);
        return eval(t->c.get()).asBool() ? eval(t->a.get()) : eval(t->b.get());
    }
    case NK::Assign: {
        auto a = static_cast<const AssignN*>(n);
        Value v = eval(a->e.get());
        curLine = n->line;
        // A compound assignment applies binop to the current value and writes with implicit false.
        // A plain '=' writes with implicit true. The variable is read back, so the result shows
        // whatever the write stored.
        if (a->op != '=') {
            int op = a->op == OpAddAssign ? '+' : a->op == OpSubAssign ? '-' : a->op == OpMulAssign ? '*' : '/';
            v = binop(op, readVar(a->target.get()), v);
        }
        writeVar(a->target.get(), std::move(v), a->op == '=');
        return readVar(a->target.get());
    }
    case NK::IncDec: {
        auto u = static_cast<const IncDecN*>(n);
        curLine = n->line;
        // Prefix returns the new value and postfix the old one. Both go through binop, so int
        // wrapping and the None-as-zero rule apply.
        Value cur = readVar(u->target.get());
        Value nv = binop(u->inc ? '+' : '-', cur, Value(1));
        writeVar(u->target.get(), nv, false);
        return u->prefix ? nv : cur;
    }
    case NK::Call: return evalCall(static_cast<const CallN*>(n));
    case NK::Backquote: return eval(static_cast<const BackquoteN*>(n)->call.get());
    case NK::Array: {
        auto a = static_cast<const ArrayN*>(n);
        std::vector<Value> els;
        els.reserve(a->elems.size());
        Type t = Type::Int;
        bool any = false;
        for (const auto& e : a->elems) {
            els.push_back(eval(e.get()));
            Type et = els.back().type();
            if (isArrayType(et) || et == Type::None) {
                curLine = n->line;
                fail(std::string("Cannot put data of type ") + typeName(et) + " into an array.");
            }
            // The element type widens as each element is added. Strings win over vectors, vectors
            // over floats, and floats over ints: {1, 2.5} becomes a float array and {1, "a"} a
            // string array.
            if (!any) t = et;
            else if (et == Type::String || t == Type::String) t = Type::String;
            else if (et == Type::Vector || t == Type::Vector) t = Type::Vector;
            else if (et == Type::Float || t == Type::Float) t = Type::Float;
            any = true;
        }
        // An empty literal {} produces an empty string array.
        if (!any) return Value(std::vector<std::string>());
        Value out = Value::defaultOf(arrayTypeOf(t));
        // Each element is stored through setElement into an array of the widened type.
        for (std::size_t i = 0; i < els.size(); ++i) out.setElement(i, els[i]);
        return out;
    }
    case NK::Vector: {
        auto v = static_cast<const VectorN*>(n);
        double c[3];
        // The components are evaluated in order, and each is read through asFloat.
        for (int i = 0; i < 3; ++i) c[i] = eval(v->c[i].get()).asFloat();
        return Value(Vec3{c[0], c[1], c[2]});
    }
    case NK::Cast: {
        auto c = static_cast<const CastN*>(n);
        return eval(c->e.get()).convertedTo(c->type);
    }
    default: break;
    }
    curLine = n->line;
    // Statement node kinds, or any other kind not handled above, fail when evaluated as
    // expressions.
    fail("Syntax error");
}

}  // namespace host::mel
