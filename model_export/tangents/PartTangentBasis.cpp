/*
 * Gives a render part a tangent basis. partStreams turns its vertices into named streams, and
 * buildTangentBasis returns new streams, with origin naming each output vertex's source vertex.
 * storeTangentBasis checks that output and writes it back over the part's vertices and 16-bit
 * triangle indices. On any failure the part is left unchanged and false is returned.
 * PartTangentBuilder forwards to these functions with its normal-mapping mode.
 */
#include "PartTangentBasis.h"

#include "TangentBasisBuilder.h"
#include "TangentSmoothing.h"

#include <runlog/RunLog.h>

#include <cmath>

namespace vl2 {

namespace {

constexpr float kUnitTolerance = 0.001f;

float length(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// All three components are computed before any is written, so out may be the same array as a or b.
void crossInto(const float* a, const float* b, float* out)
{
    const float x = a[1] * b[2] - a[2] * b[1];
    const float y = a[2] * b[0] - a[0] * b[2];
    const float z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

void scale(float* v, float by)
{
    for (int i = 0; i < 3; ++i)
        v[i] *= by;
}

// The streams asked of the builder, created once and shared by every call.
const std::vector<std::string>& outputRequest()
{
    static const std::vector<std::string> request = {"position", "indices", "normal", "tangent",
                                                      "binormal", "colour",  "tex0"};
    return request;
}

} // namespace

// Colour keeps only the top three bytes of the packed value, each as a float from 0 to 255. tex0
// takes the first UV set with z set to 0.
AttributeStreams partStreams(const RenderPart& part)
{
    AttributeStreams s;
    s.indices.assign(part.triangles.begin(), part.triangles.end());
    std::vector<StreamEntry> position, normal, tex0, colour;
    for (const RenderVertex& v : part.vertices) {
        position.push_back({v.position[0], v.position[1], v.position[2]});
        normal.push_back({v.normal[0], v.normal[1], v.normal[2]});
        tex0.push_back({v.uv[0][0], v.uv[0][1], 0.0f});
        colour.push_back({float((v.colour >> 24) & 0xFF), float((v.colour >> 16) & 0xFF), float((v.colour >> 8) & 0xFF)});
    }
    s.stream("position") = std::move(position);
    s.stream("normal") = std::move(normal);
    s.stream("tex0") = std::move(tex0);
    s.stream("colour") = std::move(colour);
    return s;
}

bool storeTangentBasis(RenderPart& part, const AttributeStreams& output, const std::vector<std::uint32_t>& origin,
                       const std::string& meshName, int partNumber)
{
    const auto* position = output.find("position");
    const auto* normal = output.find("normal");
    const auto* tex0 = output.find("tex0");
    const auto* tangent = output.find("tangent");
    const auto* binormal = output.find("binormal");
    const std::size_t count = output.vertexCount();
    // The output must carry every stream read below, all of equal length, with one origin per
    // vertex and as many index entries as the part's triangle list, because that list is
    // overwritten in place.
    if (!position || !normal || !tex0 || !tangent || !binormal || !output.consistent() || origin.size() != count ||
        output.indices.size() != part.triangles.size()) {
        logMessage(1, "Could not build tangent basis for %s material %i.\n", meshName.c_str(), partNumber);
        return false;
    }
    // Wrapped 16-bit indices would silently draw the wrong vertices.
    if (count > kMaxPartVertices) {
        logMessage(1,
                   "%s material %i needs %zu vertices with its tangent basis, more than 16-bit indices address "
                   "(%zu); it keeps its vertices without one\n",
                   meshName.c_str(), partNumber, count, kMaxPartVertices);
        return false;
    }
    // Each origin must name an existing input vertex, because that vertex's colour is copied
    // below.
    for (std::uint32_t o : origin)
        if (o >= part.vertices.size()) {
            logMessage(1, "Could not build tangent basis for %s material %i.\n", meshName.c_str(), partNumber);
            return false;
        }

    // A vertex passes when at least two of its three vectors are unit length within 0.001. Lengths
    // 1.0, 1.2, 1.0 pass and the tangent is rebuilt below, while two bad lengths abort the whole
    // part.
    for (std::size_t k = 0; k < count; ++k) {
        const float ln = length((*normal)[k].data());
        const float lt = length((*tangent)[k].data());
        const float lb = length((*binormal)[k].data());
        const int good = (std::fabs(ln - 1.0f) < kUnitTolerance) + (std::fabs(lt - 1.0f) < kUnitTolerance) +
                         (std::fabs(lb - 1.0f) < kUnitTolerance);
        if (good < 2) {
            logMessage(1,
                       "vertex of %s(%i) %i's normal is %f long, tangent is %f long, and binormal is %f "
                       "long-Aborting creation of tangent basis\n",
                       meshName.c_str(), partNumber, int(k), double(ln), double(lt), double(lb));
            return false;
        }
    }

    if (count != part.vertices.size())
        logMessage(0, "%s number of verts from %i to %i for tangent basis of %s material %i\n",
                   count > part.vertices.size() ? "Increased" : "Decreased", int(part.vertices.size()), int(count),
                   meshName.c_str(), partNumber);

    // A rebuilt vector takes the side the texture gives the frame there, so
    // the vertex keeps the handedness of the triangles around it.
    const std::vector<int> handedness = vertexHandedness(output);
    std::vector<RenderVertex> vertices(count);
    for (std::size_t k = 0; k < count; ++k) {
        RenderVertex& v = vertices[k];
        for (int i = 0; i < 3; ++i) {
            v.position[i] = (*position)[k][i];
            v.normal[i] = (*normal)[k][i];
            v.tangent[i] = (*tangent)[k][i];
            v.binormal[i] = (*binormal)[k][i];
        }
        v.position[3] = 1.0f;
        v.normal[3] = 1.0f;
        // Every UV set receives tex0, the only set the builder was given.
        for (auto& set : v.uv) {
            set[0] = (*tex0)[k][0];
            set[1] = (*tex0)[k][1];
        }
        // Colours are not written with a tangent basis; the copy's source
        // keeps all 32 bits where the stream holds only three bytes.
        v.colour = part.vertices[origin[k]].colour;

        const float lt = length(v.tangent);
        // At most one vector is rebuilt per vertex: a bad tangent is rebuilt from the other two,
        // and the binormal is checked only when the tangent is fine.
        if (std::fabs(lt - 1.0f) > kUnitTolerance) {
            logMessage(1, "Found a vertex (%i) with a bad tangent (length %f).  Attempting repair...\n", int(k),
                       double(lt));
            // Right-handed: tangent = binormal x normal.
            crossInto(v.binormal, v.normal, v.tangent);
            scale(v.tangent, float(handedness[k]));
        } else {
            const float lb = length(v.binormal);
            if (std::fabs(lb - 1.0f) > kUnitTolerance) {
                logMessage(1, "Found a vertex (%i) with a bad binormal (length %f).  Attempting repair...\n", int(k),
                           double(lb));
                // Right-handed: binormal = normal x tangent.
                crossInto(v.normal, v.tangent, v.binormal);
                scale(v.binormal, float(handedness[k]));
            }
        }
    }
    // The new vertex list replaces the old one only after every check has passed.
    part.vertices.swap(vertices);
    // The vertex-count check above keeps each index within what the 16-bit narrowing holds.
    for (std::size_t i = 0; i < output.indices.size(); ++i)
        part.triangles[i] = static_cast<std::uint16_t>(output.indices[i]);
    return true;
}

bool partTangentBasis(RenderPart& part, const std::string& meshName, int partNumber, int normalMapping)
{
    TangentBasisSettings settings;
    // Only mode 2 turns on repair of triangles that cross the texture's wrap seam; each repair
    // made is collected in repairs and logged below.
    settings.wrapRepair = normalMapping == 2;
    std::vector<WrapRepair> repairs;
    settings.repairs = &repairs;
    AttributeStreams output;
    std::vector<std::uint32_t> origin;
    std::string error;
    if (!buildTangentBasis(partStreams(part), outputRequest(), settings, output, &origin, error)) {
        logMessage(1, "Could not build tangent basis for %s material %i.\n", meshName.c_str(), partNumber);
        logMessage(0, "%s material %i: %s\n", meshName.c_str(), partNumber, error.c_str());
        return false;
    }
    for (const WrapRepair& r : repairs)
        logMessage(1, "Triangle %i of %s material %i crosses the texture's wrap seam in %c: %i corner(s) moved one "
                      "texture on\n",
                   int(r.triangle), meshName.c_str(), partNumber, r.coordinate == 0 ? 'u' : 'v', r.corners);
    return storeTangentBasis(part, output, origin, meshName, partNumber);
}

bool PartTangentBuilder::buildPart(RenderPart& part, const std::string& meshName, int partNumber)
{
    return partTangentBasis(part, meshName, partNumber, normalMapping_);
}

void PartTangentBuilder::smooth(RenderPart& part, float diagonal) { smoothTangents(part, diagonal); }

} // namespace vl2
