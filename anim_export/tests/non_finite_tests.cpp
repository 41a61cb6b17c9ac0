// Scenes holding NaN or infinity in keys, curves and paths: the animation
// and cinematic files never carry such a number, and the export says it
// wrote them as 0 (channel 2).
#include "anim_test_support.h"

#include <cmath>
#include <string>
#include <vector>

using namespace animtest;

namespace {

// Walks a value tree depth first and adds the path of every float that is NaN or infinite; record
// children are named by key and list children by index, so the third item of field "keys" shows as
// ".keys.2".
void nonFinite(const Value& v, const std::string& path, std::vector<std::string>& out) {
    if (v.isFloat() && !std::isfinite(v.asDouble())) out.push_back(path);
    for (std::size_t i = 0; i < v.items().size(); ++i)
        nonFinite(v.items()[i], path + "." + (v.isRecord() ? v.keys()[i] : std::to_string(i)), out);
}

// Extends the path with "/" and the chunk name before its fields and children, so a bad field in
// chunk B under chunk A is reported as "/A/B.field".
void nonFinite(const Chunk& c, const std::string& path, std::vector<std::string>& out) {
    const std::string here = path + "/" + c.name;
    nonFinite(c.fields, here, out);
    for (const Chunk& k : c.children) nonFinite(k, here, out);
}

class NonFinite : public AnimWriterTest {
protected:
    void SetUp() override {
        AnimWriterTest::SetUp();
        // 1e308 * 10 overflows a double to +infinity, and infinity minus infinity gives NaN, so
        // scene scripts can key these two values through the procedures.
        run("global proc float vl2Inf() { return 1e308 * 10.0; }");
        run("global proc float vl2NaN() { return vl2Inf() - vl2Inf(); }");
    }
};

}  // namespace

TEST_F(NonFinite, NoNumberThatIsNotFiniteReachesAnimationOrCinematicFiles) {
    struct Case {
        const char* what;
        const char* scene;
    } cases[] = {
        {"joint key value NaN", "select -cl; joint -n hip; setKeyframe -t 0 -v 0 -at tx hip;"
                                "setKeyframe -t 12 -v (vl2NaN()) -at tx hip;"},
        {"marker key value infinite",
         "createNode transform -n walk; addAttr -ln objectType -dt \"string\" walk;"
         "setAttr -type \"string\" walk.objectType \"AnimMarker\"; setKeyframe -t 0 -v 0 -at tx walk;"
         "setKeyframe -t 24 -v (vl2Inf()) -at tx walk;"},
        {"path animation on a curve, its object keyed NaN",
         "curve -d 1 -p 0 0 0 -p 10 0 0 -n flightPath; spaceLocator -n ship; pathAnimation -c flightPath ship;"
         "setKeyframe -t 5 -v (vl2NaN()) -at rz ship;"},
        {"camera focal length NaN", "camera -n shot; setAttr shotShape.focalLength (vl2NaN());"
                                    "setKeyframe -t 0 -v 1 -at tx shot; setKeyframe -t 10 -v 2 -at tx shot;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty scene so nodes from an earlier case never reach this
        // export.
        run("file -f -new;");
        // Fixed units make each case export the same scene whatever the units of the case before
        // it.
        run("currentUnit -l cm -a deg -t film;");
        run(c.scene);
        // Kind 0 writes the animation file and kind 1 the cinematic file; both are scanned for the
        // same scene.
        for (int kind = 0; kind < 2; ++kind) {
            SCOPED_TRACE(kind == 0 ? "mad" : "nis");
            const ChunkFile f = kind == 0 ? exportMad() : exportNis();
            ASSERT_TRUE(f.ok()) << f.problemText();
            std::vector<std::string> bad;
            for (const Chunk& top : f.chunks) nonFinite(top, "", bad);
            // gtest evaluates the streamed message only when the check fails, so bad.front() is
            // reached only when bad holds at least one path.
            EXPECT_TRUE(bad.empty()) << bad.front();
            // Either nothing odd reached this file, or the export said so.
            const bool said = logged(2, "that are not finite (NaN or infinity) were written as 0");
            // When the replacement message is on channel 2, the file counts as correct for this
            // case.
            if (said) continue;
            // Without that message, channel 2 must be empty, so no other note about the numbers
            // can stand in for it.
            EXPECT_EQ(logText(2), "") << "no message, yet the file would have needed one";
        }
    }
}

// The message is given exactly when a number had to be replaced.
TEST_F(NonFinite, TheReplacementIsSaid) {
    // The NaN key at frame 12 has to be replaced, so the export must report it.
    run("select -cl; joint -n hip; setKeyframe -t 0 -v 0 -at tx hip; setKeyframe -t 12 -v (vl2NaN()) -at tx hip;");
    exportMad();
    EXPECT_TRUE(logged(2, "number(s) that are not finite (NaN or infinity) were written as 0")) << logText(2);
    // The same rig keyed with the finite value 3 needs no replacement, so "not finite" must not be
    // logged.
    run("file -f -new; select -cl; joint -n hip; setKeyframe -t 0 -v 0 -at tx hip; setKeyframe -t 12 -v 3 -at tx hip;");
    exportMad();
    EXPECT_FALSE(logged(2, "not finite")) << logText(2);
}
