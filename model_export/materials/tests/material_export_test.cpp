// Materials, textures and lights of whole exports through the headless host,
// read back with the inspector's reader. Each test writes its own game data
// folder (shader scripts, a generated layered image) and points VL2_Root at it.
#include <HullTexture.h>
#include <chunkread/ChunkReader.h>

#include <gtest/gtest.h>
#include <vl2test/files.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using vl2test::slurp;
using vl2test::shellQuote;

using vl2::chunkread::Chunk;
using vl2::chunkread::ChunkFile;
using vl2::chunkread::readChunkFile;

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::string textOf(const ChunkFile& f, const char* path)
{
    const Chunk* c = f.find(path);
    return c && c->field("text") ? c->field("text")->asString() : std::string();
}

// Every texture index of every STAT lies among the LMIP chunks (or is -1),
// and every BMSH part's material among the STAT chunks' indices in use.
void expectIndicesResolve(const ChunkFile& f, std::size_t materialSlots)
{
    const std::size_t textures = f.findAll("HVMD/LMIP").size();
    for (const Chunk* stat : f.findAll("HVMD/STAT")) {
        const auto& params = *stat->field("parameters");
        for (std::size_t i = 0; i < params.size(); ++i) {
            const auto* t = params[i].find("texture");
            if (!t)
                continue;
            EXPECT_GE(t->asInt(), -1);
            EXPECT_LT(t->asInt(), std::int64_t(textures)) << stat->field("material")->asString();
        }
    }
    std::size_t parts = 0;
    for (const Chunk* bmsh : f.findDeep("BMSH")) {
        const auto& list = *bmsh->field("parts");
        for (std::size_t i = 0; i < list.size(); ++i, ++parts)
            EXPECT_LT(list[i].find("material")->asInt(), std::int64_t(materialSlots));
    }
    EXPECT_GT(parts, 0u);
}

class MaterialExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/vl2materials.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        root = dir + "/game";
        ASSERT_EQ(std::system(("mkdir -p " + shellQuote(root + "/data/shaders")).c_str()), 0);
    }
    void TearDown() override { std::system(("rm -rf " + shellQuote(dir)).c_str()); }

    void script(const std::string& name, const std::string& text)
    {
        std::ofstream(root + "/data/shaders/" + name) << text;
    }

    // The hull's layers (or others) drawn into dir/NAME.
    std::string image(const std::string& name, int w, int h,
                      const std::vector<vl2::examples::LayerSpec>& layers = vl2::examples::hullLayers())
    {
        const std::string path = dir + "/" + name;
        EXPECT_TRUE(vl2::examples::makeLayeredTexture(w, h, layers).save(path));
        return path;
    }

    int run(const std::string& steps, const std::string& vl2Root)
    {
        const std::string cmd = "USER=tester VL2_Root=" + shellQuote(vl2Root) + " " + shellQuote(std::string(VL2_BIN_DIR) + "/vl2batch") +
                                " " + steps + " >" + shellQuote(dir + "/out") + " 2>" + shellQuote(dir + "/err");
        const int raw = std::system(cmd.c_str());
        out = slurp(dir + "/out");
        err = slurp(dir + "/err");
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

    // Exports a MEL snippet with options; the file read back.
    ChunkFile exportMel(const std::string& mel, const std::string& options)
    {
        file = dir + "/model.vlm";
        std::remove(file.c_str());
        EXPECT_EQ(run("-command " + shellQuote(mel) + " -export vlm -options " + shellQuote(options) + " -o " + shellQuote(file), root), 0)
            << err;
        return readChunkFile(file);
    }

    std::string dir, root, file, out, err;
};

// Cube NAME under the joint Root, with a new shader of TYPE in group NAME_SG.
// SCRIPT: "-" leaves vl2ScriptName off; anything else is its value.
std::string shadedCube(const std::string& name, const std::string& type, const std::string& script,
                       const std::string& imagePath = "")
{
    std::string mel = "polyCube -n " + name + "; parent " + name + " Root; shadingNode -asShader " + type + " -n " +
                      name + "Mat; sets -renderable true -noSurfaceShader true -empty -n " + name +
                      "SG; connectAttr " + name + "Mat.outColor " + name + "SG.surfaceShader; ";
    if (script != "-")
        mel += "addAttr -ln vl2ScriptName -dt \"string\" " + name + "Mat; setAttr -type \"string\" " + name +
               "Mat.vl2ScriptName \"" + script + "\"; ";
    if (!imagePath.empty())
        mel += "createNode file -n " + name + "File; setAttr -type \"string\" " + name + "File.fileTextureName \"" +
               imagePath + "\"; connectAttr " + name + "File.outColor " + name + "Mat.color; ";
    return mel + "sets -e -forceElement " + name + "SG " + name + "; ";
}

const char* kRoot = "select -cl; joint -n Root; select -cl; ";

// The example opens with materials, textures and meshes whose indices all
// resolve, for each texture format option.
TEST_F(MaterialExport, TexturedHullExampleResolvesForEveryTextureFormat)
{
    const std::string gamedata = std::string(VL2_SOURCE_DIR) + "/examples/gamedata";
    const std::string example = std::string(VL2_SOURCE_DIR) + "/examples/textured_hull.mel";
    const std::string psd = gamedata + "/textures/hull.psd";
    struct Case {
        const char* option;
        const char* formats[4];  // $diffuse, $normals/2, $glow*, $team
    } cases[] = {
        {"textureFormat=1", {"DXT1", "DXT1", "DXT1", "DXT1"}},
        {"textureFormat=3", {"DXT5", "DXT5", "DXT1", "DXT5"}},
        {"textureFormat=4", {"8888", "8888", "DXT1", "8888"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        file = dir + "/hull.vlm";
        ASSERT_EQ(run("-file " + shellQuote(example) + " -export vlm -options " + shellQuote(std::string("exportType=1;") + c.option) +
                          " -o " + shellQuote(file),
                      gamedata),
                  0)
            << err;
        ChunkFile f = readChunkFile(file);
        ASSERT_TRUE(f.ok()) << f.problemText();
        EXPECT_EQ(f.find("INFO/WARN"), nullptr) << textOf(f, "INFO/WARN");
        EXPECT_EQ(f.find("INFO/ERRR"), nullptr) << textOf(f, "INFO/ERRR");

        // Materials, then textures, then the meshes that use them.
        const Chunk* hvmd = f.find("HVMD");
        ASSERT_NE(hvmd, nullptr);
        std::string order;
        for (const Chunk& child : hvmd->children)
            order += child.name + " ";
        EXPECT_EQ(order, "STAT STAT LMIP LMIP LMIP LMIP MULT ");

        auto stats = f.findAll("HVMD/STAT");
        ASSERT_EQ(stats.size(), 2u);
        EXPECT_EQ(stats[0]->field("material")->asString(), "hullMat");
        EXPECT_EQ(stats[0]->field("script")->asString(), "hull");
        EXPECT_EQ(stats[1]->field("material")->asString(), "trimMat");
        // hull: $diffuse $normals $glow $team; trim: $diffuse (shared) $team (shared).
        EXPECT_EQ(stats[0]->field("parameters.5.texture")->asInt(), 0);
        EXPECT_EQ(stats[0]->field("parameters.6.texture")->asInt(), 1);
        EXPECT_EQ(stats[0]->field("parameters.7.texture")->asInt(), 2);
        EXPECT_EQ(stats[0]->field("parameters.8.texture")->asInt(), 3);
        EXPECT_EQ(stats[1]->field("parameters.2.texture")->asInt(), 0);
        EXPECT_EQ(stats[1]->field("parameters.3.texture")->asInt(), 3);
        EXPECT_FLOAT_EQ(float(stats[0]->field("parameters.4.colour.0")->asDouble()), 12.0f);  // $shine

        auto lmips = f.findAll("HVMD/LMIP");
        ASSERT_EQ(lmips.size(), 4u);
        const char* names[] = {"[1]", "[2]", "[3]", "[4]"};  // layer 0 is the canvas's background
        const int widths[] = {128, 64, 128, 128};             // "$normals/2" is half size
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(lmips[i]->field("name")->asString(), psd + names[i]);
            EXPECT_EQ(lmips[i]->field("format")->asString(), c.formats[i]) << i;
            EXPECT_EQ(lmips[i]->field("levels.0.width")->asInt(), widths[i]) << i;
            EXPECT_EQ(lmips[i]->field("levels.0.height")->asInt(), widths[i] / 2) << i;
        }
        const Chunk* mult = f.find("HVMD/MULT");
        ASSERT_NE(mult, nullptr);
        EXPECT_EQ(f.findDeep("BMSH").size(), 2u);  // hull and hull_LOD1
        expectIndicesResolve(f, stats.size());
    }
}

// Shaders without a script use the default one; whether that is news or a
// problem depends on the shader type.
TEST_F(MaterialExport, DefaultScriptAndItsChannelByShaderType)
{
    script("default.st", "static Colour $diffuse\nstatic_opt Texture $diffuse\n");
    script("plain.st", "static(Colour, $diffuse)\nstatic Colour $specular\n");
    ChunkFile f = exportMel(std::string(kRoot) + shadedCube("lam", "lambert", "-") + shadedCube("pho", "phong", "-") +
                                shadedCube("empty", "phong", "") + shadedCube("emptyLam", "lambert", "") +
                                shadedCube("bli", "blinn", "\\\\shaders\\\\plain.st"),
                            "exportType=1");
    ASSERT_TRUE(f.ok()) << f.problemText();
    const std::string warn = textOf(f, "INFO/WARN"), errors = textOf(f, "INFO/ERRR");

    const std::string missing = " is missing VL2 attributes, setting default shader script\n";
    const std::string empty = " has no VL2 script attached, using default shader script\n";
    EXPECT_TRUE(contains(out, "Shader lamMat" + missing)) << out;
    EXPECT_FALSE(contains(warn, "lamMat")) << warn;  // channel 0 for lambert
    EXPECT_TRUE(contains(warn, "Shader phoMat" + missing)) << warn;
    EXPECT_TRUE(contains(out, "Shader emptyLamMat" + empty)) << out;
    EXPECT_FALSE(contains(errors, "emptyLamMat")) << errors;
    EXPECT_TRUE(contains(errors, "Shader emptyMat" + empty)) << errors;
    // A textureless lambert is normal; for other types it is worth a warning.
    EXPECT_FALSE(contains(warn, "No texture on shader lamMat"));
    EXPECT_TRUE(contains(warn, "No texture on shader phoMat\n")) << warn;
    EXPECT_TRUE(contains(warn, "No texture on shader bliMat\n")) << warn;

    auto stats = f.findAll("HVMD/STAT");
    ASSERT_EQ(stats.size(), 5u);
    const char* scripts[] = {"default", "default", "default", "default", "plain"};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(stats[i]->field("script")->asString(), scripts[i]) << i;
    // Blinn reads as a lambert: no specular colour.
    EXPECT_EQ(stats[4]->field("parameters.1.name")->asString(), "$specular");
    EXPECT_DOUBLE_EQ(stats[4]->field("parameters.1.colour.0")->asDouble(), 0.0);
    // Without a texture an optional texture parameter is -1, silently.
    EXPECT_EQ(stats[0]->field("parameters.1.texture")->asInt(), -1);
    EXPECT_FALSE(contains(errors, "Unknown Texture parameter")) << errors;
    expectIndicesResolve(f, 5);
}

// A material that cannot be written is left out whole; the others keep the
// indices of their place in the shader list, which the meshes use. The
// texture records it made before it failed stay, so the texture indices of
// the materials after it do not move.
TEST_F(MaterialExport, AFailedMaterialIsDroppedAndTheOthersKeepTheirIndices)
{
    script("odd.st", "static Colour $diffuse\nstatic Texture $diffuse\nstatic Colour $weird\n");
    script("broken.st", "static Colour\n");
    script("fine.st", "static Colour $diffuse\nstatic Texture $diffuse\nstatic_opt Colour $other\n");
    const std::string first = image("first.psd", 32, 32, {{"$diffuse", vl2::examples::LayerPattern::HullPlates}});
    const std::string psd = image("skin.psd", 32, 32, {{"$diffuse", vl2::examples::LayerPattern::HullPlates}});
    ChunkFile f = exportMel(std::string(kRoot) + shadedCube("a", "phong", "\\\\shaders\\\\odd.st", first) +
                                shadedCube("b", "phong", "\\\\shaders\\\\broken.st", psd) +
                                shadedCube("c", "phong", "\\\\shaders\\\\fine.st", psd),
                            "exportType=1");
    ASSERT_TRUE(f.ok()) << f.problemText();
    const std::string errors = textOf(f, "INFO/ERRR");
    EXPECT_TRUE(contains(errors, "Unknown Colour parameter ($weird).\n")) << errors;
    EXPECT_TRUE(contains(errors, "Error parsing shader script '" + root + "\\data\\shaders\\broken.st' on Maya shader bMat\n"
                                 "Syntax error on " + root + "\\data\\shaders\\broken.st:1.  Please verify with programmer.\n"))
        << errors;

    auto stats = f.findAll("HVMD/STAT");
    ASSERT_EQ(stats.size(), 1u);
    EXPECT_EQ(stats[0]->field("material")->asString(), "cMat");
    EXPECT_EQ(stats[0]->field("parameters.2.colour.3")->asDouble(), 1.0);  // optional unknown colour: white
    // a's record (texture 0) stays; c's is the next one.
    EXPECT_EQ(stats[0]->field("parameters.1.texture")->asInt(), 1);
    const auto textures = f.findAll("HVMD/LMIP");
    ASSERT_EQ(textures.size(), 2u);
    EXPECT_EQ(textures[0]->field("name")->asString(), first + "[1]");
    EXPECT_EQ(textures[1]->field("name")->asString(), psd + "[1]");
    // c's faces still name material 2, its place in the shader list.
    std::vector<std::int64_t> used;
    for (const Chunk* bmsh : f.findDeep("BMSH"))
        for (std::size_t i = 0; i < bmsh->field("parts")->size(); ++i)
            used.push_back((*bmsh->field("parts"))[i].find("material")->asInt());
    EXPECT_EQ(used, (std::vector<std::int64_t>{0, 1, 2}));
}

// Canvas-size RGBA bytes of ImageMagick's image `index` of a file, placed at
// its page offset (0 outside); empty when ImageMagick cannot read it.
std::string imageMagickLayer(const std::string& path, int index, int width, int height)
{
    const std::string image = shellQuote(path + "[" + std::to_string(index) + "]");
    const std::string geometryFile = path + ".geometry", pixelFile = path + ".rgba";
    if (std::system(("/usr/bin/identify -format '%X %Y %w %h' " + image + " >" + shellQuote(geometryFile)).c_str()) != 0 ||
        std::system(("/usr/bin/convert " + image + " -depth 8 " + shellQuote("rgba:" + pixelFile)).c_str()) != 0)
        return {};
    int x = 0, y = 0, w = 0, h = 0;
    if (std::sscanf(slurp(geometryFile).c_str(), "%d %d %d %d", &x, &y, &w, &h) != 4)
        return {};
    const std::string pixels = slurp(pixelFile);
    if (pixels.size() != std::size_t(w) * std::size_t(h) * 4)
        return {};
    std::string out(std::size_t(width) * std::size_t(height) * 4, '\0');
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
            if (x + col >= 0 && x + col < width && y + row >= 0 && y + row < height)
                out.replace((std::size_t(y + row) * std::size_t(width) + std::size_t(x + col)) * 4, 4,
                            pixels, (std::size_t(row) * std::size_t(w) + std::size_t(col)) * 4, 4);
    return out;
}

// Root mean square difference of the colour where `reference` is at least
// half opaque, and of the alpha everywhere.
void rmsDifference(const std::string& picture, const std::string& reference, double& colour, double& alpha)
{
    double sumColour = 0, sumAlpha = 0;
    std::size_t nColour = 0, nAlpha = 0;
    for (std::size_t i = 0; i + 3 < picture.size() && i + 3 < reference.size(); i += 4) {
        const auto at = [](const std::string& s, std::size_t k) { return double(std::uint8_t(s[k])); };
        const double da = at(picture, i + 3) - at(reference, i + 3);
        sumAlpha += da * da;
        ++nAlpha;
        if (at(reference, i + 3) < 128)
            continue;
        for (std::size_t c = 0; c < 3; ++c, ++nColour) {
            const double d = at(picture, i + c) - at(reference, i + c);
            sumColour += d * d;
        }
    }
    colour = nColour ? std::sqrt(sumColour / double(nColour)) : 1e9;
    alpha = nAlpha ? std::sqrt(sumAlpha / double(nAlpha)) : 1e9;
}

// A texture taken from a layer of a file ImageMagick wrote (its rows padded
// with the run header -128, the layer at an offset with transparent and half
// transparent parts) decodes to that layer's pixels within the DXT error.
TEST_F(MaterialExport, TextureFromALayerImageMagickWroteDecodesToThatLayer)
{
    for (const char* tool : {"/usr/bin/convert", "/usr/bin/identify"})
        ASSERT_EQ(access(tool, X_OK), 0) << tool << " is missing: ImageMagick is needed as the independent reader "
                                                    "(scripts/setup.sh installs it)";
    const std::string psd = dir + "/magick.psd";
    const std::string make =
        "/usr/bin/convert \\( -size 64x32 gradient:maroon-gold -set label back \\)"
        " \\( -size 40x24 xc:none -fill 'rgba(40,200,90,0.5)' -draw 'circle 20,12 20,2'"
        "    -fill 'rgb(30,60,220)' -draw 'rectangle 3,3 14,20' -set label '$diffuse' -repage +12+4 \\)"
        " \\( -size 16x16 gradient:white-black -set label top -repage +44+12 \\)"
        " \\( -clone 0-2 -background none -flatten \\) -insert 0"
        " -type TrueColorAlpha -depth 8 -compress RLE " + shellQuote(psd);
    ASSERT_EQ(std::system(make.c_str()), 0);
    script("skin.st", "static Colour $diffuse\nstatic Texture $diffuse\n");
    ChunkFile f = exportMel(std::string(kRoot) + shadedCube("a", "phong", "\\\\shaders\\\\skin.st", psd),
                            "exportType=1;textureFormat=3");
    ASSERT_TRUE(f.ok()) << f.problemText();
    EXPECT_EQ(f.find("INFO/ERRR"), nullptr) << textOf(f, "INFO/ERRR");
    const auto textures = f.findAll("HVMD/LMIP");
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_EQ(textures[0]->field("name")->asString(), psd + "[1]");
    EXPECT_EQ(textures[0]->field("format")->asString(), "DXT5");

    const std::string png = dir + "/texture.png";
    ASSERT_EQ(std::system((std::string(VL2_BIN_DIR) + "/vl2inspect --png " + shellQuote(png) + " --texture 0 --level 0 " +
                           shellQuote(file) + " >/dev/null")
                              .c_str()),
              0);
    ASSERT_EQ(std::system(("/usr/bin/convert " + shellQuote(png) + " -depth 8 " + shellQuote("rgba:" + dir + "/texture.rgba")).c_str()), 0);
    const std::string picture = slurp(dir + "/texture.rgba");
    ASSERT_EQ(picture.size(), std::size_t(64 * 32 * 4));
    const std::string layer = imageMagickLayer(psd, 2, 64, 32);
    ASSERT_EQ(layer.size(), picture.size());
    double colour = 0, alpha = 0;
    rmsDifference(picture, layer, colour, alpha);
    // Measured 5.62 and 0.84 (the disc's edges cross blocks of three colours);
    // a picture of another layer or of rows decoded into the wrong place is
    // off by far more.
    EXPECT_LT(colour, 8.0);
    EXPECT_LT(alpha, 8.0);
    double otherColour = 0, otherAlpha = 0;
    rmsDifference(picture, imageMagickLayer(psd, 1, 64, 32), otherColour, otherAlpha);
    EXPECT_GT(otherAlpha, 50.0);
    std::printf("texture against its layer: colour rms %.2f, alpha rms %.2f; against the bottom layer: alpha rms %.2f\n",
                colour, alpha, otherAlpha);
}

// Validation reads scripts and images and reports as an export does, and
// writes nothing.
TEST_F(MaterialExport, ValidationRunsTheMaterialAndTextureStepsWithoutAFile)
{
    script("fine.st", "static Colour $diffuse\nstatic Texture $diffuse\nstatic Texture $gone\n");
    const std::string psd = image("odd.psd", 48, 32, {{"$diffuse", vl2::examples::LayerPattern::HullPlates}});
    file = dir + "/model.vlm";
    ASSERT_EQ(run("-command " + shellQuote(std::string(kRoot) + shadedCube("a", "phong", "\\\\shaders\\\\fine.st", psd)) +
                      " -export vlm -options " + shellQuote("exportType=0;geometryType=3") + " -o " + shellQuote(file),
                  root),
              0)
        << err;
    EXPECT_NE(access(file.c_str(), F_OK), 0) << "validation wrote " << file;
    EXPECT_TRUE(contains(out, "Found shader node aSG\n")) << out;
    EXPECT_TRUE(contains(out, "Unknown Texture parameter ($gone).\n")) << out;
    EXPECT_TRUE(contains(out, "Bad image resizing code is mangling texture " + psd + "\n")) << out;
    EXPECT_TRUE(contains(out, "Writing DXT5 format texture (64x32)....\n")) << out;
    EXPECT_TRUE(contains(out, "validation completed.\n")) << out;
}

// Point, directional and ambient lights; other kinds are left out.
TEST_F(MaterialExport, LightsOfBackgroundExports)
{
    const std::string lights =
        "pointLight -n lamp -i 2 -rgb 1 0.5 0.25 -pos 1 2 3; addAttr -ln attenuation -dt \"string\" lampShape; "
        "setAttr -type \"string\" lampShape.attenuation Quadratic; addAttr -ln attenuationDistance -at \"float\" "
        "lampShape; setAttr lampShape.attenuationDistance 40; "
        "pointLight -n bare -pos -1 0 0; "
        "directionalLight -n sun -rot -90 0 0; "
        "ambientLight -n fill -i 0.5; "
        "createNode transform -n spot; createNode spotLight -n spotShape -p spot; ";
    ChunkFile f = exportMel(std::string(kRoot) + lights, "exportType=4");  // background without meshes
    ASSERT_TRUE(f.ok()) << f.problemText();
    const Chunk* hvmd = f.find("HVMD");
    ASSERT_NE(hvmd, nullptr);
    ASSERT_EQ(hvmd->children.size(), 1u);
    const Chunk* lite = f.find("HVMD/LITE");
    ASSERT_NE(lite, nullptr);
    ASSERT_EQ(lite->field("count")->asInt(), 4);
    struct Expect {
        const char* name;
        int type;
        float vector[3];
        float colour[3];
        int attenuation;
        float distance;
    } expect[] = {
        {"lamp", 1, {1, 2, 3}, {2, 1, 0.5f}, 2, 40},
        {"bare", 1, {-1, 0, 0}, {1, 1, 1}, 0, 0},
        {"sun", 2, {0, 1, 0}, {1, 1, 1}, 0, 0},  // the z axis, turned up by -90 degrees about x
        {"fill", 0, {0, 0, 0}, {0.5f, 0.5f, 0.5f}, 0, 0},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string p = "lights." + std::to_string(i) + ".";
        auto num = [&](const std::string& field) { return float(lite->field(p + field)->asDouble()); };
        SCOPED_TRACE(expect[i].name);
        EXPECT_EQ(lite->field(p + "name")->asString(), expect[i].name);
        EXPECT_EQ(lite->field(p + "type")->asInt(), expect[i].type);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(num("vector." + std::to_string(k)), expect[i].vector[k], 1e-5f);
            EXPECT_FLOAT_EQ(num("colour." + std::to_string(k)), expect[i].colour[k]);
            EXPECT_FLOAT_EQ(num("halfColour." + std::to_string(k)), expect[i].colour[k] * 0.5f);
        }
        EXPECT_EQ(lite->field(p + "attenuation")->asInt(), expect[i].attenuation);
        EXPECT_FLOAT_EQ(num("distance"), expect[i].distance);
    }
    const std::string warn = textOf(f, "INFO/WARN");
    EXPECT_TRUE(contains(warn, "Light bareShape is missing VL2 attenuation attributes\n")) << warn;
    EXPECT_TRUE(contains(warn, "Light spotShape is of type spotLight")) << warn;
    EXPECT_TRUE(contains(out, "Light : lampShape\n")) << out;

    // A ship export collects lights but does not write them.
    ChunkFile ship = exportMel(std::string(kRoot) + lights, "exportType=1");
    EXPECT_EQ(ship.find("HVMD/LITE"), nullptr);
}

}  // namespace
