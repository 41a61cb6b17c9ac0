/*
 * Turns each shading group in a shader list into a material chunk. For each group it follows
 * "surfaceShader" to the surface shader and reads its colours, which depend on the shader type. It
 * matches the shader's name against the scene's material names and resolves and parses its script
 * under the game root's data folder. It then fills each script parameter either from those colours
 * or from a layer of the layered image feeding the shader's "color" plug. MaterialTable collects
 * number-to-index entries, and the TextureList is shared by all materials and only ever appended
 * to. A material's record is built in full before its chunk is written, so a material that fails
 * part-way writes nothing.
 */
#include "Materials.h"

#include <chunk/ChunkWriter.h>
#include <layered_image/LayeredImage.h>
#include <runlog/RunLog.h>

#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MString.h>

#include <platform/platform.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace vl2 {

// Used when vl2ScriptName is absent or empty; scriptPathFor gives it the base name "default".
const char* const kDefaultShaderScript = "\\shaders\\default.st";

// A second add with the same number replaces the earlier entry.
void MaterialTable::add(std::int32_t number, std::uint32_t index, const std::string& name)
{
    MaterialInfo info;
    info.index = index;
    info.name = name;
    entries_[number] = info;
}

// On a miss, false is returned and info is not assigned.
bool MaterialTable::lookup(std::int32_t materialNumber, MaterialInfo& info) const
{
    auto it = entries_.find(materialNumber);
    if (it == entries_.end())
        return false;
    info = it->second;
    return true;
}

// VL2_Root is checked before VL2_ROOT. With neither set the result is empty, so the script path
// starts at "\\data".
std::string gameRoot()
{
    if (const char* root = std::getenv("VL2_Root"))
        return root;
    if (const char* root = std::getenv("VL2_ROOT"))
        return root;
    return std::string();
}

namespace {

// Casting to unsigned char keeps std::tolower defined for bytes above 127.
std::string lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// False when the attribute has no plug or its value cannot be read.
bool readFloat(const MFnDependencyNode& fn, const char* attr, float& out)
{
    MStatus st;
    MPlug plug = fn.findPlug(attr, true, &st);
    if (!st || plug.isNull())
        return false;
    return bool(plug.getValue(out));
}

// The first three children of a compound colour plug.
bool readColour(const MPlug& plug, float out[3])
{
    // Needs a compound plug with at least three children, and stops at the first child that fails
    // to read.
    if (plug.isNull() || !plug.isCompound() || plug.numChildren() < 3)
        return false;
    for (unsigned i = 0; i < 3; ++i)
        if (!plug.child(i).getValue(out[i]))
            return false;
    return true;
}

bool readColour(const MFnDependencyNode& fn, const char* attr, float out[3])
{
    MStatus st;
    MPlug plug = fn.findPlug(attr, true, &st);
    return st && readColour(plug, out);
}

// The single node feeding a plug, or a null object.
MObject singleSource(const MPlug& plug)
{
    MPlugArray sources;
    // Asks only for plugs feeding this one (as destination, not source). No source, or more than
    // one, gives a null object.
    if (!plug.connectedTo(sources, true, false) || sources.length() != 1)
        return MObject();
    return sources[0].node();
}

void setColour(float out[4], float r, float g, float b, float a)
{
    out[0] = r;
    out[1] = g;
    out[2] = b;
    out[3] = a;
}

// Colours by shader type. Alpha of the colours read from the host is 1.0.
MaterialColours shaderColours(const MObject& shader, const MObject& textureNode, const std::string& name)
{
    MaterialColours c;
    MFnDependencyNode fn(shader);
    if (!textureNode.isNull()) {
        MFnDependencyNode tex(textureNode);
        MStatus st;
        MPlug gain = tex.findPlug("colorGain", true, &st);
        float g[3];
        if (st && readColour(gain, g))
            setColour(c.diffuse, g[0], g[1], g[2], 1.0f);
        else
            logMessage(2, "Shader weirdness in texture of node %s\n", name.c_str());
    }
    float rgb[3];
    float coefficient = 1.0f;
    const bool phong = shader.hasFn(MFn::kPhong);
    const bool lambert = !phong && shader.hasFn(MFn::kLambert);
    if (phong || lambert) {
        // The coefficient scales whatever diffuse holds, e.g. gain (1, 0.5, 0) with diffuse 0.8
        // gives (0.8, 0.4, 0). A missing "diffuse" attribute leaves it unscaled.
        if (readFloat(fn, "diffuse", coefficient))
            for (int i = 0; i < 3; ++i)
                c.diffuse[i] *= coefficient;
        setColour(c.ambient, 0, 0, 0, 1);
        if (readColour(fn, "ambientColor", rgb))
            setColour(c.ambient, rgb[0], rgb[1], rgb[2], 1.0f);
        setColour(c.emission, 0, 0, 0, 1);
        if (readColour(fn, "incandescence", rgb))
            setColour(c.emission, rgb[0], rgb[1], rgb[2], 1.0f);
        if (phong) {
            setColour(c.specular, 0, 0, 0, 1);
            if (readColour(fn, "specularColor", rgb))
                setColour(c.specular, rgb[0], rgb[1], rgb[2], 1.0f);
            // A missing cosinePower leaves shine at its default.
            readFloat(fn, "cosinePower", c.shine);
        }
    } else {
        // Other shader types get white diffuse and ambient, which overwrites any texture gain set
        // above.
        logMessage(1, "Unsupported shader type for %s, no material properties being read\n", name.c_str());
        setColour(c.diffuse, 1, 1, 1, 1);
        setColour(c.ambient, 1, 1, 1, 1);
    }
    return c;
}

// The surface shader connected to a shading group's "surfaceShader", or null
// with the failure logged.
MObject surfaceShaderOf(const MFnDependencyNode& group, const char* groupName)
{
    MStatus st;
    MPlug plug = group.findPlug("surfaceShader", true, &st);
    if (!st || plug.isNull() || !plug.isConnected()) {
        logMessage(2, "No surfaceShader connection on shader %s\n", groupName);
        return MObject();
    }
    MPlugArray sources;
    if (!plug.connectedTo(sources, true, false, &st) || !st) {
        logMessage(2, "Error getting connections from shader %s\n", groupName);
        return MObject();
    }
    if (sources.length() != 1) {
        logMessage(2, "Bad numbers of connections to shader %s\n", groupName);
        return MObject();
    }
    if (sources[0].isNull()) {
        logMessage(2, "Error getting connection from shader %s\n", groupName);
        return MObject();
    }
    MObject node = sources[0].node(&st);
    if (!st || node.isNull()) {
        logMessage(0, "Error getting dependency node from shader %s\n", groupName);
        return MObject();
    }
    return node;
}

}  // namespace

// Worked example for "\\data\\shaders\\Hull.SHD". The ".shd" ending, matched in any case, becomes
// ".st" and sets oldExtension. "data" at 1 has a backslash on each side, so at = 0 and the path
// becomes "\\shaders\\Hull.st" with leadingData set. The base name is then "Hull".
ScriptPath scriptPathFor(const std::string& attributeValue)
{
    ScriptPath r;
    r.path = attributeValue;
    const std::string low = lower(r.path);
    if (low.size() >= 4 && low.compare(low.size() - 4, 4, ".shd") == 0) {
        r.oldExtension = true;
        r.path = r.path.substr(0, r.path.size() - 4) + ".st";
    }
    // The data folder is added from the game root; a path that carries it
    // itself loses everything up to and including it. Only a whole folder
    // name counts, so "\\shaders\\database.st" is left alone.
    std::size_t at = std::string::npos;
    const std::string lowerPath = lower(r.path);
    // Each search restarts one past the last hit, so the first occurrence that is a whole folder
    // name is the one used.
    for (std::size_t i = lowerPath.find("data"); i != std::string::npos; i = lowerPath.find("data", i + 1)) {
        const bool before = i > 0 && (lowerPath[i - 1] == '/' || lowerPath[i - 1] == '\\');
        const bool after = i + 4 == lowerPath.size() || lowerPath[i + 4] == '/' || lowerPath[i + 4] == '\\';
        if (before && after) {
            // at is the slash before "data", so substr(at + 5) keeps the slash after it. A path
            // ending in "\\data" becomes empty.
            at = i - 1;
            break;
        }
    }
    if (at != std::string::npos) {
        r.leadingData = true;
        r.path = r.path.substr(at + 5);
    }
    const std::size_t slash = r.path.find_last_of("\\/");
    // Only the last extension is dropped, so "a.b.st" gives "a.b".
    std::string base = slash == std::string::npos ? r.path : r.path.substr(slash + 1);
    const std::size_t dot = base.rfind('.');
    if (dot != std::string::npos)
        base.erase(dot);
    r.baseName = base;
    return r;
}

// The first layer containing param anywhere in its name is chosen. Exactly equal means scale 1.
// "$normals/2" for "$normals" gives scale 0.5. "$glow*" sets the marked kind. Any other text after
// param, e.g. "$diffuseX", marks the name as bad but still picks that layer. No match, or an empty
// param, returns TextureChoice's defaults.
TextureChoice chooseTextureLayer(const std::vector<std::string>& layerNames, const std::string& param)
{
    TextureChoice c;
    for (std::size_t k = 0; k < layerNames.size(); ++k) {
        const std::string& layer = layerNames[k];
        const std::size_t at = layer.find(param);
        if (param.empty() || at == std::string::npos)
            continue;
        c.layer = std::int32_t(k);
        const std::size_t next = at + param.size();
        if (layer == param) {
            // scale 1.0
        } else if (next < layer.size() && layer[next] == '/') {
            // "/n": a 1/n scale. A missing or non-positive n is a bad name, not a division by zero.
            const char* digits = layer.c_str() + next + 1;
            char* end = nullptr;
            const long n = std::strtol(digits, &end, 10);
            // strtol must consume at least one digit. "/0", "/-3" and "/abc" all set badLayerName
            // and leave the scale alone.
            if (end != digits && n > 0 && n <= 65536)
                c.scale = 1.0f / float(n);
            else
                c.badLayerName = true;
        } else if (next < layer.size() && layer[next] == '*') {
            c.kind = kTextureKindMarked;
        } else {
            c.badLayerName = true;
        }
        return c;
    }
    return c;
}

// An existing record found for this path and layer is reused, so materials sharing a layer share
// an index. A choice with layer -1 adds nothing and yields -1. A new record's index is its
// position at the end of the list.
int textureIndexFor(TextureList& textures, const std::string& path, const TextureChoice& choice)
{
    const int existing = findTexture(textures, path, choice.layer);
    if (existing >= 0)
        return existing;
    if (choice.layer == -1)
        return -1;
    TextureRecord record;
    record.path = path;
    record.layer = choice.layer;
    record.scale = choice.scale;
    record.kind = choice.kind;
    textures.push_back(record);
    return int(textures.size()) - 1;
}

// Every write is attempted even after one fails, because each call comes before "&& ok", and the
// chunk is always ended. Each value is written as type, payload size, payload and name. The
// payload is 4 bytes for a texture index and 16 bytes (four floats) for a colour.
bool writeMaterialChunk(ChunkWriter& w, const MaterialRecord& record)
{
    bool ok = w.beginNrml(fourCC("STAT"), kMaterialChunkVersion) > 0;
    ok = w.writeString(record.name) && ok;
    ok = w.writeString(record.script) && ok;
    ok = w.writeUInt32(std::uint32_t(record.values.size())) && ok;
    for (const MaterialValue& v : record.values) {
        ok = w.writeInt32(v.type) && ok;
        if (v.type == kParamTexture) {
            ok = w.writeUInt32(4) && ok;
            ok = w.writeInt32(v.texture) && ok;
        } else {
            ok = w.writeUInt32(16) && ok;
            for (float f : v.colour)
                ok = w.writeFloat(f) && ok;
        }
        ok = w.writeString(v.name) && ok;
    }
    return w.endChunk() != 0 && ok;
}

// The position i in shaderObjects is the material index given to the registry. A null writer runs
// every step and logs everything, but writes no chunk.
void writeMaterials(ChunkWriter* writer, const std::vector<MObject>& shaderObjects,
                    const std::vector<std::string>& sceneMaterials, MaterialTable& registry, TextureList& textures)
{
    for (std::size_t i = 0; i < shaderObjects.size(); ++i) {
        const MObject& group = shaderObjects[i];
        MFnDependencyNode groupFn(group);
        const std::string groupName = groupFn.name().asChar();
        // 1. A shading group.
        if (group.isNull() || groupFn.typeId().id() != kShadingGroupTypeId) {
            logMessage(2, "Object %s in shader list that is not a shader\n", groupName.c_str());
            continue;
        }
        logMessage(0, "Found shader node %s\n", groupName.c_str());

        // 2.-3. Its surface shader, which must have a colour.
        const MObject shader = surfaceShaderOf(groupFn, groupName.c_str());
        if (shader.isNull())
            continue;
        MFnDependencyNode shaderFn(shader);
        const std::string name = shaderFn.name().asChar();
        const std::string typeName = shaderFn.typeName().asChar();
        // Only the exact type name "lambert" demotes the missing-script and missing-texture
        // messages to level 0.
        const bool isLambertType = typeName == "lambert";
        MStatus st;
        MPlug colourPlug = shaderFn.findPlug("color", true, &st);
        if (!st || colourPlug.isNull()) {
            logMessage(1, "Couldn't find color gain plug on shader %s, probably no texture attached\n", name.c_str());
            continue;
        }
        // May be null when "color" has no single source; shaderColours and the image step both
        // accept that.
        const MObject textureNode = singleSource(colourPlug);

        // 4. Colours.
        const MaterialColours colours = shaderColours(shader, textureNode, name);

        // 5. The extraction layer's number for this material.
        int number = -1;
        // Exact, case-sensitive name match, and the first duplicate wins.
        for (std::size_t m = 0; m < sceneMaterials.size(); ++m)
            if (sceneMaterials[m] == name) {
                number = int(m);
                break;
            }
        if (number >= 0) {
            logMessage(0, "Adding material %s (%i,%i)\n", name.c_str(), number, int(i));
            // Registered before the script is parsed, so a material dropped later still keeps its
            // registry entry. An unmatched material is only logged and is still exported.
            registry.add(number, std::uint32_t(i), name);
        } else {
            logMessage(2,
                       "Error reconciling material %s(%s) with Maya Game API Material (%i/%i).  Materials in scene "
                       "are;",
                       name.c_str(), typeName.c_str(), int(i) + 1, int(sceneMaterials.size()));
            for (std::size_t m = 0; m < sceneMaterials.size(); ++m)
                logMessage(2, "%s(%i) ", sceneMaterials[m].c_str(), int(m));
            logMessage(2, "\n");
        }

        // 6. The script.
        std::string scriptAttr;
        if (!shaderFn.hasAttribute("vl2ScriptName")) {
            logMessage(isLambertType ? 0 : 1, "Shader %s is missing VL2 attributes, setting default shader script\n",
                       name.c_str());
            scriptAttr = kDefaultShaderScript;
        } else {
            MString value;
            shaderFn.findPlug("vl2ScriptName", true).getValue(value);
            scriptAttr = value.asChar();
            if (scriptAttr.empty()) {
                logMessage(isLambertType ? 0 : 2, "Shader %s has no VL2 script attached, using default shader script\n",
                           name.c_str());
                scriptAttr = kDefaultShaderScript;
            }
        }
        const ScriptPath script = scriptPathFor(scriptAttr);
        if (script.oldExtension)
            logMessage(1, "Shader %s has old VL2 script attached, please replace with .st file\n", name.c_str());
        if (script.leadingData)
            logMessage(1, "Shader %s has a trailing '\\data' in it's script name, please remove\n", name.c_str());
        // For example, root "/g" and path "\\shaders\\plain.st" give
        // "/g\\data\\shaders\\plain.st".
        const std::string fullPath = gameRoot() + "\\data" + script.path;

        // 7. Its parameters.
        std::vector<ShaderParam> params;
        std::string parseMessage;
        // A script that fails to parse drops the material without writing anything.
        if (!parseShaderScript(fullPath, params, parseMessage)) {
            logMessage(2, "Error parsing shader script '%s' on Maya shader %s\n%s\n", fullPath.c_str(), name.c_str(),
                       parseMessage.c_str());
            continue;
        }

        // 9. The image whose layers the texture parameters name.
        std::string imagePath;
        std::vector<std::string> layerNames;
        MObject fileNode = textureNode;
        MString fileName;
        // The texture node must have fileTextureName and its value must read; otherwise this is
        // treated as no texture.
        if (!fileNode.isNull() && MFnDependencyNode(fileNode).hasAttribute("fileTextureName") &&
            MFnDependencyNode(fileNode).findPlug("fileTextureName", true).getValue(fileName)) {
            imagePath = fileName.asChar();
            LayeredImage image;
            // If loading fails, layerNames stays empty, so no texture parameter finds a layer.
            if (image.load(vl2platform::resolvePath(imagePath))) {
                vl2platform::noteRead(imagePath);
                for (int k = 0; k < image.layerCount(); ++k)
                    layerNames.push_back(image.layerName(k));
            } else {
                logMessage(2, "Error loading PSD file '%s' on shader %s\n", imagePath.c_str(), name.c_str());
            }
        } else {
            logMessage(isLambertType ? 0 : 1, "No texture on shader %s\n", name.c_str());
            layerNames.push_back("new");  // the blank 16 x 16 stand-in
        }

        // 8., 10. The chunk, built whole first: a material that ends early is
        // left out instead of leaving a chunk whose count does not match its
        // contents. The texture records it already added stay, so the texture
        // indices of the materials after it do not move.
        MaterialRecord record;
        record.name = name;
        record.script = script.baseName;
        bool complete = true;
        for (const ShaderParam& p : params) {
            MaterialValue v;
            v.type = p.type;
            v.name = p.name;
            if (p.type == kParamColour) {
                const std::string key = lower(p.name);
                // Matching is case-insensitive, so "$Diffuse" also takes the diffuse colour.
                if (key == "$diffuse")
                    std::memcpy(v.colour, colours.diffuse, sizeof v.colour);
                else if (key == "$ambient")
                    std::memcpy(v.colour, colours.ambient, sizeof v.colour);
                else if (key == "$specular")
                    std::memcpy(v.colour, colours.specular, sizeof v.colour);
                else if (key == "$emission")
                    std::memcpy(v.colour, colours.emission, sizeof v.colour);
                else if (key == "$shine")
                    setColour(v.colour, colours.shine, 0, 0, 0);
                else if (p.optional)
                    setColour(v.colour, 1, 1, 1, 1);
                else {
                    // An unknown required colour, or any float or int parameter, stops the record.
                    // The material is then skipped in full.
                    logMessage(2, "Unknown Colour parameter (%s).\n", p.name.c_str());
                    complete = false;
                    break;
                }
            } else if (p.type == kParamFloat) {
                logMessage(2, "Unknown Float parameter (%s).\n", p.name.c_str());
                complete = false;
                break;
            } else if (p.type == kParamInt) {
                logMessage(2, "Unknown Int parameter (%s).\n", p.name.c_str());
                complete = false;
                break;
            } else {
                const TextureChoice choice = chooseTextureLayer(layerNames, p.name);
                // choice.layer is a valid index here, because badLayerName is only set after a
                // layer was chosen.
                if (choice.badLayerName)
                    logMessage(1, "Error in layer name %s, param name %s, in file %s\n",
                               layerNames[std::size_t(choice.layer)].c_str(), p.name.c_str(), imagePath.c_str());
                v.texture = textureIndexFor(textures, imagePath, choice);
                // The -1 index is still stored and the material is still written; only a required
                // parameter logs it.
                if (v.texture == -1 && !p.optional)
                    logMessage(2, "Unknown Texture parameter (%s).\n", p.name.c_str());
            }
            record.values.push_back(v);
        }
        // Texture records added before the stop stay in the list, so later materials keep their
        // texture indices.
        if (!complete)
            continue;
        // 11.
        if (writer)
            writeMaterialChunk(*writer, record);
    }
}

}  // namespace vl2
