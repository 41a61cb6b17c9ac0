// The animation (MAD) and cinematic (NIS) decoders on hand-built files: the
// fields of well-formed ones, string and curve references resolved, and a
// clear problem for every reference outside its table or count that lies.
#include "chunkread/ChunkReader.h"

#include <gtest/gtest.h>
#include <vl2test/chunk_bytes.h>
#include <vl2test/files.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace cr = vl2::chunkread;
using namespace vl2test;  // the byte builder

// Packs the double's bit pattern as two little-endian 32-bit words, low word first, which gives
// the 8-byte little-endian double the records hold; memcpy copies the bits without a pointer cast.
Bytes le64(double d)
{
    std::uint64_t v;
    std::memcpy(&v, &d, 8);
    return cat({le(std::uint32_t(v)), le(std::uint32_t(v >> 32))});
}

// A curve record's keys: time, value, in- and out-tangent.
Bytes key(double t, double v)
{
    // Each key takes 32 bytes: two 8-byte doubles, then four 4-byte floats, here the values 1, 0,
    // 1, 0.
    return cat({le64(t), le64(v), lef(1), lef(0), lef(1), lef(0)});
}

// The pieces of a small animation file, each replaceable by a case.
struct Mad {
    // The cases below overwrite these byte offsets: 4 holds the marker count (1), 8 the curve
    // count (2), 12 the mapping count (2) and 16 the mapped-curve count (3). The problem texts
    // they expect confirm each position.
    Bytes info = cat({le(24), le(1), le(2), le(2), le(3)});
    // Offsets: Walk 0, Walk 5, Hip 10, Walk_translateX 14, Hip_rotateX 30.
    Bytes stri = str(std::string("Walk\0Walk\0Hip\0Walk_translateX\0Hip_rotateX\0", 42));
    // One marker: its name offset is at byte 0, then four floats, then the mapping count at 20.
    // The first mapping's joint offset (5) is at 24, and the second mapping's last curve index (1)
    // is at 48. Those are the bytes the cases change.
    Bytes mark = cat({le(0), lef(0), lef(1), lef(0), lef(1), le(2),  //
                      le(5), le(1), le(0),                           //
                      le(10), le(2), le(1), le(1)});
    // Two curve records. Each holds a name offset (byte 0 holds 14), a key count (byte 4 holds 2),
    // the keys, and two 4-byte infinity types. The second record's types 3 and 5 read back as
    // cycle and oscillate. Its last 4 bytes are what the cut-record case trims into.
    Bytes curv = cat({le(14), le(2), key(0, 0), key(1, 2), le(0), le(0),  //
                      le(30), le(1), key(0.5, 0.25), le(3), le(5)});
    // A case clears this to build a file whose INFO counts a marker but that has no MARK chunk.
    bool withMark = true;

    Bytes bytes() const
    {
        // An empty Bytes in place of MARK drops that chunk from the concatenation and leaves the
        // other chunks in order.
        return form("MAD ", cat({plain("NAME", str("Velmora2 MAD File")), plain("VERS", le(260)), plain("INFO", info),
                                 plain("STRI", stri), withMark ? plain("MARK", mark) : Bytes{}, plain("CURV", curv)}));
    }
};

TEST(AnimChunks, AnimationFileDecodesWithItsReferencesResolved)
{
    // The default Mad is sound: every offset points at a string start, every index is inside its
    // table, and every INFO count matches.
    const cr::ChunkFile f = cr::parseChunkBytes(Mad().bytes());
    ASSERT_TRUE(f.ok()) << f.problemText();
    EXPECT_EQ(f.find("MAD /NAME")->field("name")->asString(), "Velmora2 MAD File");
    EXPECT_EQ(f.find("MAD /VERS")->field("version")->asInt(), 260);
    EXPECT_EQ(f.find("MAD /INFO")->field("mappedCurves")->asInt(), 3);
    // Offsets from the string table's comment: Hip_rotateX, the fifth string, starts at byte 30.
    EXPECT_EQ(f.find("MAD /STRI")->field("strings.4.offset")->asInt(), 30);
    const cr::Chunk* mark = f.find("MAD /MARK");
    EXPECT_EQ(mark->field("markers.0.name")->asString(), "Walk");
    EXPECT_DOUBLE_EQ(mark->field("markers.0.end")->asDouble(), 1.0);
    EXPECT_EQ(mark->field("markers.0.mappings.1.joint")->asString(), "Hip");
    // The second mapping's second curve index is 1, the second CURV record, so its first curve
    // name resolves to Hip_rotateX.
    EXPECT_EQ(mark->field("markers.0.mappings.1.curves.1")->asInt(), 1);
    EXPECT_EQ(mark->field("markers.0.mappings.1.curveNames.0")->asString(), "Hip_rotateX");
    EXPECT_EQ(mark->field("markers.0.mappings.0.curveNames.0")->asString(), "Walk_translateX");
    const cr::Chunk* curv = f.find("MAD /CURV");
    EXPECT_EQ(curv->field("curves.1.name")->asString(), "Hip_rotateX");
    EXPECT_DOUBLE_EQ(curv->field("curves.0.keys.1.value")->asDouble(), 2.0);
    EXPECT_EQ(curv->field("curves.1.preInfinityName")->asString(), "cycle");
    EXPECT_EQ(curv->field("curves.1.postInfinityName")->asString(), "oscillate");
}

TEST(AnimChunks, ReferencesOutsideTheirTablesAndFalseCountsAreProblems)
{
    // Each case changes one field of a fresh Mad, so the problem it expects comes from that single
    // change.
    struct Case {
        const char* what;
        void (*change)(Mad&);
        const char* problem;
    };
    // Offset 2 falls inside "Walk". Offsets 99 and 44 lie past the 42-byte table. Curve index 2 is
    // past the two curves. The 0xff counts claim 255 items that the chunk cannot hold. Trimming 3
    // bytes leaves the last infinity type with 1 of its 4 bytes.
    const Case cases[] = {
        {"marker name inside a string", [](Mad& m) { m.mark[0] = 2; }, "marker 0: string offset 2 is not the start"},
        {"joint name past the table", [](Mad& m) { m.mark[24] = 99; }, "marker 0 mapping 0: string offset 99"},
        {"curve index past CURV", [](Mad& m) { m.mark[48] = 2; }, "curve index 2 is outside the 2 curve(s)"},
        {"curve name past the table", [](Mad& m) { m.curv[0] = 44; }, "curve 0: string offset 44"},
        {"unterminated string", [](Mad& m) { m.stri.back() = 'X'; }, "is not terminated by a zero byte"},
        {"curve count", [](Mad& m) { m.info[8] = 3; }, "CURV holds 2 curve(s), INFO counts 3"},
        {"marker count", [](Mad& m) { m.info[4] = 2; }, "MARK holds 1 marker(s), INFO counts 2"},
        {"mapping count", [](Mad& m) { m.info[12] = 1; }, "MARK holds 2 mapping(s) of 3 curve(s), INFO counts 1 of 3"},
        {"missing MARK", [](Mad& m) { m.withMark = false; }, "INFO counts 1 marker(s) but the file has no MARK chunk"},
        {"key count", [](Mad& m) { m.curv[4] = 0xff; }, "keys: count 255"},
        {"mapping count in MARK", [](Mad& m) { m.mark[20] = 0xff; }, "mappings: count 255"},
        {"cut record", [](Mad& m) { m.curv.resize(m.curv.size() - 3); }, "post-infinity type needs 4 byte(s)"},
    };
    // A new Mad for each case keeps edits from piling up. Only part of each message is matched, so
    // the surrounding wording may change.
    for (const Case& c : cases) {
        Mad m;
        c.change(m);
        const cr::ChunkFile f = cr::parseChunkBytes(m.bytes());
        EXPECT_FALSE(f.ok()) << c.what;
        EXPECT_NE(f.problemText().find(c.problem), std::string::npos) << c.what << "\n" << f.problemText();
    }
}

TEST(AnimChunks, CheckFailsOnABadReference)
{
    // mkdtemp fills in the XXXXXX in place, so tmpl then names the directory it created.
    char tmpl[] = "/tmp/vl2animchunks.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl, good = dir + "/good.mad", bad = dir + "/bad.mad";
    Mad m;
    // A braced list is evaluated left to right. The good bytes are therefore built first, and then
    // the comma expression sets curv[0] to 15 and builds the bad ones. Offset 15 lies inside
    // Walk_translateX, which starts at 14.
    for (const auto& [path, bytes] : {std::pair<std::string, Bytes>{good, m.bytes()},
                                      std::pair<std::string, Bytes>{bad, (m.curv[0] = 15, m.bytes())}}) {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const std::string tool = shellQuote(std::string(VL2_BIN_DIR) + "/vl2inspect");
    auto check = [&](const std::string& path) {
        // stdout and stderr both go to one file, which each call overwrites, so it is read right
        // after each check.
        const int raw = std::system((tool + " --check " + shellQuote(path) + " >" + shellQuote(dir + "/out") + " 2>&1").c_str());
        // The result is -1 when the program did not exit normally, for example when a signal
        // killed it, so it never passes as 0.
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    };
    EXPECT_EQ(check(good), 0) << slurp(dir + "/out");
    EXPECT_NE(check(bad), 0);
    EXPECT_NE(slurp(dir + "/out").find("curve 0: string offset 15 is not the start of a string in STRI"),
              std::string::npos)
        << slurp(dir + "/out");
    std::system(("rm -rf " + shellQuote(dir)).c_str());
}

Bytes nisFile(const Bytes& path)
{
    // INFO's middle value is -3 stored as its two's-complement 32-bit pattern; the decoder reads
    // it back signed as startFrame.
    return form("NIS ", cat({plain("NAME", str("Velmora2 NIS File")), plain("VERS", le(256)),
                             plain("INFO", cat({le(30), le(std::uint32_t(-3)), le(59)})),
                             plain("ANIM", cat({le(1), lestr("ship_translateX"), le(1), key(0.5, 3), le(1), le(0)})),
                             plain("NURB", cat({le(1), lestr("|path|pathShape"), le(1), le(1), le(2),          //
                                                le64(0), le64(0), le64(0), le64(1), le64(5), le64(0), le64(0), le64(1),  //
                                                le(2), le64(0), le64(1)})),
                             plain("PATH", path)}));
}

TEST(AnimChunks, CinematicFileDecodes)
{
    // The record ends with a span count of 2 and then two 8-byte span lengths. The cut below
    // depends on that tail.
    const Bytes path = cat({le(1), lestr("motionPath1"), Bytes{1}, le(0), le(1), lestr("motionPath1_uValue"), lestr(""),
                            lestr(""), lestr(""), le64(0.25), le64(2), lestr("|path|pathShape"), Bytes{0}, le(2),
                            le64(1.5), le64(3.5)});
    const cr::ChunkFile f = cr::parseChunkBytes(nisFile(path));
    ASSERT_TRUE(f.ok()) << f.problemText();
    EXPECT_EQ(f.find("NIS /INFO")->field("startFrame")->asInt(), -3);
    EXPECT_EQ(f.find("NIS /ANIM")->field("curves.0.name")->asString(), "ship_translateX");
    EXPECT_DOUBLE_EQ(f.find("NIS /ANIM")->field("curves.0.keys.0.time")->asDouble(), 0.5);
    const cr::Chunk* nurb = f.find("NIS /NURB");
    EXPECT_EQ(nurb->field("curves.0.formName")->asString(), "open");
    EXPECT_DOUBLE_EQ(nurb->field("curves.0.cvs.1.0")->asDouble(), 5.0);
    EXPECT_DOUBLE_EQ(nurb->field("curves.0.knots.1")->asDouble(), 1.0);
    const cr::Chunk* p = f.find("NIS /PATH");
    EXPECT_EQ(p->field("paths.0.follow")->asInt(), 1);
    EXPECT_EQ(p->field("paths.0.upAxis")->asInt(), 1);
    EXPECT_EQ(p->field("paths.0.uValueDriver")->asString(), "motionPath1_uValue");
    EXPECT_EQ(p->field("paths.0.curve")->asString(), "|path|pathShape");
    EXPECT_DOUBLE_EQ(p->field("paths.0.spanLengths.1")->asDouble(), 3.5);

    // A span count the chunk cannot hold.
    Bytes cut = path;
    // size - 20 is the low byte of the span count, because 16 bytes of doubles follow it. The
    // count now claims 9 spans, which need 72 bytes where 16 remain.
    cut[cut.size() - 20] = 9;
    const cr::ChunkFile g = cr::parseChunkBytes(nisFile(cut));
    EXPECT_NE(g.problemText().find("span lengths: count 9"), std::string::npos) << g.problemText();
}

TEST(AnimChunks, CinematicActorsDecode)
{
    const Bytes placement = cat({le64(1), le64(2), le64(3), le64(0.5), le64(0), le64(0)});
    const Bytes drivers = cat({lestr("a1"), lestr(""), lestr(""), lestr(""), lestr(""), lestr("rz")});
    const Bytes lead = cat({le(1), lestr("|ship"), lestr("motionPath1"), drivers, placement, Bytes{0x20, 0x5A, 0x59, 0x58}});
    // Two followers. The second one has an empty leader and a rotation order of four zero bytes,
    // which reads back as none.
    const Bytes folw = cat({le(2),                                                                            //
                            lestr("|ship|wing"), lestr("|ship"), lestr("fighter"), lestr("Red"), drivers, placement,
                            Bytes{0x20, 0x58, 0x59, 0x5A},                                                    //
                            lestr("|drone"), lestr(""), lestr("UNKNOWN"), lestr(""), drivers, placement, le(0)});
    // The five doubles end with the near and far planes. verticalSize is the third (24) and far is
    // the last (1000).
    const Bytes cmra = cat({le(1), lestr("perspShape1"), lestr("|persp1"), lestr("|aim"), lestr("look_twist"), lestr(""),
                            le64(35), le64(36), le64(24), le64(0.1), le64(1000)});
    const Bytes file = form("NIS ", cat({plain("NAME", str("Velmora2 NIS File")), plain("VERS", le(256)),
                                         plain("INFO", cat({le(24), le(1), le(10)})), plain("LEAD", lead),
                                         plain("FOLW", folw), plain("CMRA", cmra)}));
    const cr::ChunkFile f = cr::parseChunkBytes(file);
    ASSERT_TRUE(f.ok()) << f.problemText();
    const cr::Chunk* l = f.find("NIS /LEAD");
    EXPECT_EQ(l->field("leaders.0.name")->asString(), "|ship");
    EXPECT_EQ(l->field("leaders.0.motionPath")->asString(), "motionPath1");
    EXPECT_EQ(l->field("leaders.0.drivers.5")->asString(), "rz");
    EXPECT_DOUBLE_EQ(l->field("leaders.0.rotation.0")->asDouble(), 0.5);
    EXPECT_EQ(l->field("leaders.0.rotationOrderName")->asString(), "XYZ");
    const cr::Chunk* fw = f.find("NIS /FOLW");
    EXPECT_EQ(fw->field("followers.0.sobType")->asString(), "fighter");
    EXPECT_EQ(fw->field("followers.0.rotationOrderName")->asString(), "ZYX");
    EXPECT_EQ(fw->field("followers.1.leader")->asString(), "");
    EXPECT_EQ(fw->field("followers.1.rotationOrderName")->asString(), "none");
    const cr::Chunk* c = f.find("NIS /CMRA");
    EXPECT_EQ(c->field("cameras.0.transform")->asString(), "|persp1");
    EXPECT_EQ(c->field("cameras.0.twistDriver")->asString(), "look_twist");
    EXPECT_DOUBLE_EQ(c->field("cameras.0.verticalSize")->asDouble(), 24.0);
    EXPECT_DOUBLE_EQ(c->field("cameras.0.far")->asDouble(), 1000.0);

    // A follower count the chunk cannot hold, and a record cut short.
    Bytes lying = folw;
    // Byte 0 is the follower count, raised from 2 to 40.
    lying[0] = 40;
    EXPECT_NE(cr::parseChunkBytes(form("NIS ", plain("FOLW", lying))).problemText().find("followers: count 40"),
              std::string::npos);
    // Drops the last 8 bytes, the far-plane double, so the camera record ends short and the file
    // is not ok.
    const Bytes cut(cmra.begin(), cmra.end() - 8);
    EXPECT_FALSE(cr::parseChunkBytes(form("NIS ", plain("CMRA", cut))).ok());
}

}  // namespace
