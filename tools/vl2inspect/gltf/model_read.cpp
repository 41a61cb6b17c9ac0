// Gathers a model file's sections from the chunk reader's fields. Every
// index is checked against the table it addresses, since a hostile file can
// carry tables the decoders do not cross-check (simple meshes' indices).
#include "gltf/model_read.h"

#include "chunkread/Decoders.h"
#include "texture_view.h"

#include <cmath>
#include <functional>

namespace vl2::inspect::model {

using chunkread::Chunk;
using chunkread::Value;

namespace {

// Thrown by fail and caught only in readModel, which turns it into the error text. The read stops
// at the first problem.
struct Failure {
    std::string message;
};

[[noreturn]] void fail(const Chunk& c, const std::string& what)
{
    // The message names the chunk and its byte offset, for example "BMSH at offset 1024: ...".
    throw Failure{c.name + " at offset " + std::to_string(c.offset) + ": " + what};
}

// A missing field is reported as a table the decoder gave up on, hence the wording.
const Value& need(const Chunk& c, const char* path)
{
    const Value* v = c.field(path);
    if (v == nullptr)
        fail(c, std::string("no field '") + path + "' (the table was too large to decode)");
    return *v;
}

// Reads the first count entries, so list must hold at least that many.
void appendFloats(std::vector<float>& out, const Value& list, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(float(list[i].asDouble()));
}

Vec3 vec3(const Value& list)
{
    return {float(list[0].asDouble()), float(list[1].asDouble()), float(list[2].asDouble())};
}

// Normals and tangents must be unit length for a viewer; the file's may be
// scaled or zero where the build had nothing to average.
void unitOr(float* v, float x, float y, float z)
{
    // Normalises v, or writes the fallback (x, y, z) when the length is near zero, infinite or
    // NaN. For example, (0, 3, 4) becomes (0, 0.6, 0.8), and (0, 0, 0) becomes the fallback.
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len > 1e-12f && std::isfinite(len)) {
        for (int k = 0; k < 3; ++k)
            v[k] /= len;
    } else {
        v[0] = x, v[1] = y, v[2] = z;
    }
}

// Every index must be below limit, the vertex count of the table it addresses. A negative or
// too-large index fails the whole read; nothing is clamped.
std::vector<std::uint32_t> indexList(const Chunk& c, const Value& record, std::size_t limit)
{
    const Value* list = record.field("indices");
    if (list == nullptr)
        fail(c, "the index table was too large to decode");
    std::vector<std::uint32_t> out;
    out.reserve(list->size());
    for (const Value& v : list->items()) {
        const std::int64_t i = v.asInt();
        if (i < 0 || std::uint64_t(i) >= limit)
            fail(c, "index " + std::to_string(i) + " is not below the " + std::to_string(limit) + " vertices");
        out.push_back(std::uint32_t(i));
    }
    return out;
}

// The parts of one BMSH chunk.
std::vector<Part> basicMeshParts(const Chunk& bmsh)
{
    // Makes one Part per record in "parts", gathering attributes vertex by vertex. A vertex that
    // lacks a field leaves that array short, and the writer then drops that attribute for the
    // whole part.
    std::vector<Part> parts;
    for (const Value& p : need(bmsh, "parts").items()) {
        Part part;
        part.material = int(p.field("material")->asInt());
        const Value* vertices = p.field("vertices");
        if (vertices == nullptr)
            fail(bmsh, "a part's vertices were too many to decode");
        // Only bit 0x2 of format is consulted, and it decides whether tangent and binormal are
        // taken.
        const std::uint32_t format = std::uint32_t(p.field("format")->asInt());
        for (const Value& v : vertices->items()) {
            // A part without positions has nothing to draw.
            if (const Value* pos = v.field("position"))
                appendFloats(part.positions, *pos, 3);
            // Normals are normalised as they are read, with +z standing in for a zero normal.
            if (const Value* n = v.field("normal")) {
                float nv[3] = {float((*n)[0].asDouble()), float((*n)[1].asDouble()), float((*n)[2].asDouble())};
                unitOr(nv, 0, 0, 1);
                part.normals.insert(part.normals.end(), nv, nv + 3);
            }
            if (const Value* uv = v.field("uv")) {
                part.uvs.push_back(float((*uv)[0].asDouble()));
                part.uvs.push_back(float((*uv)[1].asDouble()));
            }
            if (const Value* c = v.field("colour"))
                part.colours.push_back(std::uint32_t(c->asInt()));
            const Value* t = v.field("tangent");
            const Value* b = v.field("binormal");
            // Takes a tangent only with both vectors and the format bit. Its handedness is
            // measured against the normal appended for this same vertex.
            if (t != nullptr && b != nullptr && (format & 0x2)) {
                float tv[3] = {float((*t)[0].asDouble()), float((*t)[1].asDouble()), float((*t)[2].asDouble())};
                // The fallback tangent is +x.
                unitOr(tv, 1, 0, 0);
                const float* n = &part.normals[part.normals.size() - 3];
                // Handedness: whether the binormal follows n x t or opposes it.
                const float cx = n[1] * tv[2] - n[2] * tv[1], cy = n[2] * tv[0] - n[0] * tv[2],
                            cz = n[0] * tv[1] - n[1] * tv[0];
                // A negative dot gives w = −1, so the stored sign follows glTF's rule bitangent =
                // cross(normal, tangent)·w.
                const double dot = cx * (*b)[0].asDouble() + cy * (*b)[1].asDouble() + cz * (*b)[2].asDouble();
                part.tangents.insert(part.tangents.end(), {tv[0], tv[1], tv[2], dot < 0 ? -1.0f : 1.0f});
            }
        }
        // A part without positions is dropped whole, groups included.
        if (part.positions.empty())
            continue;
        for (const Value& g : p.field("groups")->items()) {
            const std::int64_t type = g.field("type")->asInt();
            // Only group types 514 and 518 are accepted, as the message says; any other type fails
            // the read.
            if (type != 514 && type != 518)
                fail(bmsh, "primitive group of type " + std::to_string(type) + " is neither a list nor a strip");
            Primitive prim;
            prim.strip = type == 518;
            prim.indices = indexList(bmsh, g, part.vertexCount());
            // Strips shorter than three and empty lists hold no triangle and are left out. A list
            // of 4 is kept, and its last index is ignored when counting and unrolling triangles.
            if (prim.strip ? prim.indices.size() >= 3 : !prim.indices.empty())
                part.primitives.push_back(std::move(prim));
        }
        parts.push_back(std::move(part));
    }
    return parts;
}

// VARY at full detail: one part per material, its vertices the wedges used.
std::vector<Part> progressiveParts(const Chunk& vary)
{
    // All three tables must be decoded, or the read fails.
    const Value& positions = need(vary, "positions");
    const Value& wedges = need(vary, "wedges");
    std::vector<Part> parts;
    std::vector<int> partOf;            // material -> part
    std::vector<std::vector<std::int64_t>> slot; // per part: wedge -> vertex
    // Faces are grouped by material into parts, each holding one triangle list. A wedge is copied
    // into a part the first time one of that part's faces uses it, so vertex numbers are local to
    // the part.
    for (const Value& f : need(vary, "faces").items()) {
        const std::int64_t material = f.field("material")->asInt();
        // Material numbers are capped at 65535 because partOf is sized by them.
        if (material < 0 || material > 65535)
            fail(vary, "face material " + std::to_string(material));
        if (partOf.size() <= std::size_t(material))
            partOf.resize(std::size_t(material) + 1, -1);
        int& p = partOf[std::size_t(material)];
        if (p < 0) {
            p = int(parts.size());
            parts.emplace_back();
            parts.back().material = int(material);
            parts.back().primitives.emplace_back();
            // A new part's slot has one entry per wedge, each −1 until that wedge is used.
            slot.emplace_back(wedges.size(), -1);
        }
        Part& part = parts[std::size_t(p)];
        for (const Value& w : f.field("wedges")->items()) {
            const std::size_t wi = std::size_t(w.asInt()); // checked by the decoder
            std::int64_t& at = slot[std::size_t(p)][wi];
            if (at < 0) {
                // Takes the next local vertex number. For example, a part's faces using wedges 7,
                // 3, 7 give indices 0, 1, 0.
                at = std::int64_t(part.vertexCount());
                const Value& wedge = wedges[wi];
                // The wedge's vertex field selects its position, and its normal, uv and colour
                // come from the wedge itself.
                appendFloats(part.positions, positions[std::size_t(wedge.field("vertex")->asInt())], 3);
                float n[3] = {0, 0, 0};
                for (int k = 0; k < 3; ++k)
                    n[k] = float((*wedge.field("normal"))[std::size_t(k)].asDouble());
                unitOr(n, 0, 0, 1);
                part.normals.insert(part.normals.end(), n, n + 3);
                appendFloats(part.uvs, *wedge.field("uv"), 2);
                part.colours.push_back(std::uint32_t(wedge.field("colour")->asInt()));
            }
            // Each face's wedges are appended in order to the part's single list.
            part.primitives.back().indices.push_back(std::uint32_t(at));
        }
    }
    return parts;
}

std::size_t primitiveTriangles(const Primitive& p)
{
    // A strip of n ≥ 3 indices has n − 2 triangles, and a list has n / 3 rounded down. For
    // example, 5 indices give 3 triangles as a strip and 1 as a list.
    return p.strip ? (p.indices.size() >= 3 ? p.indices.size() - 2 : 0) : p.indices.size() / 3;
}

void boxLines(Shape& s, const Vec3& lo, const Vec3& hi)
{
    // Corner k takes the hi value on x, y or z where bit 0, 1 or 2 of k is set. For example,
    // corner 5 (binary 101) is (hi x, lo y, hi z).
    for (int k = 0; k < 8; ++k) {
        s.positions.push_back(k & 1 ? hi[0] : lo[0]);
        s.positions.push_back(k & 2 ? hi[1] : lo[1]);
        s.positions.push_back(k & 4 ? hi[2] : lo[2]);
    }
    // The twelve edges: corners that differ in one axis bit.
    for (std::uint32_t a = 0; a < 8; ++a)
        for (std::uint32_t bit = 1; bit < 8; bit <<= 1)
            if (!(a & bit))
                s.indices.insert(s.indices.end(), {a, a | bit});
    // Each corner with a bit clear pairs with the corner that has it set: 8 corners × 3 axes / 2
    // gives 12 edges, or 24 indices.
    s.kind = LineKind::Lines;
}

std::uint32_t packColour(double r, double g, double b)
{
    // A file's NaN counts as 0; a plain cast of it is undefined.
    auto byte = [](double v) {
        // Clamps to [0, 1], and NaN fails v > 0 so it becomes 0. Rounding maps 0.5 to 128.
        v = v > 0 ? (v < 1 ? v : 1) : 0;
        return std::uint32_t(v * 255.0 + 0.5);
    };
    // Packs as 0xAARRGGBB with alpha fixed at 255, the layout addColours unpacks.
    return 0xFF000000u | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// Walks every chunk depth first and fills model_. Sections that name joints rely on HIER coming
// earlier in the walk, because joint lookups see only the joints read so far.
class Reader {
public:
    Reader(const chunkread::ChunkFile& file, Model& model) : file_(file), model_(model) {}

    void run()
    {
        for (const Chunk& c : file_.chunks)
            visit(c, nullptr);
    }

private:
    std::string topJointName(const std::string& joint) const
    {
        // A name that matches no joint is returned unchanged.
        const int j = model_.jointIndex(joint);
        // Bounding volumes and collision meshes hang from the top of their joint's chain, not from
        // the joint itself.
        return j < 0 ? joint : model_.joints[std::size_t(model_.topJoint(j))].name;
    }

    void visit(const Chunk& c, const Chunk* parent)
    {
        // Only the listed sections must be decoded. Undecoded chunks outside the list, FORM among
        // them, are passed over without failing.
        if (!c.decoded && c.name != "FORM")
            for (const char* id : {"HIER", "BMSH", "MULT", "VARY", "SIMP", "STAT", "LMIP", "COLD", "BNDV", "DOCK",
                                   "MRKR", "NAVL", "DAMG", "ETSH", "BURN", "GLOW", "STRF", "GOBG"})
                if (c.name == id)
                    fail(c, "the chunk was too large to decode");
        // Only a NAME at the top level names the model; nested NAME chunks are left alone.
        const std::string parentName = parent ? parent->name : "";
        if (c.name == "NAME" && parentName.empty()) {
            model_.name = need(c, "name").asString();
        } else if (c.name == "HIER") {
            hierarchy(c);
        } else if (c.name == "STAT") {
            material(c);
        } else if (c.name == "LMIP") {
            texture();
        } else if (c.name == "MULT") {
            Mesh m;
            m.name = need(c, "name").asString();
            m.parent = need(c, "parent").asString();
            for (const Chunk& level : c.children)
                m.levels.push_back(basicMeshParts(level));
            model_.meshes.push_back(std::move(m));
            // Each child chunk has already been read as one level, so the walk returns here
            // instead of visiting the children again.
            return;
        } else if (c.name == "BMSH" && parentName == "HVMD") {
            Mesh m;
            m.name = "mesh" + std::to_string(model_.meshes.size());
            m.levels.push_back(basicMeshParts(c));
            model_.meshes.push_back(std::move(m));
        } else if (c.name == "GOBG") {
            Mesh m;
            m.name = need(c, "name").asString();
            m.parent = need(c, "parent").asString();
            m.kind = MeshKind::Goblins;
            // A GOBG without a BMSH gives a mesh with no levels.
            if (const Chunk* b = c.child("BMSH"))
                m.levels.push_back(basicMeshParts(*b));
            model_.meshes.push_back(std::move(m));
            return;
        } else if (c.name == "GLOW") {
            const Chunk* info = c.child("INFO");
            const Chunk* b = c.child("BMSH");
            if (info == nullptr || b == nullptr)
                fail(c, "a glow without INFO and BMSH");
            Mesh m;
            m.name = need(*info, "name").asString();
            m.parent = need(*info, "parent").asString();
            m.kind = MeshKind::Glow;
            // The glow's lod setting is kept in extras only.
            m.extras.add("lod", need(*info, "lod"));
            m.levels.push_back(basicMeshParts(*b));
            model_.meshes.push_back(std::move(m));
            return;
        } else if (c.name == "VARY") {
            Mesh m;
            m.name = need(c, "name").asString();
            m.parent = need(c, "parent").asString();
            m.kind = MeshKind::Progressive;
            // The four counts go into extras; only the full-detail faces are turned into geometry.
            for (const char* f : {"vertexCount", "wedgeCount", "faceCount", "collapseCount"})
                m.extras.add(f, need(c, f));
            m.levels.push_back(progressiveParts(c));
            model_.meshes.push_back(std::move(m));
        } else if (c.name == "SIMP") {
            simpleMesh(c);
        } else if (c.name == "COLD") {
            collision(c);
            return;
        } else if (c.name == "BNDV") {
            Shape s;
            s.name = need(c, "name").asString() + " bounding volume";
            s.parent = topJointName(need(c, "parent").asString());
            s.overlay = true;
            if (c.field("min") == nullptr)
                fail(c, "fewer than 7 points");
            // Drawn as a 12-edge box of lines between min and max.
            boxLines(s, vec3(need(c, "min")), vec3(need(c, "max")));
            model_.shapes.push_back(std::move(s));
        } else if (c.name == "DOCK") {
            docking(c);
        } else if (c.name == "MRKR") {
            const Chunk* head = c.child("HEAD");
            if (head == nullptr)
                fail(c, "a marker without HEAD");
            Place p;
            p.name = need(*head, "name").asString();
            p.parent = need(*head, "parent").asString();
            // The marker's rotation is Euler x, y, z, which the writer turns into a quaternion
            // with eulerXYZ.
            p.translation = vec3(need(*head, "translation"));
            p.rotation = vec3(need(*head, "rotation"));
            p.extras.add("kind", Value::string("EffectMarker"));
            p.extras.add("start", need(*head, "start"));
            p.extras.add("end", need(*head, "end"));
            p.extras.add("curveCount", need(c, "curveCount"));
            model_.places.push_back(std::move(p));
            // The marker's curves are not read; only their count goes into extras.
            return;
        } else if (c.name == "NAVL") {
            // Nav lights and damage points annotate the joint of the same name. When no such joint
            // exists, they become places with no parent.
            for (const Value& l : need(c, "lights").items())
                jointExtras(l.field("name")->asString(), "NavLight", l);
        } else if (c.name == "DAMG") {
            for (const Value& d : need(c, "points").items())
                jointExtras(d.field("name")->asString(), "DamagePoint", d);
        } else if (c.name == "ETSH") {
            Shape s;
            s.name = need(c, "name").asString();
            s.parent = need(c, "parent").asString();
            s.extras.add("kind", Value::string("EngineShape"));
            s.extras.add("faceCount", need(c, "faceCount"));
            // Each face becomes a closed outline, joining point k to k+1 and the last back to the
            // first. For example, 3 points give edges 0-1, 1-2 and 2-0, offset by first. A
            // one-point face adds a lone vertex and no edge.
            for (const Value& face : need(c, "faces").items()) {
                const std::uint32_t first = std::uint32_t(s.positions.size() / 3), n = std::uint32_t(face.size());
                for (const Value& p : face.items())
                    appendFloats(s.positions, p, 3);
                for (std::uint32_t k = 0; n >= 2 && k < n; ++k)
                    s.indices.insert(s.indices.end(), {first + k, first + (k + 1) % n});
            }
            model_.shapes.push_back(std::move(s));
        } else if (c.name == "BURN") {
            Shape s;
            s.name = need(c, "name").asString();
            s.parent = need(c, "parent").asString();
            s.extras.add("kind", Value::string("EngineBurn"));
            s.extras.add("flameCount", need(c, "flameCount"));
            // Samples run flame by flame, per of them to each flame. Every sample that does not
            // start a flame joins the one before it, so per = 4 with 8 samples gives 0-1, 1-2,
            // 2-3, 4-5, 5-6 and 6-7.
            const std::int64_t per = need(c, "samplesPerFlame").asInt();
            const Value& samples = need(c, "samples");
            for (std::size_t i = 0; i < samples.size(); ++i) {
                appendFloats(s.positions, samples[i], 3);
                if (per > 1 && std::int64_t(i % std::size_t(per)) != 0)
                    s.indices.insert(s.indices.end(), {std::uint32_t(i - 1), std::uint32_t(i)});
            }
            model_.shapes.push_back(std::move(s));
        } else if (c.name == "STRF") {
            stars(c);
        }
        for (const Chunk& child : c.children)
            visit(child, &c);
    }

    void hierarchy(const Chunk& c)
    {
        for (const Value& j : need(c, "joints").items()) {
            Joint joint;
            joint.name = j.field("name")->asString();
            // Parent names resolve against joints already read, so a parent must come before its
            // child. An unknown parent gives −1, a root.
            joint.parent = model_.jointIndex(j.field("parent")->asString());
            joint.translation = vec3(*j.field("translation"));
            joint.rotation = vec3(*j.field("rotation"));
            joint.scale = vec3(*j.field("scale"));
            joint.orientation = vec3(*j.field("orientation"));
            // dof is kept only as extras.
            joint.extras.add("dof", *j.field("dof"));
            model_.joints.push_back(std::move(joint));
        }
    }

    void jointExtras(const std::string& name, const char* kind, const Value& settings)
    {
        // The settings record is copied and tagged. For a matching joint it replaces all of the
        // joint's extras, including its dof.
        Value extras = settings;
        extras.add("kind", Value::string(kind));
        const int j = model_.jointIndex(name);
        if (j >= 0) {
            model_.joints[std::size_t(j)].extras = std::move(extras);
            return;
        }
        Place p;
        p.name = name;
        p.extras = std::move(extras);
        model_.places.push_back(std::move(p));
    }

    void material(const Chunk& c)
    {
        Material m;
        m.name = need(c, "material").asString();
        m.script = need(c, "script").asString();
        m.extras.add("script", Value::string(m.script));
        // Parameters are stored whole in extras and also scanned for the colours and texture
        // numbers the writer uses.
        m.extras.add("parameters", need(c, "parameters"));
        for (const Value& p : need(c, "parameters").items()) {
            const std::string name = p.field("name")->asString();
            if (const Value* colour = p.field("colour")) {
                // $diffuse supplies four colour components and $emission three; other names stay
                // only in extras.
                if (name == "$diffuse")
                    for (std::size_t k = 0; k < 4; ++k)
                        m.diffuse[k] = float((*colour)[k].asDouble());
                if (name == "$emission")
                    for (std::size_t k = 0; k < 3; ++k)
                        m.emission[k] = float((*colour)[k].asDouble());
            } else if (const Value* texture = p.field("texture")) {
                // The writer looks this number up in model_.textures, which holds LMIP chunks in
                // the order this walk visits them.
                const int t = int(texture->asInt());
                if (name == "$diffuse")
                    m.diffuseTexture = t;
                else if (name == "$normals")
                    m.normalTexture = t;
            }
        }
        model_.materials.push_back(std::move(m));
    }

    void texture()
    {
        Texture t;
        // The same index picks both the level-0 decode and the name, which comes from the index-th
        // entry findDeep returns.
        const int index = int(model_.textures.size());
        std::string error;
        // A failed decode is recorded as decoded = false instead of failing the read, and the
        // writer then skips that texture.
        t.decoded = decodeTextureLevel(file_, index, 0, t.width, t.height, t.pixels, error);
        const std::vector<const Chunk*> all = file_.findDeep("LMIP");
        if (std::size_t(index) < all.size())
            if (const Value* name = all[std::size_t(index)]->field("name"))
                t.name = name->asString();
        model_.textures.push_back(std::move(t));
    }

    void simpleMesh(const Chunk& c)
    {
        Part part;
        for (const Value& v : need(c, "vertices").items()) {
            appendFloats(part.positions, *v.field("position"), 3);
            float n[3] = {float((*v.field("normal"))[0].asDouble()), float((*v.field("normal"))[1].asDouble()),
                          float((*v.field("normal"))[2].asDouble())};
            unitOr(n, 0, 0, 1);
            part.normals.insert(part.normals.end(), n, n + 3);
            appendFloats(part.uvs, *v.field("uv"), 2);
        }
        std::string name = need(c, "name").asString();
        // An index count of 0 marks a wireframe, not a triangle mesh.
        if (need(c, "indexCount").asInt() == 0) {
            // A wireframe: its vertices pair up into the hard edges.
            Shape s;
            s.name = name.empty() ? "wireframe" : name;
            s.positions = std::move(part.positions);
            // Truncated to whole pairs of vertices (6 floats each), so 7 vertices give 6, that is
            // three edges.
            s.positions.resize(s.positions.size() / 6 * 6);
            // Indices run 0, 1, 2 …, so each consecutive pair of vertices is one edge.
            for (std::uint32_t i = 0; i < s.positions.size() / 3; ++i)
                s.indices.push_back(i);
            s.extras.add("kind", Value::string("Wireframe"));
            model_.shapes.push_back(std::move(s));
            return;
        }
        Primitive prim;
        // Here the index table sits in the chunk's own fields.
        prim.indices = indexList(c, c.fields, part.vertexCount());
        // A count that is not a multiple of three, such as 7, fails the read.
        if (prim.indices.size() % 3 != 0)
            fail(c, "index count is not three per triangle");
        part.primitives.push_back(std::move(prim));
        Mesh m;
        m.name = name.empty() ? "simple" : name;
        m.kind = MeshKind::Simple;
        // The mesh has one level holding this single part.
        m.levels.push_back({std::move(part)});
        model_.meshes.push_back(std::move(m));
    }

    void collision(const Chunk& c)
    {
        const Chunk* tris = c.child("TRIS");
        const Chunk* box = c.child("BBOX");
        const Chunk* sphere = c.child("BSPH");
        // All three children are required. The sphere goes into extras, and the box becomes a
        // shape of its own.
        if (tris == nullptr || box == nullptr || sphere == nullptr)
            fail(c, "a collision mesh without BBOX, BSPH and TRIS");
        const std::string joint = need(c, "joint").asString();
        Shape s;
        s.name = "CM " + joint;
        s.parent = topJointName(joint);
        s.kind = LineKind::Triangles;
        s.overlay = true;
        for (const Value& v : need(*tris, "vertices").items())
            appendFloats(s.positions, v, 3);
        // Indices are checked against the number of triangle vertices just read.
        s.indices = indexList(*tris, tris->fields, s.positions.size() / 3);
        s.extras.add("kind", Value::string("CollisionMesh"));
        s.extras.add("joint", Value::string(joint));
        s.extras.add("sphereCentre", need(*sphere, "centre"));
        s.extras.add("sphereRadius", need(*sphere, "radius"));
        Shape b;
        b.name = "CM " + joint + " box";
        // The box shares the hull's parent, the top of the joint's chain.
        b.parent = s.parent;
        b.overlay = true;
        boxLines(b, vec3(need(*box, "min")), vec3(need(*box, "max")));
        model_.shapes.push_back(std::move(s));
        model_.shapes.push_back(std::move(b));
    }

    void docking(const Chunk& c)
    {
        for (const Value& path : need(c, "paths").items()) {
            Shape s;
            s.name = path.field("name")->asString();
            s.parent = path.field("parent")->asString();
            const Value& points = *path.field("points");
            for (const Value& p : points.items())
                appendFloats(s.positions, *p.field("position"), 3);
            // Two or more points draw as a line strip; one point or none draws as points.
            s.kind = points.size() >= 2 ? LineKind::LineStrip : LineKind::Points;
            // The whole path record, points included, is kept as extras.
            s.extras = path;
            s.extras.add("kind", Value::string("DockingPath"));
            model_.shapes.push_back(std::move(s));
        }
    }

    // The decoder keeps only a summary of the stars; their records are read
    // here from the chunk's bytes with the same bounded cursor.
    void stars(const Chunk& c)
    {
        // The cursor covers exactly this chunk's data bytes.
        chunkread::ByteCursor in(file_.bytes.data() + c.dataOffset, c.dataSize, c.dataOffset);
        const std::uint32_t count = in.u32("star count");
        // Each star record is 28 bytes: the seven floats read below, three for position, three for
        // colour and one for size.
        in.needItems(count, 28, "stars");
        Shape s;
        // Named by the current shape count, so each star field gets a distinct name.
        s.name = "star field " + std::to_string(model_.shapes.size());
        s.kind = LineKind::Points;
        s.extras.add("kind", Value::string("StarField"));
        s.extras.add("count", Value::integer(count));
        s.extras.add("sizes", need(c, "sizes"));
        for (std::uint32_t i = 0; i < count; ++i) {
            for (int k = 0; k < 3; ++k)
                s.positions.push_back(in.f32());
            const double r = in.f32(), g = in.f32(), b = in.f32();
            s.colours.push_back(packColour(r, g, b));
            // The size is read only to move the cursor on; sizes reach the output only through the
            // decoder's sizes field.
            in.f32(); // size
        }
        model_.shapes.push_back(std::move(s));
    }

    const chunkread::ChunkFile& file_;
    Model& model_;
};

} // namespace

std::size_t Mesh::triangleCount(std::size_t level) const
{
    // A level out of range counts as 0 triangles.
    std::size_t n = 0;
    if (level < levels.size())
        for (const Part& p : levels[level])
            for (const Primitive& prim : p.primitives)
                n += primitiveTriangles(prim);
    return n;
}

// The first joint with the name wins; the result is −1 when none matches.
int Model::jointIndex(const std::string& name) const
{
    for (std::size_t i = 0; i < joints.size(); ++i)
        if (joints[i].name == name)
            return int(i);
    return -1;
}

// Climbs while the parent's index is below the current joint's. A parent that is not lower stops
// the climb there, so the loop always ends. For example, with joints A(−1), B(0), C(1),
// topJoint(2) walks 2 → 1 → 0 and returns 0.
int Model::topJoint(int joint) const
{
    // Parents precede their children in the list, so the walk ends.
    while (joint >= 0 && joints[std::size_t(joint)].parent >= 0 && joints[std::size_t(joint)].parent < joint)
        joint = joints[std::size_t(joint)].parent;
    return joint;
}

bool readModel(const chunkread::ChunkFile& file, Model& model, std::string& error)
{
    // The model is reset first. On failure it keeps whatever was gathered up to the error.
    model = Model{};
    if (!file.ok()) {
        error = "the file is not well formed:\n" + file.problemText();
        return false;
    }
    // Animation and cinematic files are refused here, matching the dispatch in writeGltf.
    if (file.find("MAD ") != nullptr || file.find("NIS ") != nullptr) {
        error = "not a model file";
        return false;
    }
    // The reader's own Failure and the chunk reader's DecodeError both end the read with a single
    // message.
    try {
        Reader(file, model).run();
    } catch (const Failure& f) {
        error = f.message;
        return false;
    } catch (const chunkread::DecodeError& e) {
        error = "offset " + std::to_string(e.offset()) + ": " + e.what();
        return false;
    }
    // A file that yields no joints, meshes, shapes or places is refused instead of writing an
    // empty scene.
    if (model.joints.empty() && model.meshes.empty() && model.shapes.empty() && model.places.empty()) {
        error = "the file holds nothing to show";
        return false;
    }
    return true;
}

} // namespace vl2::inspect::model
