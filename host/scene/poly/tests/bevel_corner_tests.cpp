// polyBevel where a corner is sharp, nearly straight or one of four that
// barely turn: small meshes whose new points are worked out by hand.
#include "poly_fixture.h"

#include <array>

namespace {

class BevelCorners : public Poly {
protected:
    // Whether some point of the mesh lies within 1e-5 of `want`.
    void expectPoint(const Mesh& m, const Vec3& want, const std::string& what) {
        double best = 1e9;
        for (const Vec3f& q : m.points()) best = std::min(best, (Vec3(q.x, q.y, q.z) - want).length());
        EXPECT_LT(best, 1e-5) << what << ": no point at " << want.x << " " << want.y << " " << want.z;
    }
    void bevelAll(const std::string& input) {
        ok("createNode polyBevel3 -n mod; setAttr mod.o 0.2; setAttr mod.ics -type componentList 1 \"e[*]\";"
           "connectAttr " + input + " mod.ip;"
           "createNode transform -n o; createNode mesh -n outShape -p o; connectAttr mod.out outShape.inMesh;");
    }
};

constexpr double kPiTest = 3.14159265358979323846;
const double kW = 0.2 * std::sqrt(0.5);  // the width an offset of 0.2 gives

// Where a point slides along an unbevelled edge that meets the bevelled
// one at a sharp corner (sine under 1/2), it slides only the draw-back D,
// not D / sine; the bevel still keeps its width 2w square across the edge,
// so with the other face's point D from the edge on faces that turn by
// theta, (2w)^2 = D^2 (g^2 + 1 + 2 g cos theta), g = sin 20 deg. The
// bevelled edge V-W (V at the origin, W at z = 2) lies between a triangle
// whose corner at V is 20 degrees (V, (2 tan 20, 0, 2), W) and a square
// that lies flat beside it or stands square to it (turning up along +y).
// At W all corners are right angles: both points draw back w / cos(theta / 2).
TEST_F(BevelCorners, SharpCornerSlidesOnlyTheDrawBack) {
    const double g = std::sin(20 * kPiTest / 180), cg = std::cos(20 * kPiTest / 180);
    struct Case {
        const char* name;
        const char* square;  // the square's far corners L2 (at z = 2) and L1 (at z = 0)
        double cosTurn;
        Vec3 away;  // unit direction of L1 from V
    };
    const Case cases[] = {{"flat", "-1 0 2  -1 0 0", 1, Vec3(-1, 0, 0)}, {"upright", "0 1 2  0 1 0", 0, Vec3(0, 1, 0)}};
    for (const Case& c : cases) {
        ok("file -f -new;");
        ok(std::string(R"(createNode transform -n "strip";
createNode mesh -n "stripShape" -p "strip";
	setAttr -s 5 ".vt[0:4]"  0 0 0  0 0 2  )") + std::to_string(2 * std::tan(20 * kPiTest / 180)) + " 0 2  " + c.square + R"(;
	setAttr -s 6 ".ed[0:5]"  0 1 0  0 2 0  2 1 0  1 3 0  3 4 0  4 0 0;
	setAttr -s 2 -ch 7 ".fc[0:1]" -type "polyFaces"
		f 3 1 2 -1
		f 4 0 3 4 5;
)");
        bevelAll("stripShape.o");
        const Mesh& m = mesh("outShape");
        // Three vertices stay; V and W become two points each.
        ASSERT_EQ(m.numVertices(), 7) << c.name;
        const double D = 2 / std::sqrt(g * g + 1 + 2 * g * c.cosTurn) * kW;
        expectPoint(m, Vec3(g, 0, cg) * D, std::string(c.name) + ", the triangle's point at V (slid D)");
        expectPoint(m, c.away * D, std::string(c.name) + ", the square's point at V");
        const double atW = 2 / std::sqrt(2 + 2 * c.cosTurn) * kW;
        expectPoint(m, Vec3(atW, 0, 2), std::string(c.name) + ", the triangle's point at W");
        expectPoint(m, Vec3(0, 0, 2) + c.away * atW, std::string(c.name) + ", the square's point at W");
    }
}

// A four-sided vertex whose faces all turn by less than 50 degrees takes
// one offset per corner: corner k of its turn keeps clear of both its edges
// by the draw-back of its outgoing edge, the last by that of the first's.
// polyPlane 2 x 2 with its far row (z = -1) lifted by tan(a): at the middle
// vertex the near faces lie flat and the far ones rise by a, so the edges
// to vertices 3 and 5 turn by a (draw-back k = 1 / cos(a / 2)) and those to
// 1 and 7 not at all. All corners there are right angles. The turn starts
// at the face after the highest-numbered edge (e8, to 7): far-left (its
// edge e8, flat), near-left (e5, to 3: k), near-right (e3, to 1, flat),
// far-right (e8 again, flat), so only the near-left corner takes k, on both
// sides. At 60 degrees each edge keeps its own draw-back.
TEST_F(BevelCorners, FourSidedVertexTurningLittleTakesOneOffsetPerCorner) {
    for (const double a : {40.0, 60.0}) {
        const double r = a * kPiTest / 180, k = 1 / std::cos(r / 2), sa = std::sin(r), ca = std::cos(r);
        const std::string h = std::to_string(std::tan(r));
        std::string tweak;
        for (int v = 6; v <= 8; ++v) tweak += "setAttr tw.tk[" + std::to_string(v) + "] -type float3 0 " + h + " 0;";
        ok("file -f -new; polyPlane -w 2 -h 2 -sx 2 -sy 2 -n p; createNode polyTweak -n tw;" + tweak +
           "connectAttr polyPlane1.output tw.ip;");
        bevelAll("tw.out");
        const Mesh& m = mesh("outShape");
        const Vec3 up(0, sa, -ca);  // from the middle vertex towards 7
        std::array<Vec3, 4> want;
        if (a < 50) {
            want = {Vec3(-1, 0, 0) * kW + up * kW, Vec3(-k * kW, 0, k * kW), Vec3(kW, 0, kW), Vec3(kW, 0, 0) + up * kW};
        } else {
            // Each corner: w k along the edge beside the turning one, w along the other.
            want = {Vec3(-kW, 0, 0) + up * (k * kW), Vec3(-kW, 0, k * kW), Vec3(kW, 0, k * kW), Vec3(kW, 0, 0) + up * (k * kW)};
        }
        const char* names[] = {"far-left", "near-left", "near-right", "far-right"};
        for (int i = 0; i < 4; ++i) expectPoint(m, want[size_t(i)], std::to_string(int(a)) + " degrees, " + names[i]);
    }
}

// A quad's corner that runs almost straight on (sine under 1/2) gives its
// point no plane of its own: the point goes, square to the corner, into
// the plane of the quad's triangle (split along its shorter diagonal) that
// holds the corner's outgoing edge. Quad A B C D with A at the origin,
// B = (1 0 0), D = (-1 0 0.35) (a 160.7 degree corner at A) and C = (0.1
// 0.3 1) lifted out of their plane; two triangles on A-B and D-A, through
// E = (0 0 -1), lie in that plane, so every edge at A turns by nothing and
// draws back w. In the plane y = 0 the point would sit w from both edges:
// (w cot(A / 2), 0, w), with cot(A / 2) = 0.35 / (|AD| + 1). The shorter
// diagonal is A-C, so the triangle is A B C, normal (0, -1, 0.3): the
// point rises to y = 0.3 w.
TEST_F(BevelCorners, NearlyStraightQuadCornerTakesItsTrianglesPlane) {
    ok(R"(createNode transform -n "fan";
createNode mesh -n "fanShape" -p "fan";
	setAttr -s 5 ".vt[0:4]"  0 0 0  1 0 0  0.1 0.3 1  -1 0 0.35  0 0 -1;
	setAttr -s 7 ".ed[0:6]"  0 1 0  1 2 0  2 3 0  3 0 0  0 4 0  4 1 0  3 4 0;
	setAttr -s 3 -ch 10 ".fc[0:2]" -type "polyFaces"
		f 4 0 1 2 3
		f 3 -1 4 5
		f 3 -4 6 -5;
)");
    bevelAll("fanShape.o");
    const Mesh& m = mesh("outShape");
    // C stays; A, B, D and E split into a point per face.
    ASSERT_EQ(m.numVertices(), 1 + 3 + 2 + 2 + 2);
    const double cotHalf = 0.35 / (std::sqrt(1 + 0.35 * 0.35) + 1);
    expectPoint(m, Vec3(kW * cotHalf, 0.3 * kW, kW), "the quad's point at A");
}

}  // namespace
