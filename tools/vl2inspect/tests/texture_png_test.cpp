// vl2inspect --png on a model file: one texture level decoded to a picture.
// The PNG is read back by ImageMagick and compared with the layer the
// texture was made from.
#include <HullTexture.h>
#include <TextureWriter.h>
#include <chunk/ChunkWriter.h>

#include <gtest/gtest.h>
#include <vl2test/files.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using vl2test::slurp;

using namespace vl2;

int run(const std::string& cmd)
{
    const int raw = std::system(cmd.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

class TexturePng : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/vl2texpng.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // $diffuse plates, $normals bumps (written as 8888 whatever the option)
        // and $ramp, smooth ramps that differ up and down and in red and blue,
        // so a flipped or channel-crossed picture cannot pass for it.
        doc = examples::makeLayeredTexture(64, 32, {{"$diffuse", examples::LayerPattern::HullPlates},
                                                    {"$normals", examples::LayerPattern::NormalBumps}});
        std::vector<std::uint32_t> ramp;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x)
                ramp.push_back(std::uint32_t(x * 4) | std::uint32_t(y * 8) << 8 | std::uint32_t(255 - y * 8) << 16 |
                               0xff000000u);
        ASSERT_TRUE(doc.setLayerPixels(doc.addLayer("$ramp"), 0, 0, 64, 32, ramp.data()));
        doc.updateComposite();
        psd = dir + "/skin.psd";
        ASSERT_TRUE(doc.save(psd));
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

    // A model file holding the records' LMIP chunks.
    std::string model(const TextureList& records, std::int32_t format)
    {
        const std::string path = dir + "/model.vlm";
        ChunkWriter w;
        EXPECT_TRUE(w.openFile(path));
        w.beginForm(fourCC("HVMD"));
        TextureWriteSettings settings;
        settings.textureFormat = format;
        writeTextures(&w, records, settings);
        w.endChunk();
        EXPECT_TRUE(w.closeFile());
        return path;
    }

    // vl2inspect --png; the status, and the picture as RGBA bytes through ImageMagick.
    int picture(const std::string& file, const std::string& args, int& w, int& h, std::string& rgba)
    {
        const std::string png = dir + "/level.png";
        std::remove(png.c_str());
        const int status = run(std::string(VL2_BIN_DIR) + "/vl2inspect --png '" + png + "' " + args + " '" + file +
                               "' >/dev/null 2>'" + dir + "/err'");
        err = slurp(dir + "/err");
        if (status != 0)
            return status;
        std::FILE* p = popen(("/usr/bin/identify -format '%w %h' '" + png + "'").c_str(), "r");
        if (!p || std::fscanf(p, "%d %d", &w, &h) != 2)
            w = h = 0;
        if (p)
            pclose(p);
        EXPECT_EQ(run("/usr/bin/convert '" + png + "' -depth 8 'rgba:" + dir + "/level.rgba'"), 0);
        rgba = slurp(dir + "/level.rgba");
        return status;
    }

    // The layer as RGBA bytes, top row first.
    std::string layerBytes(int layer) const
    {
        std::string out;
        for (std::uint32_t px : doc.layerPixels(layer))
            for (int c = 0; c < 4; ++c)
                out += char(px >> (8 * c));
        return out;
    }

    static double rmsRgb(const std::string& a, const std::string& b)
    {
        double sum = 0;
        std::size_t n = 0;
        for (std::size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
            for (int c = 0; c < 3; ++c, ++n) {
                const double d = double(std::uint8_t(a[i + std::size_t(c)])) - double(std::uint8_t(b[i + std::size_t(c)]));
                sum += d * d;
            }
        return n ? std::sqrt(sum / double(n)) : 1e9;
    }

    std::string dir, psd, err;
    LayeredImage doc;
};

TEST_F(TexturePng, LevelsComeOutUprightInTheirColours)
{
    const int ramp = doc.findLayer("$ramp"), normals = doc.findLayer("$normals");
    const std::string file = model({{psd, ramp, 1.0f, 0}, {psd, normals, 1.0f, 0}}, kTextureDXT5);
    int w = 0, h = 0;
    std::string rgba;

    // 8888 is stored bottom row first in the image's byte order: the picture
    // is the layer exactly.
    ASSERT_EQ(picture(file, "--texture 1", w, h, rgba), 0) << err;
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 32);
    EXPECT_TRUE(rgba == layerBytes(normals)) << "8888 level differs from the layer";

    // DXT5 holds blue first; decoded and swapped back it is the layer within
    // the encoder's error (measured 7.53 with the default stb_dxt, 5.87 with
    // libsquish's cluster fit: red runs across each block, green and blue
    // down it, more than one colour line holds), where a picture upside down
    // or with red and blue crossed would be off by more than 50.
    ASSERT_EQ(picture(file, "--texture 0 --level 0", w, h, rgba), 0) << err;
    ASSERT_EQ(rgba.size(), std::size_t(64 * 32 * 4));
    EXPECT_LT(rmsRgb(rgba, layerBytes(ramp)), 8.0);

    ASSERT_EQ(picture(file, "--texture 0 --level 2", w, h, rgba), 0) << err;
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 8);
}

TEST_F(TexturePng, MissingTexturesAndLevelsAreErrors)
{
    const std::string file = model({{psd, doc.findLayer("$diffuse"), 1.0f, 0}}, kTextureDXT1);
    int w = 0, h = 0;
    std::string rgba;
    EXPECT_EQ(picture(file, "--texture 1", w, h, rgba), 1);
    EXPECT_NE(err.find("no texture 1 (the file has 1 LMIP chunk(s))"), std::string::npos) << err;
    EXPECT_EQ(picture(file, "--level 4", w, h, rgba), 1);  // 64 x 32 has 4 levels: 0..3
    EXPECT_NE(err.find("has no level 4 (it has 4)"), std::string::npos) << err;
    EXPECT_NE(access((dir + "/level.png").c_str(), F_OK), 0);
    EXPECT_EQ(picture(file, "--texture -1", w, h, rgba), 2);  // a usage error
}

}  // namespace
