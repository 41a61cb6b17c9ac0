// vl2inspect --render, checked by where the pixels are: the example ship
// framed inside the picture from each view, a four-colour texture landing
// the right way up on a deck seen from above, and the collision hull drawn
// over the ship only on request.
#include <vl2test/batch_run.h>
#include <vl2test/png_read.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

using vl2test::shellQuote;

struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1, pixels = 0;
};

bool near(const std::uint8_t* p, const std::uint8_t* q, int tolerance)
{
    return std::abs(p[0] - q[0]) <= tolerance && std::abs(p[1] - q[1]) <= tolerance && std::abs(p[2] - q[2]) <= tolerance;
}

// Pixels unlike the background (the top-left corner), leaving out the cyan
// of detail lines such as docking paths.
Box silhouette(const vl2test::RgbImage& img)
{
    Box b;
    const std::uint8_t* bg = img.at(0, 0);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const std::uint8_t* p = img.at(x, y);
            // Detail lines, also where blended into the background.
            const bool cyan = p[1] > p[0] + 12 && p[2] > p[0] + 20;
            if (near(p, bg, 12) || cyan)
                continue;
            b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x);
            b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
            ++b.pixels;
        }
    return b;
}

class Render : public vl2test::BatchTest {
protected:
    std::string exportScene(const std::string& mel, const std::string& options)
    {
        const std::string out = dir + "/model.vlm";
        const vl2test::BatchRun r =
            vl2batch({"-file", mel, "-export", "vlm", "-options", options, "-o", out},
                     "VL2_Root=" + shellQuote(std::string(VL2_SOURCE_DIR) + "/examples/gamedata"));
        EXPECT_EQ(r.status, 0) << r.err << r.out;
        return out;
    }
    vl2test::RgbImage render(const std::string& model, const std::string& args)
    {
        const std::string png = dir + "/render.png";
        std::remove(png.c_str());
        std::string text;
        EXPECT_EQ(shell(shellQuote(std::string(VL2_BIN_DIR) + "/vl2inspect") + " " + shellQuote(model) + " --render " +
                            shellQuote(png) + " " + args,
                        text),
                  0)
            << text;
        vl2test::RgbImage img;
        EXPECT_TRUE(vl2test::readPng(png, img)) << png;
        return img;
    }
};

TEST_F(Render, ExampleShipIsFramedFromEveryView)
{
    const std::string ship =
        exportScene(std::string(VL2_SOURCE_DIR) + "/examples/small_ship.mel", "exportType=1;textureFormat=3");
    struct View {
        const char* name;
        double aspect = 0; // of the silhouette's box, filled in
    };
    View views[] = {{"front"}, {"side"}, {"top"}, {"three-quarter"}};
    for (View& v : views) {
        SCOPED_TRACE(v.name);
        const vl2test::RgbImage img = render(ship, std::string("--size 320x240 --view ") + v.name);
        ASSERT_EQ(img.width, 320);
        ASSERT_EQ(img.height, 240);
        const Box b = silhouette(img);
        ASSERT_GT(b.pixels, 0);
        // Inside the frame with a margin, and filling it along one side.
        EXPECT_GT(b.x0, 2);
        EXPECT_GT(b.y0, 2);
        EXPECT_LT(b.x1, img.width - 3);
        EXPECT_LT(b.y1, img.height - 3);
        EXPECT_TRUE(b.x1 - b.x0 > img.width * 6 / 10 || b.y1 - b.y0 > img.height * 6 / 10)
            << b.x0 << "," << b.y0 << " - " << b.x1 << "," << b.y1;
        // The model sits in the middle (perspective moves the nearer end).
        const int cx = (b.x0 + b.x1) / 2, cy = (b.y0 + b.y1) / 2;
        EXPECT_NEAR(cx, img.width / 2, img.width / 7);
        EXPECT_NEAR(cy, img.height / 2, img.height / 7);
        v.aspect = double(b.x1 - b.x0 + 1) / double(b.y1 - b.y0 + 1);
    }
    // The long hull: seen from the side it is far wider than from the front.
    EXPECT_GT(views[1].aspect, views[0].aspect * 1.5);
}

TEST_F(Render, CollisionHullIsDrawnOnlyOnRequest)
{
    const std::string ship =
        exportScene(std::string(VL2_SOURCE_DIR) + "/examples/small_ship.mel", "exportType=1;textureFormat=3");
    auto reddish = [](const vl2test::RgbImage& img) {
        int n = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const std::uint8_t* p = img.at(x, y);
                n += p[0] > p[1] + 50 && p[0] > p[2] + 50;
            }
        return n;
    };
    const int plain = reddish(render(ship, "--size 200x150 --view side"));
    const int hull = reddish(render(ship, "--size 200x150 --view side --collision"));
    EXPECT_EQ(plain, 0);
    EXPECT_GT(hull, 200 * 150 / 50);
}

// A 64 x 32 picture in four quadrants, as an uncompressed 24-bit TGA (rows
// bottom first): red top left, green top right, blue bottom left, yellow
// bottom right.
void writeQuadrants(const std::string& path)
{
    std::string tga(18, '\0');
    tga[2] = 2;
    tga[12] = 64, tga[14] = 32, tga[16] = 24;
    for (int row = 0; row < 32; ++row) {
        const bool top = row >= 16; // stored bottom first
        for (int x = 0; x < 64; ++x) {
            const bool left = x < 32;
            const int r = top ? (left ? 255 : 0) : (left ? 0 : 255);
            const int g = top ? (left ? 0 : 255) : (left ? 0 : 255);
            const int b = top ? 0 : (left ? 255 : 0);
            tga += char(b), tga += char(g), tga += char(r);
        }
    }
    std::ofstream(path, std::ios::binary) << tga;
}

TEST_F(Render, TextureColoursLandTheRightWayUp)
{
    writeQuadrants(dir + "/quadrants.tga");
    const std::string mel = dir + "/deck.mel";
    std::ofstream(mel) << "file -f -new;\n"
                          "joint -n \"Root\" -p 0 0 0;\n"
                          "select -cl;\n"
                          "polyPlane -n \"deck\" -w 8 -h 4 -sx 1 -sy 1;\n"
                          "parent \"deck\" \"Root\";\n"
                          "createNode file -n \"picture\";\n"
                          "setAttr -type \"string\" \"picture.fileTextureName\" \""
                       << dir
                       << "/quadrants.tga\";\n"
                          "shadingNode -asShader lambert -n \"deckMat\";\n"
                          "sets -renderable true -noSurfaceShader true -empty -n \"deckSG\";\n"
                          "connectAttr \"deckMat.outColor\" \"deckSG.surfaceShader\";\n"
                          "connectAttr \"picture.outColor\" \"deckMat.color\";\n"
                          "sets -e -forceElement \"deckSG\" \"deck\";\n";
    const std::string deck = exportScene(mel, "exportType=1;textureFormat=0");
    const vl2test::RgbImage img = render(deck, "--size 200x100 --view top");
    const Box b = silhouette(img);
    ASSERT_GT(b.pixels, 0);
    // Each quadrant of the deck shows its colour's dominant channels.
    const int qx[2] = {b.x0 + (b.x1 - b.x0) / 4, b.x1 - (b.x1 - b.x0) / 4};
    const int qy[2] = {b.y0 + (b.y1 - b.y0) / 4, b.y1 - (b.y1 - b.y0) / 4};
    struct Quadrant {
        int col, row;
        bool r, g, b;
        const char* name;
    };
    const Quadrant quadrants[] = {{0, 0, true, false, false, "red, top left"},
                                  {1, 0, false, true, false, "green, top right"},
                                  {0, 1, false, false, true, "blue, bottom left"},
                                  {1, 1, true, true, false, "yellow, bottom right"}};
    for (const Quadrant& q : quadrants) {
        SCOPED_TRACE(q.name);
        const std::uint8_t* p = img.at(qx[q.col], qy[q.row]);
        const bool on[3] = {q.r, q.g, q.b};
        for (int c = 0; c < 3; ++c)
            if (on[c])
                EXPECT_GT(p[c], 90) << "channel " << c;
            else
                EXPECT_LT(p[c], 40) << "channel " << c;
    }
}

} // namespace

namespace {

// The tile example: its goblins drawn over the tile picture, at the same
// places whichever of the two block layouts carries them.
TEST_F(Render, TileGoblinsLandAtTheSamePlacesInBothLayouts)
{
    const vl2test::BatchRun r = vl2batch({"-file", std::string(VL2_SOURCE_DIR) + "/examples/tile_scene.mel", "-file",
                                          std::string(VL2_SOURCE_DIR) + "/examples/tile_goblins.mel"},
                                         "VL2_TILE_OUT=" + shellQuote(dir + "/tile_out"));
    ASSERT_EQ(r.status, 0) << r.err;
    const vl2test::RgbImage command = render(dir + "/tile_out/ground.psd", "--size 120x120");
    const vl2test::RgbImage translator = render(dir + "/tile_out/tile_goblins.psd", "--size 120x120");
    ASSERT_EQ(command.rgb.size(), translator.rgb.size());
    // Goblins are drawn in a light olive over whatever the picture holds.
    auto goblinPixels = [](const vl2test::RgbImage& img) {
        std::vector<int> at;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const std::uint8_t* p = img.at(x, y);
                if (p[0] > 110 && p[1] > 110 && p[2] + 40 < p[1])
                    at.push_back(y * img.width + x);
            }
        return at;
    };
    const std::vector<int> a = goblinPixels(command), b = goblinPixels(translator);
    EXPECT_GT(a.size(), 40u);
    EXPECT_EQ(a, b);
}

} // namespace
