#pragma once
// Shared by the interpreter's sources (interp_*.cpp, interpreter.cpp): the run
// limits and the scope frames every stage uses.
#include "mel/impl.h"

#include <string>
#include <string_view>

namespace host::mel::interp {

constexpr long long kMaxArrayIndex = 1LL << 26;  // guards against one typo eating the machine
extern RunLimits gLimits;               // see setRunLimits
extern unsigned long long gStatements;  // run since the limits were set
extern bool gPlainScan;
extern unsigned long long gPlainScanned;

// Which names are evaluated by the interpreter itself: their arguments are
// variables to change or expressions to guard.
inline bool specialForm(std::string_view n) {
    return n == "catch" || n == "catchQuiet" || n == "clear" || n == "tokenize";
}

enum class Frame { Block, Proc, Text };

struct ScopeGuard {
    Interpreter::Impl& impl;
    std::size_t base;
    std::size_t savedFrame;
    bool savedTop;
    const std::string* savedFile;
    int savedLine;
    ScopeGuard(Interpreter::Impl& i, Frame kind)
        : impl(i), base(i.nScopes), savedFrame(i.frameBase), savedTop(i.topFrame), savedFile(i.curFile),
          savedLine(i.curLine) {
        if (kind != Frame::Block) {
            impl.frameBase = impl.nScopes;
            impl.topFrame = kind == Frame::Text;
        }
        impl.pushScope();
    }
    ~ScopeGuard() {
        while (impl.nScopes > base) impl.popScope();
        impl.frameBase = savedFrame;
        impl.topFrame = savedTop;
        impl.curFile = savedFile;
        impl.curLine = savedLine;
    }
};

int checkedIndex(Interpreter::Impl& impl, const Value& iv);

}  // namespace host::mel::interp
