#pragma once
#include "mel/interpreter.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// Runs MEL on the process interpreter with its output captured.
class MelTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& in = host::mel::interpreter();
        in.resetSession();
        in.setOutputSink([this](const std::string& s) { out += s; });
        in.setWarningSink([this](const std::string& s) { warnings += s; });
        in.setErrorSink([this](const std::string& s) { errors += s; });
    }
    void TearDown() override {
        host::mel::interpreter().resetSinks();
        host::mel::interpreter().resetSession();
    }
    host::mel::ExecResult run(const std::string& text, const std::string& file = {}) {
        return host::mel::interpreter().execute(text, file);
    }
    std::string out, warnings, errors;
};

// A script and what it must print.
struct Case {
    const char* script;
    const char* output;
};
inline void PrintTo(const Case& c, std::ostream* os) { *os << c.script; }

// Table of scripts, each on a fresh session, compared by what they print.
class PrintTable : public MelTest, public ::testing::WithParamInterface<Case> {
protected:
    void expectPrinted(bool noErrors) {
        auto r = run(GetParam().script);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(out, GetParam().output);
        if (noErrors) {
            EXPECT_EQ(errors, "");
        }
    }
};
