#pragma once
// Scenes, files and readers the tile tools' tests share. Blocks in the hidden
// layer are read back with the small reader below, written apart from the
// tools' own codec; layers are listed by ImageMagick.
#include <layered_image/LayeredImage.h>

#include <maya/MFloatArray.h>
#include <maya/MFloatPointArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>
#include <maya/MSelectionList.h>

#include <vl2test/files.h>
#include <vl2test/plugin_scene_test.h>

#include <platform/platform.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace tiletest {

inline const char kPlugin[] = "TileTools";

using P3 = std::array<double, 3>;

// Little-endian fields of a hidden block, with a flag for reading past its end.
struct BlockReader {
    std::vector<std::uint8_t> bytes;
    std::size_t pos = 0;
    bool overrun = false;

    std::uint32_t u32() {
        if (pos + 4 > bytes.size()) {
            overrun = true;
            return 0;
        }
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | bytes[pos + std::size_t(i)];
        pos += 4;
        return v;
    }
    float f32() {
        std::uint32_t v = u32();
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    std::string text() {
        std::uint32_t n = u32();
        if (pos + n > bytes.size()) {
            overrun = true;
            return "";
        }
        std::string s(bytes.begin() + long(pos), bytes.begin() + long(pos + n));
        pos += n;
        return s;
    }
    bool atEnd() const { return !overrun && pos == bytes.size(); }
};

// Writes blocks for the import tests by hand.
struct BlockWriter {
    std::vector<std::uint8_t> bytes;
    BlockWriter& u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(std::uint8_t(v >> (8 * i)));
        return *this;
    }
    BlockWriter& f32(float f) {
        std::uint32_t v;
        std::memcpy(&v, &f, 4);
        return u32(v);
    }
    BlockWriter& text(const std::string& s) {
        u32(std::uint32_t(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
};

// Layer names as ImageMagick reads them (the merged image first).
inline std::vector<std::string> magickLayers(const std::string& path) {
    const std::string cmd = "identify -format '[%l]\\n' " + vl2test::shellQuote(path) + " 2>/dev/null";
    std::vector<std::string> names;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, p)) {
            std::string s(line);
            const auto open = s.find('['), close = s.rfind(']');
            if (open != std::string::npos && close != std::string::npos && close > open)
                names.push_back(s.substr(open + 1, close - open - 1));
        }
        pclose(p);
    }
    return names;
}

inline std::string runTool(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(("(" + cmd + ") 2>&1").c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// A plain layered image with one painted layer.
inline void writePsd(const std::string& path, int width, int height) {
    vl2::LayeredImage image(width, height);
    image.addLayer("$diffuse");
    ASSERT_TRUE(image.save(path)) << path;
}

// The bytes of the hidden goblin layer (empty when there is none).
inline BlockReader hiddenBlock(const std::string& path) {
    vl2::LayeredImage image;
    BlockReader r;
    if (!image.load(path)) return r;
    if (auto data = image.loadLayerData("GoblinGeometry")) r.bytes = *data;
    return r;
}

class TileFixture : public vl2test::PluginSceneTest<kPlugin> {
protected:
    void SetUp() override {
        vl2test::PluginSceneTest<kPlugin>::SetUp();
        char tmpl[] = "/tmp/vl2tiles.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::system(("rm -rf " + vl2test::shellQuote(dir)).c_str());
        vl2test::PluginSceneTest<kPlugin>::TearDown();
    }

    // MEL that must succeed, with what the plug-in printed to standard output.
    std::string printed(const std::string& mel, bool expectOk = true) {
        testing::internal::CaptureStdout();
        const auto r = run(mel);
        std::fflush(stdout);
        const std::string text = testing::internal::GetCapturedStdout();
        EXPECT_EQ(r.ok, expectOk) << mel << "\n  error: " << r.error << "\n  output: " << text;
        return text;
    }

    // A transform `name` holding a new mesh (optionally with one UV per vertex).
    static void makeMesh(const std::string& name, const std::vector<P3>& points, const std::vector<int>& counts,
                         const std::vector<int>& connects, const std::vector<std::array<float, 2>>& uvs = {}) {
        MFloatPointArray p;
        for (const P3& q : points) p.append(MFloatPoint(float(q[0]), float(q[1]), float(q[2])));
        MIntArray c, k;
        for (int n : counts) c.append(n);
        for (int n : connects) k.append(n);
        MFnMesh fn;
        MStatus status;
        MObject transform = fn.create(int(points.size()), int(counts.size()), p, c, k, MObject::kNullObj, &status);
        ASSERT_TRUE(bool(status)) << name;
        if (!uvs.empty()) {
            MFloatArray us, vs;
            for (const auto& uv : uvs) {
                us.append(uv[0]);
                vs.append(uv[1]);
            }
            fn.setUVs(us, vs);
            fn.assignUVs(c, k);
        }
        MFnDependencyNode(transform).setName(name.c_str());
        MFnDependencyNode(MFnDagNode(transform).child(0)).setName((name + "Shape").c_str());
    }

    // Text as a MEL string literal.
    static std::string melString(const std::string& s) {
        std::string r = "\"";
        for (char c : s) {
            if (c == '"' || c == '\\') r += '\\';
            r += c;
        }
        return r + "\"";
    }

    // A tile: a 10 x 10 base plane at the origin showing `texture` through a file node.
    void makeTile(const std::string& tile, const std::string& texture) {
        ok("polyPlane -n " + tile + "_base -w 10 -h 10 -sx 1 -sy 1; group -n " + tile + " " + tile + "_base;"
           "shadingNode -asTexture file -n " + tile + "_file; setAttr -type \"string\" " + tile +
           "_file.fileTextureName \"" + texture + "\";"
           "shadingNode -asShader lambert -n " + tile + "_mat;"
           "sets -renderable true -noSurfaceShader true -empty -name " + tile + "_SG;"
           "connectAttr -f " + tile + "_mat.outColor " + tile + "_SG.surfaceShader;"
           "connectAttr " + tile + "_file.outColor " + tile + "_mat.color;"
           "sets -e -forceElement " + tile + "_SG " + tile + "_base;");
    }

    // A goblin of two quads sharing an edge (6 vertices) under `parent`.
    void makeStrip(const std::string& name, const std::string& parent) {
        makeMesh(name, {{0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {0, 1, 1}, {1, 1, 1}, {2, 1, 1}}, {4, 4},
                 {0, 3, 4, 1, 1, 4, 5, 2});
        ok("parent " + name + " " + parent);
    }

    std::string getString(const std::string& plug) {
        const auto r = run("getAttr " + plug);
        return r.ok ? vl2test::show(r.value) : "<" + r.error + ">";
    }

    static std::vector<MPoint> meshPoints(const std::string& node, MSpace::Space space) {
        MSelectionList list;
        MDagPath path;
        std::vector<MPoint> out;
        if (!list.add(node.c_str()) || !list.getDagPath(0, path)) return out;
        MPointArray pts;
        MFnMesh(path).getPoints(pts, space);
        for (unsigned i = 0; i < pts.length(); ++i) out.push_back(pts[i]);
        return out;
    }

    std::string dir;
};

}  // namespace tiletest
