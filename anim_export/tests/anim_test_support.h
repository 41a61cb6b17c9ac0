// Fixture of the animation writer's tests: a new scene in the headless host
// (film, centimetres, degrees), the writer called in this process, the file
// read back with the inspector's reader and the log read from its channels.
#pragma once

#include "AnimTranslators.h"

#include <chunkread/ChunkReader.h>
#include <vl2test/chunk_values.h>
#include <runlog/RunLog.h>

#include "plugins/host_init.h"
#include "scene/core/scene.h"

#include <maya/MGlobal.h>
#include <maya/MString.h>

#include <gtest/gtest.h>
#include <vl2test/files.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace animtest {

using vl2::chunkread::Chunk;
using vl2::chunkread::ChunkFile;
using vl2::chunkread::Value;

class AnimWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::initialize();
        host::scene::scene().newScene();
        run("currentUnit -l cm -a deg -t film;");
        vl2::runLog().setEchoStream(nullptr);
        vl2::setChannelEnabled(0, true);
        char tmpl[] = "/tmp/vl2anim.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        vl2::setChannelEnabled(0, true);
        vl2::runLog().setEchoStream(stdout);
        std::system(("rm -rf " + vl2test::shellQuote(dir)).c_str());
    }

    static void run(const std::string& mel) {
        ASSERT_TRUE(MGlobal::executeCommand(MString(mel.c_str()))) << mel;
    }
    static int intResult(const std::string& mel) {
        int v = -1;
        EXPECT_TRUE(MGlobal::executeCommand(MString(mel.c_str()), v)) << mel;
        return v;
    }

    // Writes the file and reads it back; the write must succeed.
    ChunkFile exportMad() {
        const std::string path = dir + "/scene.mad";
        EXPECT_TRUE(vl2::writeAnimationFile(MString(path.c_str())));
        return vl2::chunkread::readChunkFile(path);
    }
    ChunkFile exportNis() {
        const std::string path = dir + "/scene.nis";
        EXPECT_TRUE(vl2::writeCinematicFile(MString(path.c_str())));
        return vl2::chunkread::readChunkFile(path);
    }
    // What the last export logged on a channel.
    static std::string logText(int channel) {
        const char* t = vl2::channelText(channel);
        return t ? t : "";
    }
    static bool logged(int channel, const std::string& text) {
        return logText(channel).find(text) != std::string::npos;
    }

    std::string dir;
};

// Names of the chunks directly inside a chunk.
inline std::vector<std::string> childNames(const Chunk& c) {
    std::vector<std::string> names;
    for (const Chunk& k : c.children) names.push_back(k.name);
    return names;
}

using vl2test::numbers;

inline std::vector<std::string> texts(const Value* v, const char* field = nullptr) {
    std::vector<std::string> r;
    if (v)
        for (const Value& item : v->items()) r.push_back(field ? item.field(field)->asString() : item.asString());
    return r;
}

}  // namespace animtest
