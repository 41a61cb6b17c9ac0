// Model files as glTF: the joints as nodes with the local transforms the game
// reads, meshes with their levels, materials with their decoded textures, and
// the detail sections as named nodes a viewer can hide.
#include "gltf/gltf_builder.h"
#include "gltf/gltf_convert.h"
#include "gltf/model_read.h"
#include "png_file.h"

#include <cmath>
#include <map>

namespace vl2::inspect::gltf {

namespace {

using model::LineKind;
using model::Model;

// Gives the name stored in the node's kind extra. A value that is not listed falls back to Mesh.
const char* kindName(model::MeshKind kind)
{
    switch (kind) {
    case model::MeshKind::Mesh: return "Mesh";
    case model::MeshKind::Goblins: return "Goblins";
    case model::MeshKind::Progressive: return "ProgressiveMesh";
    case model::MeshKind::Simple: return "SimpleMesh";
    case model::MeshKind::Glow: return "EngineGlow";
    }
    return "Mesh";
}

// A rotation is written only when some of x, y, z is nonzero, so an identity quaternion leaves
// glTF's default in place.
void setRotation(tinygltf::Node& node, const Quat& q)
{
    if (q[0] != 0 || q[1] != 0 || q[2] != 0)
        node.rotation = {q[0], q[1], q[2], q[3]};
}

// A zero translation is left out of the node.
void setTranslation(tinygltf::Node& node, const model::Vec3& t)
{
    if (t[0] != 0 || t[1] != 0 || t[2] != 0)
        node.translation = {t[0], t[1], t[2]};
}

// Triangles of a primitive, strips unrolled with alternating winding.
template <typename Fn>
void forTriangles(const model::Primitive& p, Fn&& fn)
{
    // Lists take their indices three at a time. One or two trailing indices are ignored.
    if (!p.strip) {
        for (std::size_t i = 0; i + 2 < p.indices.size(); i += 3)
            fn(p.indices[i], p.indices[i + 1], p.indices[i + 2]);
        return;
    }
    // Strip triangle i uses indices i to i+2, and odd triangles swap the first two to keep one
    // winding. For example, strip 0 1 2 3 gives (0,1,2) and (2,1,3).
    for (std::size_t i = 0; i + 2 < p.indices.size(); ++i)
        if (i % 2 == 0)
            fn(p.indices[i], p.indices[i + 1], p.indices[i + 2]);
        else
            fn(p.indices[i + 1], p.indices[i], p.indices[i + 2]);
}

// Tangents for a normal-mapped part whose file has none: each vertex's
// u direction averaged over its triangles, made perpendicular to the normal,
// with the handedness of the v direction (as the game's binormals carry it).
std::vector<float> generatedTangents(const model::Part& part)
{
    // For each vertex, tu and tv accumulate how far the triangle's positions move per unit of u
    // and per unit of v.
    const std::size_t n = part.vertexCount();
    std::vector<double> tu(n * 3, 0.0), tv(n * 3, 0.0);
    for (const model::Primitive& prim : part.primitives)
        forTriangles(prim, [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
            const float* p0 = &part.positions[a * 3];
            const float* p1 = &part.positions[b * 3];
            const float* p2 = &part.positions[c * 3];
            const double du1 = part.uvs[b * 2] - part.uvs[a * 2], dv1 = part.uvs[b * 2 + 1] - part.uvs[a * 2 + 1];
            const double du2 = part.uvs[c * 2] - part.uvs[a * 2], dv2 = part.uvs[c * 2 + 1] - part.uvs[a * 2 + 1];
            // det is twice the signed area of the triangle in uv space. Triangles whose uvs are
            // collinear give no direction and are skipped.
            const double det = du1 * dv2 - du2 * dv1;
            if (std::fabs(det) < 1e-20)
                return;
            const double r = 1.0 / det;
            for (int k = 0; k < 3; ++k) {
                const double e1 = p1[k] - p0[k], e2 = p2[k] - p0[k];
                // Solves e1 = du1·T + dv1·B and e2 = du2·T + dv2·B for component k of T (su) and
                // of B (sv).
                const double su = (e1 * dv2 - e2 * dv1) * r, sv = (e2 * du1 - e1 * du2) * r;
                // All three corners add the same triangle's vectors, so a vertex shared by several
                // triangles sums their directions.
                for (std::uint32_t v : {a, b, c}) {
                    tu[v * 3 + std::uint32_t(k)] += su;
                    tv[v * 3 + std::uint32_t(k)] += sv;
                }
            }
        });
    std::vector<float> out;
    out.reserve(n * 4);
    for (std::size_t v = 0; v < n; ++v) {
        const float* nn = &part.normals[v * 3];
        // Removing the component along the normal puts the tangent in the surface plane. This
        // relies on nn being unit length, as the reader's normals are.
        double t[3] = {tu[v * 3], tu[v * 3 + 1], tu[v * 3 + 2]};
        const double d = t[0] * nn[0] + t[1] * nn[1] + t[2] * nn[2];
        for (int k = 0; k < 3; ++k)
            t[k] -= d * nn[k];
        double len = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
        // Writing !(len > 1e-12) also catches NaN.
        if (!(len > 1e-12)) {
            // No usable u direction: any unit vector across the normal.
            const double a[3] = {std::fabs(nn[0]) < 0.9 ? 1.0 : 0.0, std::fabs(nn[0]) < 0.9 ? 0.0 : 1.0, 0.0};
            // a is the x axis unless |nx| ≥ 0.9, and then the y axis, so it is never close to the
            // normal. For example, normal (1,0,0) gives a = (0,1,0) and t = (0,1,0).
            const double e = a[0] * nn[0] + a[1] * nn[1];
            for (int k = 0; k < 3; ++k)
                t[k] = a[k] - e * nn[k];
            len = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
        }
        // c = n × t is the bitangent that the tangent implies. w is −1 when the accumulated v
        // direction opposes c, matching glTF's rule bitangent = cross(normal, tangent)·w.
        const double c[3] = {nn[1] * t[2] - nn[2] * t[1], nn[2] * t[0] - nn[0] * t[2], nn[0] * t[1] - nn[1] * t[0]};
        const double w = c[0] * tv[v * 3] + c[1] * tv[v * 3 + 1] + c[2] * tv[v * 3 + 2] < 0 ? -1.0 : 1.0;
        // Dividing by len here is the only normalisation that t receives.
        out.insert(out.end(), {float(t[0] / len), float(t[1] / len), float(t[2] / len), float(w)});
    }
    return out;
}

// Turns a read Model into glTF through one Builder. Textures and materials are cached by source
// index, so each is emitted once.
class ModelWriter {
public:
    explicit ModelWriter(const Model& m) : m_(m) {}

    bool run(const std::string& path, std::string& error)
    {
        // Joints go first, because jointNodes_ must be complete before parentNode resolves the
        // parents of meshes, shapes and places.
        joints();
        for (const model::Mesh& mesh : m_.meshes)
            meshNodes(mesh);
        for (const model::Shape& s : m_.shapes)
            shapeNode(s);
        for (const model::Place& p : m_.places) {
            // A place whose parent names no joint becomes a scene root.
            const int n = b_.addNode(p.name, parentNode(p.parent));
            tinygltf::Node& node = b_.model().nodes[std::size_t(n)];
            setTranslation(node, p.translation);
            setRotation(node, eulerXYZ(p.rotation[0], p.rotation[1], p.rotation[2]));
            node.extras = extrasValue(p.extras);
        }
        tinygltf::Value::Object extras;
        extras["source"] = tinygltf::Value(std::string("model"));
        extras["name"] = tinygltf::Value(m_.name);
        b_.model().scenes[0].name = m_.name;
        // The scene's extras mark the document as a model and carry the model's name.
        b_.model().scenes[0].extras = tinygltf::Value(std::move(extras));
        return b_.writeGlb(path, error);
    }

private:
    void joints()
    {
        for (const model::Joint& j : m_.joints) {
            // The reader resolves j.parent only against joints already read, so the parent's node
            // is already in jointNodes_.
            const int n = b_.addNode(j.name, j.parent >= 0 ? jointNodes_[std::size_t(j.parent)] : -1);
            jointNodes_.push_back(n);
            tinygltf::Node& node = b_.model().nodes[std::size_t(n)];
            setTranslation(node, j.translation);
            // The joint's matrix is scale, rotation, orientation, translation.
            setRotation(node, multiply(eulerXYZ(j.orientation[0], j.orientation[1], j.orientation[2]),
                                       eulerXYZ(j.rotation[0], j.rotation[1], j.rotation[2])));
            // Scale is written only when some axis differs from 1.
            if (j.scale[0] != 1 || j.scale[1] != 1 || j.scale[2] != 1)
                node.scale = {j.scale[0], j.scale[1], j.scale[2]};
            node.extras = extrasValue(j.extras);
        }
    }

    // A name that matches no joint resolves to −1, which is a scene root.
    int parentNode(const std::string& name) const
    {
        const int j = m_.jointIndex(name);
        return j >= 0 ? jointNodes_[std::size_t(j)] : -1;
    }

    // Returns the glTF texture for a model texture index. It returns −1 when the index is out of
    // range, the texture did not decode, or PNG encoding gave no bytes. Failures are cached too,
    // so each source texture is tried once.
    int texture(int index)
    {
        if (index < 0 || std::size_t(index) >= m_.textures.size() || !m_.textures[std::size_t(index)].decoded)
            return -1;
        auto it = textures_.find(index);
        if (it != textures_.end())
            return it->second;
        const model::Texture& t = m_.textures[std::size_t(index)];
        const std::vector<std::uint8_t> png = encodePngRgba(t.width, t.height, t.pixels);
        const int made = png.empty() ? -1 : b_.addPngTexture(png, t.name);
        textures_[index] = made;
        return made;
    }

    // Counts as normal-mapped only when the normal texture actually converts. The call also builds
    // that texture as a side effect.
    bool normalMapped(int index)
    {
        return index >= 0 && std::size_t(index) < m_.materials.size() &&
               texture(m_.materials[std::size_t(index)].normalTexture) >= 0;
    }

    // A source material may be emitted twice: once with its normal map and once flat, for parts
    // with no tangent space, hence two caches. Out-of-range indices share one grey "default"
    // material.
    int material(int index, bool withNormals = true)
    {
        if (index < 0 || std::size_t(index) >= m_.materials.size())
            return plainMaterial("default", {0.8, 0.8, 0.8, 1}, false);
        std::map<int, int>& made = withNormals ? materials_ : flatMaterials_;
        auto it = made.find(index);
        if (it != made.end())
            return it->second;
        const model::Material& src = m_.materials[std::size_t(index)];
        tinygltf::Material mat;
        mat.name = src.name;
        auto& pbr = mat.pbrMetallicRoughness;
        for (std::size_t k = 0; k < 4; ++k)
            pbr.baseColorFactor[k] = std::min(1.0, std::max(0.0, double(src.diffuse[k])));
        // Metal and roughness are fixed: fully non-metallic, with roughness 0.7.
        pbr.metallicFactor = 0.0;
        pbr.roughnessFactor = 0.7;
        mat.emissiveFactor = {std::min(1.0, std::max(0.0, double(src.emission[0]))),
                              std::min(1.0, std::max(0.0, double(src.emission[1]))),
                              std::min(1.0, std::max(0.0, double(src.emission[2])))};
        if (const int t = texture(src.diffuseTexture); t >= 0)
            pbr.baseColorTexture.index = t;
        // The normal map is attached only in the variant that has tangents.
        if (const int t = texture(src.normalTexture); t >= 0 && withNormals)
            mat.normalTexture.index = t;
        mat.extras = extrasValue(src.extras);
        b_.model().materials.push_back(std::move(mat));
        // The index is cached under the source material in whichever map was chosen above.
        return made[index] = int(b_.model().materials.size()) - 1;
    }

    // Cached by name, so the colour and transparency from the first call win for every later call
    // with that name.
    int plainMaterial(const std::string& name, std::array<double, 4> colour, bool see_through)
    {
        auto it = plain_.find(name);
        if (it != plain_.end())
            return it->second;
        tinygltf::Material mat;
        mat.name = name;
        mat.pbrMetallicRoughness.baseColorFactor = {colour[0], colour[1], colour[2], colour[3]};
        mat.pbrMetallicRoughness.metallicFactor = 0.0;
        mat.pbrMetallicRoughness.roughnessFactor = 1.0;
        // Blending with both faces drawn lets the far side of a closed hull show through the near
        // side.
        if (see_through) {
            mat.alphaMode = "BLEND";
            mat.doubleSided = true;
        }
        b_.model().materials.push_back(std::move(mat));
        return plain_[name] = int(b_.model().materials.size()) - 1;
    }

    // One glTF mesh for one level; -1 when the level draws nothing.
    int levelMesh(const model::Mesh& mesh, std::size_t level, const std::string& name)
    {
        tinygltf::Mesh out;
        out.name = name;
        // Each part gets its own set of attribute accessors, shared by its primitives. A part with
        // no primitives adds nothing.
        for (const model::Part& part : mesh.levels[level]) {
            if (part.primitives.empty())
                continue;
            std::map<std::string, int> attributes;
            // POSITION is always written with min and max, which glTF requires for positions.
            attributes["POSITION"] = b_.addFloats(part.positions, 3, true, TINYGLTF_TARGET_ARRAY_BUFFER);
            const std::size_t n = part.vertexCount();
            // Optional attributes are added only when their length fits the vertex count. For
            // example, 10 vertices need 30 normal floats, 20 uv floats, 40 tangent floats and 10
            // colours.
            if (part.normals.size() == n * 3)
                attributes["NORMAL"] = b_.addFloats(part.normals, 3, false, TINYGLTF_TARGET_ARRAY_BUFFER);
            if (part.uvs.size() == n * 2) {
                // The game's v runs up the picture, glTF's down.
                std::vector<float> uv = part.uvs;
                // Only the v values, at odd offsets, are flipped; for example, 0.25 becomes 0.75.
                for (std::size_t i = 1; i < uv.size(); i += 2)
                    uv[i] = 1.0f - uv[i];
                attributes["TEXCOORD_0"] = b_.addFloats(uv, 2, false, TINYGLTF_TARGET_ARRAY_BUFFER);
            }
            const bool bumpy = normalMapped(part.material);
            // Tangents from the file are used only alongside normals. Generated tangents also need
            // uvs to derive their directions.
            if (part.tangents.size() == n * 4 && attributes.count("NORMAL"))
                attributes["TANGENT"] = b_.addFloats(part.tangents, 4, false, TINYGLTF_TARGET_ARRAY_BUFFER);
            else if (bumpy && attributes.count("NORMAL") && attributes.count("TEXCOORD_0"))
                attributes["TANGENT"] = b_.addFloats(generatedTangents(part), 4, false, TINYGLTF_TARGET_ARRAY_BUFFER);
            if (part.colours.size() == n)
                attributes["COLOR_0"] = b_.addColours(part.colours);
            // Without a tangent space the normal map cannot be placed.
            const int mat = bumpy && !attributes.count("TANGENT") ? material(part.material, false)
                                                                   : material(part.material);
            for (const model::Primitive& p : part.primitives) {
                tinygltf::Primitive prim;
                // Every primitive of the part copies the same accessor indices, so the vertex data
                // is stored once per part.
                prim.attributes = attributes;
                // Each primitive gets its own index accessor.
                prim.indices = b_.addIndices(p.indices);
                prim.mode = p.strip ? TINYGLTF_MODE_TRIANGLE_STRIP : TINYGLTF_MODE_TRIANGLES;
                prim.material = mat;
                out.primitives.push_back(std::move(prim));
            }
        }
        // A level with no primitives yields no mesh, and its node gets mesh −1.
        if (out.primitives.empty())
            return -1;
        b_.model().meshes.push_back(std::move(out));
        return int(b_.model().meshes.size()) - 1;
    }

    void meshNodes(const model::Mesh& mesh)
    {
        // Every level becomes a sibling node under the same parent, named like mesh, mesh_LOD_1,
        // mesh_LOD_2.
        const int parent = parentNode(mesh.parent);
        for (std::size_t level = 0; level < mesh.levels.size(); ++level) {
            const std::string name = level == 0 ? mesh.name : mesh.name + "_LOD_" + std::to_string(level);
            const int n = b_.addNode(name, parent);
            const int g = levelMesh(mesh, level, name);
            tinygltf::Node& node = b_.model().nodes[std::size_t(n)];
            node.mesh = g;
            // The mesh's extras are copied, so the per-level kind, level and triangle count do not
            // pile up on the shared record.
            chunkread::Value extras = mesh.extras;
            extras.add("kind", chunkread::Value::string(kindName(mesh.kind)));
            extras.add("level", chunkread::Value::integer(std::int64_t(level)));
            extras.add("triangles", chunkread::Value::integer(std::int64_t(mesh.triangleCount(level))));
            node.extras = extrasValue(extras);
        }
    }

    void shapeNode(const model::Shape& s)
    {
        // The node is created even when the shape is empty, so its extras still appear.
        const int n = b_.addNode(s.name, parentNode(s.parent));
        b_.model().nodes[std::size_t(n)].extras = extrasValue(s.extras);
        if (s.positions.empty())
            return;
        tinygltf::Primitive prim;
        prim.attributes["POSITION"] = b_.addFloats(s.positions, 3, true, TINYGLTF_TARGET_ARRAY_BUFFER);
        // Colours are used only when there is one per vertex, that is one per three position
        // floats.
        if (s.colours.size() * 3 == s.positions.size())
            prim.attributes["COLOR_0"] = b_.addColours(s.colours);
        switch (s.kind) {
        case LineKind::Triangles: prim.mode = TINYGLTF_MODE_TRIANGLES; break;
        case LineKind::Lines: prim.mode = TINYGLTF_MODE_LINE; break;
        case LineKind::LineStrip: prim.mode = TINYGLTF_MODE_LINE_STRIP; break;
        case LineKind::Points: prim.mode = TINYGLTF_MODE_POINTS; break;
        }
        // Without indices, line strips and points draw their vertices in order. Triangle and line
        // lists without indices leave the node with no mesh.
        if (!s.indices.empty())
            prim.indices = b_.addIndices(s.indices);
        else if (s.kind == LineKind::Triangles || s.kind == LineKind::Lines)
            return; // nothing to connect
        // Collision triangles get translucent red, other overlays yellow, and uncoloured shapes
        // cyan. Coloured shapes get white, so COLOR_0 shows through unchanged.
        if (s.kind == LineKind::Triangles)
            prim.material = plainMaterial("collision", {1.0, 0.25, 0.2, 0.35}, true);
        else if (s.overlay)
            prim.material = plainMaterial("bounds", {1.0, 0.85, 0.1, 1}, false);
        else if (s.colours.empty())
            prim.material = plainMaterial("detail lines", {0.2, 0.9, 1.0, 1}, false);
        else
            prim.material = plainMaterial("points", {1, 1, 1, 1}, false);
        tinygltf::Mesh mesh;
        mesh.name = s.name;
        mesh.primitives.push_back(std::move(prim));
        b_.model().meshes.push_back(std::move(mesh));
        b_.model().nodes[std::size_t(n)].mesh = int(b_.model().meshes.size()) - 1;
    }

    // The Model is borrowed and must outlive the writer.
    const Model& m_;
    Builder b_;
    std::vector<int> jointNodes_;
    // Maps source indices to glTF indices. textures_ may hold −1 for a texture that could not be
    // used.
    std::map<int, int> textures_, materials_, flatMaterials_;
    std::map<std::string, int> plain_;
};

} // namespace

// The whole model is read first, so a malformed section fails before any glTF is built.
bool writeModelGltf(const chunkread::ChunkFile& file, const std::string& outPath, std::string& error)
{
    Model m;
    if (!model::readModel(file, m, error))
        return false;
    return ModelWriter(m).run(outPath, error);
}

} // namespace vl2::inspect::gltf
