#pragma once
// Fixture for command plug-ins run inside the test process: the host brought
// up once, the plug-in loaded from the build's plug-in folder, a new scene in
// centimetres and degrees before each test, and what the host printed kept
// per test (print and info output, warnings, errors).
#include "mel/interpreter.h"
#include "plugins/host_init.h"
#include "scene/core/scene.h"
#include "vl2test/mel_show.h"

#include <gtest/gtest.h>

#include <string>

namespace vl2test {

template <const char* Plugin>
class PluginSceneTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        host::initialize();
        const auto r = run(std::string("loadPlugin \"") + VL2_PLUGIN_DIR + "/" + Plugin + ".so\";");
        ASSERT_TRUE(r.ok) << r.error;
    }
    static void TearDownTestSuite() { host::shutdown(); }

    void SetUp() override {
        auto& in = host::mel::interpreter();
        in.setOutputSink([this](const std::string& s) { out += s; });
        in.setWarningSink([this](const std::string& s) { warnings += s; });
        in.setErrorSink([this](const std::string& s) { errors += s; });
        reset();
    }
    void TearDown() override { host::mel::interpreter().resetSinks(); }

    void reset() {
        host::scene::scene().newScene();
        host::scene::scene().activeSelection().clear();
        run("currentUnit -l cm -a deg -t film; flushUndo;");
        out.clear();
        warnings.clear();
        errors.clear();
    }
    static host::mel::ExecResult run(const std::string& mel) { return host::mel::interpreter().execute(mel, "", false); }
    // Runs MEL that must succeed.
    void ok(const std::string& mel) {
        const auto r = run(mel);
        ASSERT_TRUE(r.ok) << mel << "\n  error: " << r.error;
    }

    std::string out, warnings, errors;
};

}  // namespace vl2test
