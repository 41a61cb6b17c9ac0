/*
 * Unit tests that pin down how ExportOptions::parse reads semicolon-separated key=value items, and
 * how the export helpers turn values into log words, file names, folders, error-log commands and
 * owner records. Each options test builds an ExportOptions, calls parse one or more times, and
 * checks the fields afterwards. Several tests show that fields set by one parse call carry into
 * the next, while the problem list is rebuilt on every call. Table-driven cases stream their
 * option string into each expectation, so a failure names its row.
 */
#include "ExportDriver.h"
#include "ExportOptions.h"
#include "ModelTranslator.h"

#include <gtest/gtest.h>

namespace {

using vl2::ExportOptions;

// An empty option string leaves every checked field at its initial value: a Ship exported as Multi
// with DXT5 textures, with every listed switch on except lights.
TEST(ExportOptions, InitialValuesExportAShipAsMultiWithDxt5) {
    ExportOptions o;
    o.parse("");
    EXPECT_EQ(o.exportType, vl2::Ship);
    EXPECT_EQ(o.meshFormat, vl2::Multi);
    EXPECT_EQ(o.textureFormat, vl2::DXT5);
    EXPECT_TRUE(o.vl2_joints && o.vl2_bounding && o.vl2_enginetrails && o.vl2_navlights && o.vl2_markers &&
                o.vl2_damagepoints);
    EXPECT_FALSE(o.vl2_lights);
}

// Each row parses its options on top of a Ship. The expected mesh formats show that a recognised
// export type decides the format even when geometryType is also given. The exportType=0 row
// expects the type to become -1 and lets geometryType=3 choose Validate.
TEST(ExportOptions, ExportTypeTableOverridesTheGeometryType) {
    struct Case {
        const char* options;
        int exportType, meshFormat;
        bool joints, markers, lights;
    };
    const Case cases[] = {
        {"exportType=2;geometryType=3", vl2::Particle, vl2::Simple, false, false, false},
        {"exportType=0;geometryType=3", -1, vl2::Validate, true, true, false},  // out of range: geometry type applies
        {"exportType=3", vl2::Background, vl2::Multi, true, false, true},
        {"exportType=4;geometryType=1", vl2::BackgroundNoMesh, vl2::Multi, true, false, true},
        {"exportType=5", vl2::Wireframe, vl2::WireframeFormat, false, false, false},
        {"exportType=9;geometryType=6", 8, vl2::Basic, true, true, false},
        {"exportType=1;geometryType=1", vl2::Ship, vl2::Multi, true, true, false},
    };
    for (const Case& c : cases) {
        ExportOptions o;  // a Ship's switches are what an out-of-range type leaves unchanged
        o.parse("exportType=1");
        o.parse(c.options);
        EXPECT_EQ(o.exportType, c.exportType) << c.options;
        EXPECT_EQ(o.meshFormat, c.meshFormat) << c.options;
        EXPECT_EQ(o.vl2_joints, c.joints) << c.options;
        EXPECT_EQ(o.vl2_markers, c.markers) << c.options;
        EXPECT_EQ(o.vl2_lights, c.lights) << c.options;
    }
}

// Items are parsed one call at a time, so each expectation also shows that the previous call's
// value persisted. For mergeVertices only 1 reads true and 2 reads false. For normalMapping, 3
// gives 2 and 1 gives 0, while 4 leaves the old value. For primitiveType, 7 keeps Strips.
TEST(ExportOptions, ItemRulesAndPersistence) {
    ExportOptions o;
    o.parse("mergeVertices=0");
    EXPECT_FALSE(o.mergeVertices);
    o.parse("mergeVertices=1");
    EXPECT_TRUE(o.mergeVertices);
    o.parse("mergeVertices=2");
    EXPECT_FALSE(o.mergeVertices);

    o.parse("normalMapping=3");
    EXPECT_EQ(o.normalMapping, 2);
    o.parse("normalMapping=4");  // unchanged
    EXPECT_EQ(o.normalMapping, 2);
    o.parse("normalMapping=1");
    EXPECT_EQ(o.normalMapping, 0);

    o.parse("primitiveType=1");
    EXPECT_EQ(o.primitiveKind, vl2::PrimitiveKind::Strips);
    o.parse("primitiveType=7");
    EXPECT_EQ(o.primitiveKind, vl2::PrimitiveKind::Strips);
    o.parse("primitiveType=2");
    EXPECT_EQ(o.primitiveKind, vl2::PrimitiveKind::Lists);

    // Malformed items are skipped; keys are case-sensitive; non-numbers read as 0.
    o.parse("textureFormat=1;;garbage;TextureFormat=4;textureFormat");
    // Only the first item takes effect. The empty item, the keyless item, the capitalised key and
    // the valueless key are all skipped.
    EXPECT_EQ(o.textureFormat, vl2::DXT1);
    o.parse("textureFormat=abc");
    // "abc" reads as 0, and the expected -1 is what a value of 0 becomes. The word table reports
    // that value as Unknown.
    EXPECT_EQ(o.textureFormat, -1);
    EXPECT_STREQ(vl2::textureFormatWord(o.textureFormat), "Unknown");
}

// Encoder words and thread counts are taken as given; anything else keeps
// the value and is kept as a problem the export warns about.
TEST(ExportOptions, TextureEncoderAndThreads) {
    struct Case {
        const char* options;
        vl2::s3tc::Quality encoder;
        int threads;
        std::size_t problems;
    };
    // A bad item adds one problem each. The "fastest"/-2 row and the "Cluster"/"2x" row therefore
    // expect two problems, and neither row changes the encoder or the thread count. A count of 0
    // is accepted, while -2 and 257 are not. Encoder words are matched case-sensitively.
    const Case cases[] = {
        {"", vl2::s3tc::kDefaultQuality, 0, 0},
        {"textureEncoder=cluster;textureThreads=3", vl2::s3tc::Quality::ClusterFit, 3, 0},
        {"textureEncoder=range", vl2::s3tc::Quality::RangeFit, 0, 0},
        {"textureEncoder=iterative;textureThreads=0", vl2::s3tc::Quality::IterativeClusterFit, 0, 0},
        {"textureEncoder=stb", vl2::s3tc::Quality::Stb, 0, 0},
        {"textureEncoder=fastest;textureThreads=-2", vl2::s3tc::kDefaultQuality, 0, 2},
        {"textureEncoder=Cluster;textureThreads=2x", vl2::s3tc::kDefaultQuality, 0, 2},
        {"textureThreads=257", vl2::s3tc::kDefaultQuality, 0, 1},
    };
    for (const Case& c : cases) {
        ExportOptions o;
        o.parse(c.options);
        EXPECT_EQ(o.textureEncoder, c.encoder) << c.options;
        EXPECT_EQ(o.textureThreads, c.threads) << c.options;
        EXPECT_EQ(o.problems.size(), c.problems) << c.options;
    }
    // Checks the exact wording of an unknown-encoder problem, then shows that the next parse, even
    // an empty one, starts with no problems.
    ExportOptions o;
    o.parse("textureEncoder=fastest");
    ASSERT_EQ(o.problems.size(), 1u);
    EXPECT_EQ(o.problems[0], "unknown texture encoder 'fastest', using 'stbhq'");
    o.parse("");
    EXPECT_TRUE(o.problems.empty());
}

TEST(ExportOptions, LogWords) {
    // The words are expected exactly as the helpers return them. A Basic mesh format and export
    // type 7 both map to Unknown.
    EXPECT_STREQ(vl2::meshFormatWord(vl2::Multi), "Muli");
    EXPECT_STREQ(vl2::meshFormatWord(vl2::Basic), "Unknown");
    EXPECT_STREQ(vl2::exportTypeWord(7), "Unknown");
    EXPECT_STREQ(vl2::textureFormatWord(vl2::RGBA32), "32bit rgba");
    // A Validate export has no model file name, so the helper returns null rather than a word.
    EXPECT_EQ(vl2::modelFileName(vl2::Validate), nullptr);
    EXPECT_STREQ(vl2::modelFileName(vl2::Progressive), "Velmora2 Variable Mesh File");
}

// The .vlm suffix is removed case-insensitively, and only when a name precedes it, so ".vlm" stays
// whole. Only the last suffix goes: "a.b.vlm" becomes "a.b". The output folder is the text before
// the last slash. It is empty when there is no slash, and also for a path whose folder name is 520
// characters long.
TEST(ModelFileNaming, BaseNameAndFolder) {
    struct Case { const char* shortName; const char* base; };
    const Case cases[] = {
        {"ship.vlm", "ship"}, {"Ship.VLM", "Ship"}, {"ship.txt", "ship.txt"},
        {".vlm", ".vlm"}, {"ship", "ship"}, {"a.b.vlm", "a.b"},
    };
    for (const Case& c : cases) EXPECT_EQ(vl2::modelBaseName(c.shortName), c.base) << c.shortName;
    EXPECT_EQ(vl2::modelOutputDirectory("/data/ships/ship.vlm"), "/data/ships");
    EXPECT_EQ(vl2::modelOutputDirectory("ship.vlm"), "");
    EXPECT_EQ(vl2::modelOutputDirectory(MString(("/" + std::string(520, 'd') + "/x.vlm").c_str())), "");
}

// Each newline in the two message strings becomes '#'. Quotes and backslashes inside them are
// escaped with a backslash, and the command ends with one newline.
TEST(ErrorLogHandOff, NewlinesBecomeHashesAndQuotesStayInsideTheStrings) {
    EXPECT_EQ(vl2::errorLogCommand("ship.vlm", "", ""), "vl2ErrorLog(\"ship.vlm\", \"\", \"\")\n");
    EXPECT_EQ(vl2::errorLogCommand("ship.vlm", "one\ntwo\n", ""), "vl2ErrorLog(\"ship.vlm\", \"one#two#\", \"\")\n");
    EXPECT_EQ(vl2::errorLogCommand("s.vlm", "", "bad \"x\" in C:\\a\n"),
              "vl2ErrorLog(\"s.vlm\", \"\", \"bad \\\"x\\\" in C:\\\\a#\")\n");
}

// A record is a count in its first byte, three more bytes, then the name with its terminator.
// "ann" has count 4 and size 8. A 40-character name is cut, giving count 32 and size 36.
TEST(OwnerRecord, CountIncludesTheTerminator) {
    std::string r = vl2::ownerRecord("ann");
    ASSERT_EQ(r.size(), 8u);
    EXPECT_EQ(r[0], 4);
    EXPECT_EQ(r.substr(4), std::string("ann\0", 4));
    std::string longName(40, 'x');
    r = vl2::ownerRecord(longName);
    EXPECT_EQ(static_cast<unsigned char>(r[0]), 32u);
    EXPECT_EQ(r.size(), 36u);
}

}  // namespace
