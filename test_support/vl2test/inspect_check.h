// Runs the built vl2inspect --check on hand-made bytes, for tests of what
// the check verifies beyond decoding.
#pragma once

#include <vl2test/chunk_bytes.h>
#include <vl2test/files.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace vl2test {

// vl2inspect's exit status on the bytes written as a .vlm file; its output
// (stdout and stderr) goes to `output`. Needs VL2_BIN_DIR from the build.
inline int checkStatus(const Bytes& bytes, std::string& output)
{
    const std::string base = testing::TempDir() + "inspect_check_" + std::to_string(getpid());
    std::ofstream(base + ".vlm", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const std::string cmd = shellQuote(std::string(VL2_BIN_DIR) + "/vl2inspect") + " --check " + shellQuote(base + ".vlm") +
                            " >" + shellQuote(base + ".out") + " 2>&1";
    const int raw = std::system(cmd.c_str());
    output = slurp(base + ".out");
    std::remove((base + ".vlm").c_str());
    std::remove((base + ".out").c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

}  // namespace vl2test
