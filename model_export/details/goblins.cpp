#include "goblins.h"

#include "SceneExtraction.h"
#include "attr_helpers.h"
#include "bounds.h"

#include <chunk/ChunkWriter.h>
#include <runlog/RunLog.h>

#include <maya/MFnIkJoint.h>

#include <cctype>
#include <map>
#include <string>

namespace vl2 {

namespace {

bool equalsIgnoringCase(const MString& text, const char* word) {
    const std::string s = text.asChar();
    std::size_t i = 0;
    for (; i < s.size() && word[i] != '\0'; ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(word[i])))
            return false;
    return i == s.size() && word[i] == '\0';
}

bool isJoint(const MObject& node) {
    if (node.hasFn(MFn::kJoint)) return true;
    MStatus st;
    MFnIkJoint joint(node, &st);
    return bool(st);
}

// Groups in ascending byte order of the parent name, shapes in table order.
std::map<std::string, std::vector<int>> groupByParent(const SceneExtraction& scene, const std::vector<int>& shapes) {
    std::map<std::string, std::vector<int>> groups;
    for (int i : shapes) {
        const std::string* parent = scene.parentName(i);
        groups[parent ? *parent : std::string("NULL")].push_back(i);
    }
    return groups;
}

}  // namespace

bool isGoblin(MObject node) {
    if (node.isNull()) return false;
    const MString layer = displayLayerName(node);
    if (equalsIgnoringCase(layer, "goblins") || equalsIgnoringCase(layer, "goblin")) return true;
    if (isJoint(node)) return false;
    MString name;
    if (getAttrString(node, "goblinName", name, true) && name.length() > 0) {
        logMessage(1, "%s is a goblin by backwards compatibility code (check extra attributes)\n",
                   nodeName(node).asChar());
        return true;
    }
    return false;
}

void collectGoblins(const SceneExtraction& scene, std::vector<int>& shapes) {
    shapes.clear();
    for (int i = 0; i < scene.shapeCount(); ++i) {
        const ShapeEntry* shape = scene.shape(i);
        // Group transforms and joints carry no polygons of their own; as
        // goblins they would only add empty groups.
        if (!shape || shape->isGroup || shape->noGeometry || shape->transform.hasFn(MFn::kJoint)) continue;
        if (isGoblin(shape->transform)) shapes.push_back(i);
    }
}

void writeGoblinMeshes(const SceneExtraction& scene, ChunkWriter& out, const std::vector<int>& shapes,
                       GoblinContext& context) {
    MeshWriteSettings settings = context.meshes;
    settings.normalMapping = 0;  // goblins always use the plain vertex format
    settings.tangents = nullptr;
    for (const auto& [parent, members] : groupByParent(scene, shapes)) {
        OutputMesh group;
        group.parentName = parent;
        group.name = parent + "_goblins";
        group.vertexFormat = kDefaultVertexFormat;
        group.shapes = members;
        logMessage(0, "goblin group %s: %d shape(s)\n", group.name.c_str(), int(members.size()));
        std::shared_ptr<RawMesh> level = buildRawMesh(scene, members, context.joints, context.level);
        out.beginNrml(fourCC("GOBG"), 1000);
        out.writeString(group.name);
        out.writeString(group.parentName);
        // A level that could not be built leaves the chunk with its names
        // only; the cause is in the bad-data report.
        if (level) {
            group.levels.push_back(level);
            writeBasicMesh(out, group, settings);
        }
        out.endChunk();
    }
}

void writeGoblinBounds(const SceneExtraction& scene, ChunkWriter& out, bool joints) {
    std::vector<int> shapes;
    collectGoblins(scene, shapes);
    for (const auto& [parent, members] : groupByParent(scene, shapes)) {
        // Read again for the record only: the export's counters and bounds
        // already hold these shapes from the GOBG chunks.
        MeshListContext scratch;
        std::shared_ptr<RawMesh> level = buildRawMesh(scene, members, joints, scratch);
        if (!level) continue;
        writeBoundsRecord(out, parent + "_goblins", parent, boundsGeometryOf(*level), 0);
    }
}

}  // namespace vl2
