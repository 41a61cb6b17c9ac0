// The bounds probe: its walk over model files built byte by byte here (not by
// the exporter's writer, nor by the reader under test), and the command run
// through the headless host on files under a data root.
#include "BoundsProbeCommand.h"
#include "BoundsReader.h"

#include <gtest/gtest.h>
#include <vl2test/batch_run.h>
#include <vl2test/chunk_bytes.h>

#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

using namespace vl2test;

// The bounding-volume chunk as the exporter lays it out: two strings, eight
// corners (minimum first, maximum seventh, the rest zero), no records.
Bytes boundingVolume(float x0, float y0, float z0, float x1, float y1, float z1) {
    Bytes corners;
    for (int i = 0; i < 8; ++i) {
        const bool lo = i == 0, hi = i == 6;
        for (float v : {lo ? x0 : hi ? x1 : 0.f, lo ? y0 : hi ? y1 : 0.f, lo ? z0 : hi ? z1 : 0.f})
            corners = cat({corners, lef(v)});
    }
    return plain("BNDV", cat({lestr("Whole"), lestr("Root"), le(8), corners, le(0)}));
}

// A model file around the given DTRM contents, with the forms before it that
// the walk has to skip.
Bytes modelFile(const Bytes& details) {
    return cat({form("VERS", le(512)), form("NAME", str("Velmora2 Multi Mesh File")),
                form("HVMD", cat({nrml("MULT", 3, Bytes(40, 0x7f)), plain("BMSH", Bytes(13, 1))})),
                form("DTRM", details), form("INFO", plain("OWNR", lestr("someone")))});
}

struct Read {
    bool ok;
    vl2probe::BoundsBox box;
    std::string problem;
};
Read probe(const Bytes& file) {
    Read r;
    r.ok = vl2probe::readBoundsBox(file.data(), file.size(), r.box, &r.problem);
    return r;
}

TEST(BoundsReader, BoxFromTheBoundingVolumeInsideTheDetailsForm) {
    const Read r = probe(modelFile(cat({plain("HIER", Bytes(9, 2)), boundingVolume(-1, -2, -3, 1, 2, 3),
                                        form("COLD", lestr("Root"))})));
    ASSERT_TRUE(r.ok) << r.problem;
    ASSERT_TRUE(r.box.found);
    const float want[4][3] = {{-1, -2, -3}, {1, 2, 3}, {1, 2, 3}, {0, 0, 0}};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(r.box.minimum[c], want[0][c]);
        EXPECT_EQ(r.box.maximum[c], want[1][c]);
        EXPECT_EQ(r.box.halfExtents[c], want[2][c]);
        EXPECT_EQ(r.box.centre[c], want[3][c]);
    }
    // Off-centre: centre and half extents follow the corners.
    const Read s = probe(modelFile(boundingVolume(2, 0, -8, 6, 1, -2)));
    ASSERT_TRUE(s.ok) << s.problem;
    EXPECT_EQ(s.box.centre[0], 4);
    EXPECT_EQ(s.box.centre[2], -5);
    EXPECT_EQ(s.box.halfExtents[1], 0.5f);
}

TEST(BoundsReader, ModelsWithoutTheChunkGiveAZeroBox) {
    struct Case {
        const char* what;
        Bytes file;
    };
    const Case cases[] = {
        {"no details form", cat({form("VERS", le(512)), form("HVMD", boundingVolume(1, 1, 1, 2, 2, 2))})},
        {"details form without the chunk", modelFile(plain("HIER", Bytes(4, 0)))},
        {"chunk in a form nested in the details", modelFile(form("XTRA", boundingVolume(1, 1, 1, 2, 2, 2)))},
        {"details as a versioned chunk", cat({nrml("DTRM", 1, boundingVolume(1, 1, 1, 2, 2, 2))})},
        {"empty file", Bytes()},
    };
    for (const Case& c : cases) {
        const Read r = probe(c.file);
        EXPECT_TRUE(r.ok) << c.what << ": " << r.problem;
        EXPECT_FALSE(r.box.found) << c.what;
        for (int k = 0; k < 3; ++k) EXPECT_EQ(r.box.maximum[k], 0) << c.what;
    }
    // A nested form is walked past, not into; its chunk is found after it.
    const Read r = probe(modelFile(cat({form("XTRA", boundingVolume(7, 7, 7, 9, 9, 9)), boundingVolume(0, 0, 0, 1, 1, 1)})));
    ASSERT_TRUE(r.ok) << r.problem;
    EXPECT_EQ(r.box.maximum[0], 1);
}

TEST(BoundsReader, TruncatedAndHostileFilesFailWithoutReadingPastTheData) {
    const Bytes good = modelFile(boundingVolume(-1, -2, -3, 1, 2, 3));
    // Every cut inside the details form fails; cuts between top-level chunks
    // are files that simply end early.
    const std::size_t dtrmSize = form("DTRM", boundingVolume(0, 0, 0, 0, 0, 0)).size();
    const std::size_t dtrmStart = good.size() - dtrmSize - form("INFO", plain("OWNR", lestr("someone"))).size();
    for (std::size_t n = dtrmStart + 1; n < dtrmStart + dtrmSize; ++n) {
        const Bytes cut(good.begin(), good.begin() + long(n));
        EXPECT_FALSE(probe(cut).ok) << "cut at " << n;
    }

    auto bndv = [](const Bytes& contents) { return modelFile(plain("BNDV", contents)); };
    const Bytes eightCorners(8 * 12, 0);
    struct Case {
        const char* what;
        Bytes file;
        const char* problem;
    };
    const Case cases[] = {
        {"top-level size past the end", cat({str("FORM"), be(0xfffffff0u), str("DTRM")}), "claims"},
        {"child larger than its form", modelFile(cat({str("BNDV"), be(200), Bytes(20, 0)})), "claims"},
        {"form size smaller than its identifier", cat({str("FORM"), be(2), str("DTRM")}), "too short"},
        {"header cut short", cat({str("FORM"), Bytes(2, 0)}), "runs past"},
        {"form identifier missing", cat({str("FORM"), be(4)}), "too short"},
        {"name length past the chunk", bndv(cat({le(0xffffffffu)})), "wanted"},
        {"corner count larger than the chunk", bndv(cat({lestr("W"), lestr("R"), le(0x40000000u), eightCorners})),
         "more corners"},
        {"too few corners", bndv(cat({lestr("W"), lestr("R"), le(2), Bytes(24, 0), le(0)})), "2 corners"},
        {"record count larger than the chunk", bndv(cat({lestr("W"), lestr("R"), le(8), eightCorners, le(1000)})),
         "wanted"},
        {"record value count larger than the chunk",
         bndv(cat({lestr("W"), lestr("R"), le(8), eightCorners, le(1), Bytes(16, 0), le(0xffffffffu)})), "more values"},
        {"no record count", bndv(cat({lestr("W"), lestr("R"), le(8), eightCorners})), "inside a value"},
    };
    for (const Case& c : cases) {
        const Read r = probe(c.file);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_FALSE(r.box.found) << c.what;
        EXPECT_NE(r.problem.find(c.problem), std::string::npos) << c.what << ": " << r.problem;
    }
    // Records after the corners are walked over and the box still read.
    const Read r = probe(bndv(cat({lestr("W"), lestr("R"), le(8), eightCorners, le(2), Bytes(16, 0), le(1), le(5),
                                   Bytes(16, 0), le(0)})));
    EXPECT_TRUE(r.ok) << r.problem;
    EXPECT_TRUE(r.box.found);
}

TEST(BoundsProbePath, DefaultShipFolderOrTheDirectoryAsGiven) {
    EXPECT_EQ(vl2probe::modelPath("R", "M", "None"), MString("R\\data\\Ship\\M\\M.vlm"));
    EXPECT_EQ(vl2probe::modelPath("C:\\game", "Frigate", "\\data\\Station\\"),
              MString("C:\\game\\data\\Station\\Frigate\\Frigate.vlm"));
    EXPECT_EQ(vl2probe::modelPath("R", "M", "sub"), MString("RsubM\\M.vlm"));  // verbatim: no separator added
}

class BoundsProbeCommand : public BatchTest {
protected:
    void writeModel(const std::string& relative, const Bytes& bytes) {
        std::string path = dir;
        std::size_t start = 0;
        for (std::size_t slash; (slash = relative.find('/', start)) != std::string::npos; start = slash + 1) {
            path += "/" + relative.substr(start, slash - start);
            mkdir(path.c_str(), 0755);
        }
        std::ofstream(dir + "/" + relative, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                   std::streamsize(bytes.size()));
    }
    // Runs `mel` after making node "box" with the three size attributes at 9.
    BatchRun run(const std::string& mel, bool withRoot = true) {
        const std::string setup =
            "createNode transform -n box; for ($a in {\"width\", \"height\", \"depth\"}) "
            "{ addAttr -ln $a -at double box; setAttr (\"box.\" + $a) 9; }";
        return vl2batch({"-command", setup + mel}, withRoot ? "VL2_ROOT=" + shellQuote(dir) : "env -u VL2_ROOT");
    }
    static std::string sizes() { return "print(`getAttr box.width` + \" \" + `getAttr box.height` + \" \" + `getAttr box.depth` + \"\\n\");"; }
};

TEST_F(BoundsProbeCommand, SetsWidthHeightAndDepthFromTheDefaultShipFolder) {
    // Spelled in other cases on disk, as data copied from Windows often is.
    writeModel("DATA/ship/Probe/probe.VLM", modelFile(boundingVolume(-1, -2, -3, 1, 2, 3)));
    BatchRun r = run("BoundsProbe -n box -f Probe;" + sizes());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("2 4 6\n"), std::string::npos) << r.out;

    // -d names the folder below the root; flags in any order.
    writeModel("data/Station/Ring/Ring.vlm", modelFile(boundingVolume(0, 0, 0, 0.5, 10, 100)));
    r = run("BoundsProbe -f Ring -d \"\\\\data\\\\Station\\\\\" -n box;" + sizes());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("0.5 10 100\n"), std::string::npos) << r.out;

    // A model without a bounding volume sets all three to 0.
    writeModel("data/Ship/Bare/Bare.vlm", modelFile(plain("HIER", Bytes(4, 0))));
    r = run("BoundsProbe -n box -f Bare;" + sizes());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("0 0 0\n"), std::string::npos) << r.out;
}

TEST_F(BoundsProbeCommand, BadFlagsMissingAndMalformedFilesFailAndChangeNothing) {
    writeModel("data/Ship/Probe/Probe.vlm", modelFile(boundingVolume(-1, -2, -3, 1, 2, 3)));
    writeModel("data/Ship/Broken/Broken.vlm", modelFile(cat({str("BNDV"), be(500), Bytes(10, 0)})));
    struct Case {
        const char* mel;
        const char* error;
        bool withRoot;
    };
    const Case cases[] = {
        {"BoundsProbe -n box -x Probe", "Invalid flag: -x", true},
        {"BoundsProbe -n box -f Probe -width 3", "Invalid flag: -width", true},
        {"BoundsProbe -n box -f Nowhere", "cannot read the model file", true},
        {"BoundsProbe -n box -f Broken", "is not a readable model file", true},
        {"BoundsProbe -n box -f Probe", "VL2_ROOT is not set", false},
    };
    for (const Case& c : cases) {
        const BatchRun r = run(std::string("if (catch(`") + c.mel + "`)) print \"failed\\n\";" + sizes(), c.withRoot);
        EXPECT_NE(r.out.find("failed\n9 9 9\n"), std::string::npos) << c.mel << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << c.mel << "\n" << r.err;
    }
}

TEST_F(BoundsProbeCommand, NodeNameIsQuotedIntoTheAttributeCommands) {
    // A name that would end the quoted text reaches setAttr as one word and
    // names no node: nothing else runs.
    writeModel("data/Ship/Probe/Probe.vlm", modelFile(boundingVolume(-1, -2, -3, 1, 2, 3)));
    const BatchRun r = run("BoundsProbe -n \"box.width\\\" 1; print \\\"injected\\\"; //\" -f Probe;" + sizes());
    EXPECT_EQ(r.out.find("injected"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("9 9 9\n"), std::string::npos) << r.out << r.err;
}

}  // namespace
