// Shader script parsing, texture layer choice and script paths.
#include "Materials.h"
#include "ShaderScript.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace vl2;

namespace {

// One row of the parser table: the script text, the verdict parseShaderScriptText must give, and
// either the parameters it must return in order or the exact message it must set.
struct ScriptCase {
    const char* what;
    std::string text;
    bool ok;
    std::vector<ShaderParam> params;  // when ok
    const char* message;              // when not ok
};

// The rows pin the line rules: words split at blanks, tabs, carriage returns, commas and
// parentheses; only a first word of exactly static or static_opt is read; such a line needs
// exactly three words; the type word is matched by its start, so Textures, Float2 and Colour3 pass
// but MyColour fails; and a name of "$" plus 63 letters, 64 characters in all, is a syntax error.
TEST(ShaderScript, TokenizerAndParameterLines)
{
    // Messages count lines from 1 and count blank lines too, so the unknown type after a leading
    // newline is reported at s.st:2.
    const ScriptCase cases[] = {
        {"blank separated", "static Colour $diffuse\n", true, {{kParamColour, "$diffuse", false}}, ""},
        {"parentheses and comma", "static(Colour, $diffuse)\n", true, {{kParamColour, "$diffuse", false}}, ""},
        {"tabs, carriage return", "\tstatic\tColour\t$diffuse\r\n", true, {{kParamColour, "$diffuse", false}}, ""},
        {"other first words ignored", "shader hull\ndynamic Float $time\nstatics Colour $x\n// static Colour $y\n",
         true, {}, ""},
        {"blank and empty lines skipped", "\n   \n(,)\nstatic Int $n\n", true, {{kParamInt, "$n", false}}, ""},
        {"static_opt is optional", "static_opt Float $f\n", true, {{kParamFloat, "$f", true}}, ""},
        {"type words by prefix", "static Textures $a\nstatic Float2 $b\nstatic Colour3 $c\n", true,
         {{kParamTexture, "$a", false}, {kParamFloat, "$b", false}, {kParamColour, "$c", false}}, ""},
        {"last line without newline", "static Texture $diffuse", true, {{kParamTexture, "$diffuse", false}}, ""},
        {"two words", "static Colour $a\nstatic Colour\n", false, {},
         "Syntax error on s.st:2.  Please verify with programmer."},
        {"four words", "static Colour $a extra\n", false, {}, "Syntax error on s.st:1.  Please verify with programmer."},
        {"unknown type", "\nstatic Vector $v\n", false, {},
         "Invalid parameter type (Vector) in s.st:2.  Please verify with programmer."},
        {"type word not at the start", "static MyColour $v\n", false, {},
         "Invalid parameter type (MyColour) in s.st:1.  Please verify with programmer."},
        {"name longer than 63 characters", "static Colour $" + std::string(63, 'n') + "\n", false, {},
         "Syntax error on s.st:1.  Please verify with programmer."},
    };
    for (const ScriptCase& c : cases) {
        std::vector<ShaderParam> params;
        std::string message;
        // The second argument is the name the expected messages quote before the line number, as
        // in s.st:1.
        const bool ok = parseShaderScriptText(c.text, "s.st", params, message);
        // ASSERT stops at the first row with the wrong verdict and prints the row and the message;
        // parameters are compared only for rows that must succeed, position by position.
        ASSERT_EQ(ok, c.ok) << c.what << ": " << message;
        if (!ok) {
            EXPECT_EQ(message, c.message) << c.what;
            continue;
        }
        ASSERT_EQ(params.size(), c.params.size()) << c.what;
        for (std::size_t i = 0; i < params.size(); ++i) {
            EXPECT_EQ(params[i].type, c.params[i].type) << c.what << " " << i;
            EXPECT_EQ(params[i].name, c.params[i].name) << c.what << " " << i;
            EXPECT_EQ(params[i].optional, c.params[i].optional) << c.what << " " << i;
        }
    }
}

TEST(ShaderScript, FilesAreFoundWithWindowsSeparatorsAndMissingFilesFailSilently)
{
    // mkdtemp rewrites the six X characters in place, so the template must be a writable array.
    char dir[] = "/tmp/vl2st.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/Hull.st";
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("static Colour $diffuse\nstatic Texture $normals\n", f);
    std::fclose(f);

    std::vector<ShaderParam> params;
    std::string message;
    // As the data were authored on Windows: backslashes, other letter case.
    EXPECT_TRUE(parseShaderScript(std::string(dir) + "\\hull.ST", params, message)) << message;
    // Both lines were read, so the file was found although the path uses a backslash and differs
    // in case from Hull.st.
    EXPECT_EQ(params.size(), 2u);

    // params still holds two entries here; the checks below require a missing file to empty it and
    // to fail without setting any message.
    EXPECT_FALSE(parseShaderScript(std::string(dir) + "/missing.st", params, message));
    EXPECT_EQ(message, "");
    EXPECT_TRUE(params.empty());
    // The file goes first because rmdir removes only an empty directory.
    std::remove(path.c_str());
    rmdir(dir);
}

// chooseTextureLayer picks the first layer whose name contains the parameter name; a /2 or /4
// suffix sets the scale to a half or a quarter, a * suffix sets kTextureKindMarked, and any other
// text before or after still picks the layer but sets badLayerName. With no containing layer the
// result is layer -1, scale 1 and kind 0, and the match is case-sensitive.
TEST(TextureLayers, LayerScaleAndKindFromTheLayerName)
{
    struct Case {
        const char* what;
        std::vector<std::string> layers;
        const char* param;
        int layer;
        float scale;
        int kind;
        bool bad;
    };
    const Case cases[] = {
        {"exact name", {"Background", "$diffuse"}, "$diffuse", 1, 1.0f, 0, false},
        {"first containing layer wins", {"$normals/2", "$diffuse", "$normals"}, "$normals", 0, 0.5f, 0, false},
        {"/4 quarters", {"$diffuse/4"}, "$diffuse", 0, 0.25f, 0, false},
        {"* marks DXT1", {"$glow*"}, "$glow", 0, 1.0f, kTextureKindMarked, false},
        {"anything else is a bad name", {"$diffuse_old"}, "$diffuse", 0, 1.0f, 0, true},
        {"/0 is a bad name, not a division", {"$diffuse/0"}, "$diffuse", 0, 1.0f, 0, true},
        {"/ without a number", {"$diffuse/x"}, "$diffuse", 0, 1.0f, 0, true},
        {"text before the name is kept, the end warns", {"old $diffuse"}, "$diffuse", 0, 1.0f, 0, true},
        {"no layer", {"Background", "new"}, "$diffuse", -1, 1.0f, 0, false},
        {"case matters", {"$Diffuse"}, "$diffuse", -1, 1.0f, 0, false},
    };
    for (const Case& c : cases) {
        const TextureChoice t = chooseTextureLayer(c.layers, c.param);
        EXPECT_EQ(t.layer, c.layer) << c.what;
        EXPECT_FLOAT_EQ(t.scale, c.scale) << c.what;
        EXPECT_EQ(t.kind, c.kind) << c.what;
        EXPECT_EQ(t.badLayerName, c.bad) << c.what;
    }
}

// textureIndexFor returns the index of the record with the same path and layer and appends one
// only when none exists; a choice without a layer gets -1 and adds nothing.
TEST(TextureLayers, RecordsAreSharedByPathAndLayer)
{
    TextureList list;
    TextureChoice diffuse;
    diffuse.layer = 1;
    TextureChoice normals;
    normals.layer = 2;
    normals.scale = 0.5f;
    TextureChoice none;  // layer -1

    EXPECT_EQ(textureIndexFor(list, "a.psd", diffuse), 0);
    EXPECT_EQ(textureIndexFor(list, "a.psd", normals), 1);
    EXPECT_EQ(textureIndexFor(list, "a.psd", diffuse), 0);   // second material, same image and layer
    EXPECT_EQ(textureIndexFor(list, "A.psd", diffuse), 2);   // paths compare exactly
    EXPECT_EQ(textureIndexFor(list, "b.psd", none), -1);     // no layer: no record
    ASSERT_EQ(list.size(), 3u);
    // The record keeps the choice's scale, so the half-size normals layer stays at 0.5.
    EXPECT_FLOAT_EQ(list[1].scale, 0.5f);
    EXPECT_EQ(list[1].path, "a.psd");
}

// scriptPathFor turns an .shd extension of any case into .st and reports it, and drops a leading
// data folder of any case, keeping the separator after it, and reports that. It leaves separators
// as written, and the base name is the file name without its extension.
TEST(ScriptPaths, OldExtensionDataFolderAndBaseName)
{
    struct Case {
        const char* attribute;
        const char* path;
        const char* base;
        bool oldExtension;
        bool data;
    };
    const Case cases[] = {
        {"\\shaders\\hull.st", "\\shaders\\hull.st", "hull", false, false},
        {"\\shaders\\hull.SHD", "\\shaders\\hull.st", "hull", true, false},
        {"/data/shaders/hull.st", "/shaders/hull.st", "hull", false, true},
        {"\\Data\\shaders\\hull.st", "\\shaders\\hull.st", "hull", false, true},
        {"/DATA/shaders/old.shd", "/shaders/old.st", "old", true, true},
        // "data" inside a longer name is not the data folder.
        {"\\shaders\\database.st", "\\shaders\\database.st", "database", false, false},
        {"\\shaders\\hull", "\\shaders\\hull", "hull", false, false},
    };
    for (const Case& c : cases) {
        const ScriptPath p = scriptPathFor(c.attribute);
        EXPECT_EQ(p.path, c.path) << c.attribute;
        EXPECT_EQ(p.baseName, c.base) << c.attribute;
        EXPECT_EQ(p.oldExtension, c.oldExtension) << c.attribute;
        EXPECT_EQ(p.leadingData, c.data) << c.attribute;
    }
}

}  // namespace
