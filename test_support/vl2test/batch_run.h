// Runs the headless host as a user would, in a fresh temporary folder per
// test, with its standard output and error kept apart.
#pragma once

#include "vl2test/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vl2test {

struct BatchRun {
    int status = -1;
    std::string out, err;
};

class BatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vl2run.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { std::system(("rm -rf " + shellQuote(dir)).c_str()); }

    // vl2batch with the arguments given; `env` is put before it ("NAME=value ...").
    BatchRun vl2batch(const std::vector<std::string>& args, const std::string& env = "") {
        std::string cmd = env + " " + shellQuote(std::string(VL2_BIN_DIR) + "/vl2batch");
        for (const auto& a : args) cmd += " " + shellQuote(a);
        cmd += " >" + shellQuote(dir + "/stdout") + " 2>" + shellQuote(dir + "/stderr");
        BatchRun r;
        const int raw = std::system(cmd.c_str());
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = slurp(dir + "/stdout");
        r.err = slurp(dir + "/stderr");
        return r;
    }
    // A shell command line's exit status, its output kept in `text`.
    int shell(const std::string& cmd, std::string& text) {
        const int raw = std::system((cmd + " >" + shellQuote(dir + "/shell") + " 2>&1").c_str());
        text = slurp(dir + "/shell");
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    std::string dir;
};

}  // namespace vl2test
