// polySplitRing's numbering against what the modelling application exported
// from real scenes. The lantern's frame (pCube3, two rings of twelve
// edges round a subdivided box) goes into pCube4 through a polyUnite after
// two other boxes, and the OBJ lists pCube4's vertices and faces in the
// mesh's order, so the frame's part of it shows each ring's new points and
// the parts of every cut face, corner for corner.
#include "modelling_fixture.h"
#include "poly_fixture.h"

#include <algorithm>

namespace {

const std::string kPairs = std::string(VL2_SAMPLES_DIR) + "/pairs/";

class SplitRingPairs : public Poly {};

TEST_F(SplitRingPairs, RingNumberingMatchesTheApplication) {
    ok("file -f -o \"" + kPairs + "mj_Lantern.ma\";");
    const Mesh frame = mesh("pCubeShape3");
    ASSERT_EQ(frame.numVertices(), 56);
    ASSERT_EQ(frame.numFaces(), 54);
    // Where the frame starts in the united mesh: after the two boxes.
    const int firstVertex = mesh("pCubeShape1").numVertices() + mesh("pCubeShape2").numVertices();
    const int firstFace = mesh("pCubeShape1").numFaces() + mesh("pCubeShape2").numFaces();
    std::vector<Vec3> pts;
    std::vector<std::vector<int>> faces;
    int count = 0;
    ASSERT_TRUE(modelling_test::objVertices(kPairs + "mj_Lantern.obj", "pCube4", pts, count, &faces));
    ASSERT_GE(int(faces.size()), firstFace + frame.numFaces());
    ASSERT_GE(int(pts.size()), firstVertex + frame.numVertices());
    for (int f = 0; f < frame.numFaces(); ++f) {
        std::vector<int> want;
        for (int v : faces[size_t(firstFace + f)]) want.push_back(v - firstVertex);
        EXPECT_EQ(faceVerts(frame, f), want) << "face " << f;
    }
    // The united mesh keeps the frame's points in world space.
    const Mesh all = mesh("pCube4Shape");
    host::scene::Matrix4 w = host::scene::cmds::worldMatrix(host::scene::scene().find("pCube4"));
    for (int v = 0; v < frame.numVertices(); ++v) {
        const int k = firstVertex + v;
        const double d = (host::scene::histeval::apply(w, all.points()[size_t(k)].d()) - pts[size_t(k)]).length();
        EXPECT_LT(d, 2e-3) << "vertex " << v;
    }
}

// The leaf: a box cut by twelve rings before one of its faces is extruded
// (whose numbering is another matter). Every face the rings alone made,
// on points from before the extrusion only, has the OBJ's number and
// corners; among them are the parts of rings' first faces and faces whose
// first corner the rings moved, ring after ring.
TEST_F(SplitRingPairs, BoxRingsMatchTheApplication) {
    ok("file -f -o \"" + kPairs + "mj_Leaf.ma\";");
    ok("createNode transform -n pre; createNode mesh -n preShape -p pre; connectAttr polyTweak5.out preShape.inMesh;");
    const int before = mesh("preShape").numVertices();
    ASSERT_EQ(before, 96);
    const Mesh m = mesh("pCubeShape1");
    std::vector<Vec3> pts;
    std::vector<std::vector<int>> faces;
    int count = 0;
    ASSERT_TRUE(modelling_test::objVertices(kPairs + "mj_Leaf.obj", "pCube1", pts, count, &faces));
    ASSERT_EQ(int(faces.size()), m.numFaces());
    int compared = 0;
    for (int f = 0; f < m.numFaces(); ++f) {
        const std::vector<int> got = faceVerts(m, f);
        auto early = [&](const std::vector<int>& vs) {
            return std::all_of(vs.begin(), vs.end(), [&](int v) { return v < before; });
        };
        if (!early(got) && !early(faces[size_t(f)])) continue;
        EXPECT_EQ(got, faces[size_t(f)]) << "face " << f;
        ++compared;
    }
    EXPECT_GE(compared, 50);
}

}  // namespace
