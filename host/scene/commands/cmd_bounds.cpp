// Bounding boxes scripts ask for: xform -q -bb (object or world space) and
// exactWorldBoundingBox. All answer xmin ymin zmin xmax ymax zmax in the UI
// linear unit.
//
// They differ as in the host: xform -q -bb gives the node's object-space box
// (a transform's children placed by their own transforms), and with -ws that
// box's eight corners carried into world space, so a rotated object gets a
// loose box; exactWorldBoundingBox carries every point of the geometry into
// world space and bounds those, the tight box.
#include "scene/commands/cmd_common.h"
#include "scene/mesh/mesh_data.h"

#include <maya/MBoundingBox.h>
#include <maya/MFnDagNode.h>
#include <maya/MMatrix.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MPxSurfaceShape.h>

namespace host::scene::cmds {

namespace {

Scene& S() { return scene(); }

MObject objectOf(Node* n) { return n ? MObject(S().ptr(n)) : MObject(); }

MMatrix toM(const Matrix4& m) {
    MMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r[i][j] = m.m[i][j];
    return r;
}

MelValue boxValue(const MBoundingBox& b) {
    if (b.isEmpty()) return MelValue(std::vector<double>(6, 0.0));
    const MPoint lo = b.min(), hi = b.max();
    const UnitType L = UnitType::kDistance;
    return MelValue(std::vector<double>{toUiUnits(L, lo.x), toUiUnits(L, lo.y), toUiUnits(L, lo.z),
                                        toUiUnits(L, hi.x), toUiUnits(L, hi.y), toUiUnits(L, hi.z)});
}

bool visible(Node* n) {
    Plug v = n->plug("visibility");
    return v.isNull() || S().getDouble(v) != 0.0;
}

// Every point of the geometry below n (n included) in world space.
void exactBounds(Node* n, bool ignoreInvisible, MBoundingBox& box, int depth) {
    if (!n || depth > 256 || (ignoreInvisible && !visible(n))) return;
    if (isShape(n)) {
        if (isIntermediate(n)) return;
        const Matrix4 world = worldMatrix(n);
        if (n->hasFn(MFn::kMesh)) {
            if (MeshDataPtr g = shapeGeometry(n)) {
                double in[3], out[3];
                for (const auto& p : g->mesh.points()) {
                    in[0] = p.x;
                    in[1] = p.y;
                    in[2] = p.z;
                    transformPoint(world, in, out);
                    box.expand(MPoint(out[0], out[1], out[2]));
                }
            }
            return;
        }
        // Other shapes know only their box: its corners.
        MBoundingBox own = MFnDagNode(objectOf(n)).boundingBox();
        if (own.isEmpty()) return;
        own.transformUsing(toM(world));
        box.expand(own);
        return;
    }
    for (Node* c : n->children) exactBounds(c, ignoreInvisible, box, depth + 1);
}

MelValue exactWorldBoundingBoxCmd(CommandContext& ctx) {
    static const ArgParser p = ArgParser()
                                   .flag("ii", "ignoreInvisible", {ArgType::Bool})
                                   .flag("ce", "calculateExactly")
                                   .objects(0, -1);
    ParsedArgs a = p.parse(ctx);
    std::vector<Node*> objs;
    std::vector<std::string> words = objectWords(a);
    if (words.empty()) objs = selectedNodes();
    for (const std::string& w : words) objs.push_back(findNode(w));
    if (objs.empty()) fail("No object was specified.");
    const bool ignoreInvisible = a.isSet("ii") && a.flagBool("ii");
    MBoundingBox box;
    for (Node* n : objs) {
        if (!n->isDag()) fail("Object '" + nodeName(n) + "' is not a DAG node.");
        exactBounds(n, ignoreInvisible, box, 0);
    }
    return boxValue(box);
}

}  // namespace

MelValue xformBoundingBox(Node* n, bool worldSpace) {
    MBoundingBox box = MFnDagNode(objectOf(n)).boundingBox();
    if (worldSpace && !box.isEmpty()) box.transformUsing(toM(worldMatrix(n)));
    return boxValue(box);
}

void registerBoundsCommands(host::mel::Interpreter& in) {
    in.registerCommand("exactWorldBoundingBox", exactWorldBoundingBoxCmd);
}

}  // namespace host::scene::cmds
