#pragma once
// Level exports run in this process on a fresh scene built with MEL, and the
// scripts they write run by real Lua with recording stand-ins of the game
// functions (level_game.lua).
#include <LevelWriter.h>

#include "mel/interpreter.h"
#include "plugins/host_init.h"
#include "scene/core/scene.h"

#include <maya/MFileObject.h>

#include <gtest/gtest.h>
#include <vl2test/files.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace leveltest {

using vl2test::shellQuote;
using vl2test::slurp;

// Negative zero prints as "-0.000" or "-0" depending on rounding noise of
// the rotation maths; the game reads both as zero.
inline std::string noNegativeZero(const std::string& s) {
    static const std::regex negZero("-(0(\\.0+)?)(?![0-9.])");
    return std::regex_replace(s, negZero, "$1");
}

// What the game saw when it ran a level script.
struct GameRun {
    int status = -1;
    std::string error;
    std::vector<std::string> determ, nonDeterm, globals;
};

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

class LevelTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::initialize();
        host::scene::scene().newScene();
        auto& interp = host::mel::interpreter();
        interp.setOutputSink([this](const std::string& s) { dialogs += s; });
        interp.setErrorSink([this](const std::string& s) { melErrors += s; });
        interp.setWarningSink([this](const std::string& s) { melErrors += s; });
        char tmpl[] = "/tmp/vl2level.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // Setters used by the scenes: values go to the single shape below a
        // transform (where the designers' tools put them), or to the node itself.
        mel("global proc string lvTarget(string $n) { string $s[] = `listRelatives -s -f $n`;"
            "  if (size($s) == 1) return $s[0]; return $n; }"
            "global proc lvStr(string $n, string $a, string $v) { string $t = lvTarget($n);"
            "  if (!`attributeQuery -n $t -ex $a`) addAttr -ln $a -dt \"string\" $t;"
            "  setAttr -type \"string\" ($t + \".\" + $a) $v; }"
            "global proc lvInt(string $n, string $a, int $v) { string $t = lvTarget($n);"
            "  if (!`attributeQuery -n $t -ex $a`) addAttr -ln $a -at long $t; setAttr ($t + \".\" + $a) $v; }"
            "global proc lvDbl(string $n, string $a, float $v) { string $t = lvTarget($n);"
            "  if (!`attributeQuery -n $t -ex $a`) addAttr -ln $a -at double $t; setAttr ($t + \".\" + $a) $v; }"
            "global proc lvTag(string $n, string $type, string $name) { lvStr($n, \"objectType\", $type);"
            "  if ($name != \"\") lvStr($n, \"objectName\", $name); }");
    }
    void TearDown() override {
        host::mel::interpreter().resetSinks();
        std::system(("rm -rf " + shellQuote(dir)).c_str());
    }

    void mel(const std::string& text) {
        auto r = host::mel::interpreter().execute(text);
        ASSERT_TRUE(r.ok) << text << "\n" << r.error << melErrors;
    }

    // Exports the scene to dir/<name> (the writer adds ".level" as it does
    // for a user); fills text with the file written, out with standard output.
    MStatus exportAs(const std::string& name, const std::string& options = "") {
        MFileObject f;
        f.setRawFullName(MString((dir + "/" + name).c_str()));
        dialogs.clear();
        testing::internal::CaptureStdout();
        MStatus st = vl2::exportLevel(f, MString(options.c_str()));
        out = testing::internal::GetCapturedStdout();
        const vl2::LevelOutputName n = vl2::levelOutputName(f.name(), f.fullName());
        file = n.path.asChar();
        struct stat info;
        text = ::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? slurp(file) : std::string();
        return st;
    }
    MStatus exportLevel(const std::string& options = "") { return exportAs("test.level", options); }

    // The text between two lines of the script (both excluded).
    std::string between(const std::string& from, const std::string& to) const {
        size_t a = text.find(from);
        if (a == std::string::npos) return "<no " + from + ">";
        a += from.size();
        size_t b = text.find(to, a);
        if (b == std::string::npos) return "<no " + to + ">";
        return text.substr(a, b - a);
    }

    // Runs the last script written in Lua 5.4.
    GameRun runGame() const { return runGameOn(file); }
    GameRun runGameOn(const std::string& script) const {
        GameRun g;
        const std::string cmd = "lua5.4 " + shellQuote(std::string(VL2_SOURCE_DIR) + "/level_export/tests/level_game.lua") +
                                " " + shellQuote(script) + " >" + shellQuote(dir + "/lua.out") + " 2>" +
                                shellQuote(dir + "/lua.err");
        const int raw = std::system(cmd.c_str());
        g.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        g.error = slurp(dir + "/lua.err");
        std::vector<std::string>* into = nullptr;
        for (const std::string& l : lines(noNegativeZero(slurp(dir + "/lua.out")))) {
            if (l == "== DetermChunk") into = &g.determ;
            else if (l == "== NonDetermChunk") into = &g.nonDeterm;
            else if (l == "== globals") into = &g.globals;
            else if (into) into->push_back(l);
        }
        return g;
    }

    std::string dir, file, text, out, dialogs, melErrors;
};

}  // namespace leveltest
