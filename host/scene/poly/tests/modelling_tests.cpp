// Modelling nodes (extrude, bevel, chip-off, mirror) on small meshes worked
// out by hand, and on real scenes against what the modelling application
// exported from them.
#include "modelling_fixture.h"
#include "poly_fixture.h"

namespace {

using modelling_test::expectMatchesObj;

const std::string kPairs = std::string(VL2_SAMPLES_DIR) + "/pairs/";

class Modelling : public Poly {};

// ------------------------------------------------------------ real scenes

TEST_F(Modelling, SkiiBallExtrudedMeshesMatchTheExport) {
    ok("file -f -o \"" + kPairs + "bm_SkiiBall.ma\";");
    const std::string obj = kPairs + "bm_SkiiBall.obj";
    expectMatchesObj("pCylinderShape1", "pCylinder1", obj);
    expectMatchesObj("pCylinderShape7", "pCylinder7", obj);
}

}  // namespace
namespace {
TEST_F(Modelling, DebugChain) {
    ok("file -f -o \"" + kPairs + "bm_SkiiBall.ma\";");
    for (std::string nd : {"polyCylinder1", "polyExtrudeFace4", "deleteComponent1", "deleteComponent10", "polyExtrudeEdge1", "polyPlanarProj12"}) {
        std::string plug = nd.rfind("delete", 0) == 0 ? "og" : "out";
        ok("createNode transform -n dbg" + nd + "; createNode mesh -n dbg" + nd + "S -p dbg" + nd + "; connectAttr " + nd + "." + plug + " dbg" + nd + "S.inMesh;");
        const Mesh& m = mesh("dbg" + nd + "S");
        std::cout << nd << " v " << m.numVertices() << " e " << m.numEdges() << " f " << m.numFaces() << "\n";
    }
}
}
