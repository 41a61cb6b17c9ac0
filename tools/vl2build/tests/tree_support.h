// A small game data tree in a temporary folder, built with the real vl2build.
#pragma once
#include <gtest/gtest.h>
#include <vl2test/files.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace vl2build_test {

namespace fs = std::filesystem;
using vl2test::shellQuote;
using vl2test::slurp;

struct BuildRun {
    int status = -1;
    std::string out;
};

class Tree : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vl2build_tree.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        base = tmpl;
        root = base + "/tree";
        fs::create_directories(root);
        // Copies: the tests touch textures and scripts.
        fs::copy(std::string(VL2_SOURCE_DIR) + "/examples/gamedata", base + "/gamedata", fs::copy_options::recursive);
    }
    void TearDown() override { fs::remove_all(base); }

    // The committed example tree's sources copied to `to`, without what a
    // build of it left there (README's main command builds it in place).
    static void copyExampleTree(const std::string& to) {
        const fs::path example = fs::path(VL2_SOURCE_DIR) / "examples" / "data_tree";
        for (const auto& e : fs::recursive_directory_iterator(example)) {
            const fs::path rel = e.path().lexically_relative(example);
            const std::string top = rel.begin()->string();
            if (top == "out" || top == ".vl2build" || !e.is_regular_file()) continue;
            fs::create_directories((fs::path(to) / rel).parent_path());
            fs::copy_file(e.path(), fs::path(to) / rel, fs::copy_options::overwrite_existing);
        }
    }
    // A scene of the example tree, copied under `as`.
    void scene(const std::string& example, const std::string& as) {
        fs::create_directories(fs::path(root + "/" + as).parent_path());
        fs::copy_file(std::string(VL2_SOURCE_DIR) + "/examples/data_tree/" + example, root + "/" + as);
    }
    void write(const std::string& rel, const std::string& text) {
        fs::create_directories(fs::path(root + "/" + rel).parent_path());
        std::ofstream(root + "/" + rel, std::ios::binary) << text;
    }
    BuildRun vl2build(const std::string& args, const std::string& env = "") {
        const std::string cmd = env + " " + shellQuote(std::string(VL2_BIN_DIR) + "/vl2build") + " " + args + " " +
                                shellQuote(root) + " > " + shellQuote(base + "/run.txt") + " 2>&1";
        BuildRun r;
        const int raw = std::system(cmd.c_str());
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = slurp(base + "/run.txt");
        return r;
    }
    // scene -> status, from the JSON report (one export a line).
    std::map<std::string, std::string> statuses() {
        std::map<std::string, std::string> s;
        std::istringstream in(slurp(root + "/.vl2build/report/report.json"));
        std::string line;
        while (std::getline(in, line)) {
            auto field = [&](const std::string& key) {
                size_t at = line.find("\"" + key + "\": \"");
                if (at == std::string::npos) return std::string();
                at += key.size() + 5;
                return line.substr(at, line.find('"', at) - at);
            };
            if (!field("scene").empty()) s[field("scene")] = field("status");
        }
        return s;
    }
    // Scenes whose export ran in the last build.
    std::set<std::string> ran() {
        std::set<std::string> r;
        for (const auto& [scene, status] : statuses())
            if (status == "exported" || status == "unchanged" || status == "failed") r.insert(scene);
        return r;
    }
    std::string base, root;
};

}  // namespace vl2build_test
