/*
 * Writes star-field nodes into the chunked model file. writeStarFields walks the DAG depth-first
 * and passes every node that sits on a visible display layer and carries the star-field type id to
 * writeStarField. Each such node becomes one STRF chunk holding a 32-bit star count followed by
 * seven floats per star: position, then colour, then size.
 */
#include "StarFieldWriter.h"

#include "StarFieldMayaObj.h"

#include <attr_helpers/attr_helpers.h>
#include <chunk/ChunkWriter.h>
#include <platform/number_casts.h>

#include <maya/MFnDependencyNode.h>
#include <maya/MItDag.h>

namespace vl2 {

void writeStarFields(ChunkWriter& out) {
    MItDag it(MItDag::kDepthFirst);
    for (; !it.isDone(); it.next()) {
        MObject node = it.currentItem();
        if (!isLayerVisible(displayLayerName(node))) continue;
        // Only nodes of the star-field type: other nodes may carry attributes
        // of the same names, and short names need not be unique.
        MStatus st;
        MFnDependencyNode fn(node, &st);
        if (st.error() || fn.typeId() != StarFieldMayaObj::s_id) continue;
        writeStarField(out, node);
    }
}

void writeStarField(ChunkWriter& out, const MObject& node) {
    StarFieldMayaObj* obj = StarFieldMayaObj::asStarFieldMayaObj(node);
    // A node that is not a star-field node writes no chunk at all, not even an empty one.
    if (!obj) return;
    const auto& stars = obj->geometry().getStarList();
    out.beginNrml(fourCC("STRF"), 1000);
    out.writeUInt32(static_cast<std::uint32_t>(stars.size()));
    for (const StarField::Star& s : stars) {
        using vl2platform::toFloat;
        const float v[7] = {toFloat(s.position.x), toFloat(s.position.y), toFloat(s.position.z),
                            toFloat(s.color.x),    toFloat(s.color.y),    toFloat(s.color.z), toFloat(s.size)};
        for (float f : v) out.writeFloat(f);
    }
    out.endChunk();
}

}  // namespace vl2
