#pragma once
// Fixture for scene commands driven through MEL: a new scene in centimetres
// and degrees before each test (and each table case), and a table runner
// comparing each case's result text, or its error.
#include "mel/interpreter.h"
#include "scene/commands/scene_commands.h"
#include "scene/core/scene.h"

#include "vl2test/mel_show.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vl2test {

class MelSceneTest : public ::testing::Test {
protected:
    struct Case {
        const char* setup;   // run first, must succeed
        const char* expr;    // its result is compared
        const char* expect;  // result text, or "!text" for an expected error containing text
    };

    void SetUp() override {
        host::scene::registerSceneCommands(host::mel::interpreter());
        reset();
    }
    void reset() {
        host::scene::scene().newScene();
        host::scene::scene().activeSelection().clear();
        run("currentUnit -l cm -a deg -t film;");
    }
    static host::mel::ExecResult run(const std::string& mel) { return host::mel::interpreter().execute(mel, "", false); }
    static std::string eval(const std::string& mel) {
        host::mel::ExecResult r = run(mel);
        EXPECT_TRUE(r.ok) << mel << "\n  error: " << r.error;
        return show(r.value);
    }
    static double number(const std::string& mel) {
        host::mel::ExecResult r = run(mel);
        EXPECT_TRUE(r.ok) << mel << "\n  error: " << r.error;
        return r.value.asFloat();
    }
    void table(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            reset();
            host::mel::ExecResult s = run(c.setup);
            ASSERT_TRUE(s.ok) << c.setup << "\n  error: " << s.error;
            host::mel::ExecResult r = run(c.expr);
            std::string want = c.expect;
            if (!want.empty() && want[0] == '!') {
                EXPECT_FALSE(r.ok) << c.setup << " | " << c.expr << " should fail";
                EXPECT_NE(r.error.find(want.substr(1)), std::string::npos)
                    << c.expr << "\n  error was: " << r.error << "\n  wanted: " << want.substr(1);
            } else {
                EXPECT_TRUE(r.ok) << c.setup << " | " << c.expr << "\n  error: " << r.error;
                EXPECT_EQ(show(r.value), want) << c.setup << " | " << c.expr;
            }
        }
    }
};

}  // namespace vl2test
