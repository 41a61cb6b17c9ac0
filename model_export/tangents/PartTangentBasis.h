#pragma once
// Tangent basis of one render part: the part's vertices become attribute
// streams, the builder adds tangents and binormals (splitting vertices where
// it must), the result is checked and copied back into the part.

#include "AttributeStreams.h"

#include <RenderMesh.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vl2 {

// Builds the part's tangent basis. normalMapping 2 also repairs wrapping
// texture coordinates. On failure (logged) the part is left as it was.
bool partTangentBasis(RenderPart& part, const std::string& meshName, int partNumber, int normalMapping);

// The part's vertices and triangles as the builder's input streams.
AttributeStreams partStreams(const RenderPart& part);

// Checks the builder's output and makes it the part's vertices and triangle
// list, repairing single bad tangents or binormals from the other two
// vectors. `origin` names the part vertex each output vertex descends from
// (its colour is kept). False (logged, part untouched) when a vertex has
// fewer than two unit vectors or the output has more vertices than 16-bit
// indices address.
bool storeTangentBasis(RenderPart& part, const AttributeStreams& output, const std::vector<std::uint32_t>& origin,
                       const std::string& meshName, int partNumber);

// The render mesh build's hook: tangent basis and smoothing of each part.
class PartTangentBuilder : public TangentBuilder {
public:
    explicit PartTangentBuilder(int normalMapping) : normalMapping_(normalMapping) {}
    bool buildPart(RenderPart& part, const std::string& meshName, int partNumber) override;
    void smooth(RenderPart& part, float diagonal) override;

private:
    int normalMapping_;
};

} // namespace vl2
