// Real scenes built through modelling history, each beside the OBJ the
// modelling application exported from it: every mesh the OBJ holds must
// come out of the history with the same vertex and face counts and the same
// world positions (order-free).
#include "files/ma_reader.h"
#include "mel/interpreter.h"
#include "plugins/host_commands.h"
#include "scene/commands/cmd_common.h"
#include "scene/commands/scene_commands.h"
#include "scene/core/scene.h"
#include "scene/mesh/mesh_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using host::mel::interpreter;
using host::scene::Node;
using host::scene::scene;

struct ObjObject {
    std::vector<std::string> names;  // the object's and its parent groups' names
    std::vector<std::array<double, 3>> points;
    int faces = 0;
};

// Objects of an OBJ as the modelling application writes them: "g default",
// the object's v lines, then "g <names>" and its f lines.
std::vector<ObjObject> readObj(const std::string& path) {
    std::ifstream in(path);
    std::vector<ObjObject> out;
    std::vector<std::array<double, 3>> pending;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ws(line);
        std::string tag;
        ws >> tag;
        if (tag == "v") {
            std::array<double, 3> p{};
            ws >> p[0] >> p[1] >> p[2];
            pending.push_back(p);
        } else if (tag == "g") {
            std::vector<std::string> names;
            for (std::string w; ws >> w;) names.push_back(w);
            if (names.size() == 1 && names[0] == "default") continue;
            out.push_back(ObjObject{names, std::move(pending), 0});
            pending.clear();
        } else if (tag == "f" && !out.empty()) {
            ++out.back().faces;
        }
    }
    return out;
}

struct Pair {
    std::string scene;
};
void PrintTo(const Pair& p, std::ostream* o) { *o << p.scene; }

class SamplePairs : public ::testing::TestWithParam<Pair> {
protected:
    void SetUp() override {
        host::scene::registerSceneCommands(interpreter());
        host::files::registerFileCommands(interpreter());
        scene().newScene();
        interpreter().setWarningSink([](const std::string&) {});
    }
    void TearDown() override { interpreter().resetSinks(); }
    std::vector<std::string> strings(const std::string& mel) {
        auto r = interpreter().execute(mel, "", false);
        EXPECT_TRUE(r.ok) << mel << ": " << r.error;
        return r.value.asStringArray();
    }
};

// How a mesh differs from its OBJ object; empty when it matches (counts,
// and every evaluated vertex has an OBJ vertex within 2e-3, order-free).
std::string mismatch(Node* n, const ObjObject& o) {
    auto geo = host::scene::shapeGeometry(n);
    if (!geo) return "no geometry";
    const host::scene::Mesh& m = geo->mesh;
    if (m.numVertices() != int(o.points.size()) || m.numFaces() != o.faces)
        return std::to_string(m.numVertices()) + " vertices and " + std::to_string(m.numFaces()) + " faces, not " +
               std::to_string(o.points.size()) + " and " + std::to_string(o.faces);
    host::scene::Matrix4 w = host::scene::cmds::worldMatrix(n);
    // Order-free: the OBJ points sorted, each evaluated point looked for
    // near its place in x order.
    auto want = o.points;
    std::sort(want.begin(), want.end());
    int far = 0;
    std::string farList;
    for (int i = 0; i < m.numVertices(); ++i) {
        const auto& q = m.points()[size_t(i)];
        double in[3] = {q.x, q.y, q.z}, p[3];
        host::scene::cmds::transformPoint(w, in, p);
        auto lo = std::lower_bound(want.begin(), want.end(), std::array<double, 3>{p[0] - 2e-3, -1e300, -1e300});
        double best = 1e300;
        for (auto it = lo; it != want.end() && (*it)[0] <= p[0] + 2e-3; ++it)
            best = std::min(best, std::max({std::fabs((*it)[0] - p[0]), std::fabs((*it)[1] - p[1]), std::fabs((*it)[2] - p[2])}));
        if (best > 2e-3 && ++far <= 5)
            farList += " v" + std::to_string(i) + " (" + std::to_string(p[0]) + " " + std::to_string(p[1]) + " " +
                       std::to_string(p[2]) + ")";
    }
    if (!far) return "";
    return std::to_string(far) + " of " + std::to_string(m.numVertices()) + " vertices have no OBJ vertex within 2e-3:" + farList;
}

// Meshes known not to match yet, each with what keeps it apart. Every other
// mesh must match; one of these that starts matching fails the test until
// it is taken off the list.
struct Open {
    const char* scene;
    const char* object;
    const char* reason;
};
const Open kOpen[] = {
    {"bm_SkiiBall", "pPlane1",
     "the bevel gives what the nodes after it show (323 vertices, 639 edges, 318 faces) and polySplit1..5 land; "
     "the deletions after them must leave 331 vertices (polyTweak4 moves the split rings' points from 331 on): "
     "vertex 320 (the chain end's point along the slab's back edge) and the two points polySplit2 and 4 put on "
     "edges, which vtx[322] twice dissolves once 320 is gone. In our bevel numbering e[597] and e[598] are rail-top "
     "edges (295-299, 300-299) that leave all three; taking two of 320's three edges (636 with 631 or 632) in their "
     "place gives exactly 331 vertices, so the bevel numbers the edges round this chain end (590..599, 631..638) "
     "unlike the application, and polySplit6 (edge 433 at 1, edge 594 at 0) then joins 309 and 294, which share no "
     "face"},
    {"mj_PineTree", "Tree1",
     "a bevel of every edge: vertex and face numbering match and 760 of 763 points land on the application's "
     "(each face drawing back by the angle between the faces' corners at each end of an edge), but the three "
     "round edge 134-207 land 0.003 to 0.008 off: there one quad is strongly twisted, with a 24 degree corner "
     "at border vertex 134 and an almost straight one (163 degrees) at 207, and the application puts the point "
     "of 207 in the plane of the quad's triangle 134-135-207 and splits the width unevenly between the two "
     "faces at 134, a rule not yet worked out"},
};

const Open* openFor(const std::string& scene, const std::string& object) {
    for (const Open& o : kOpen)
        if (scene == o.scene && object == o.object) return &o;
    return nullptr;
}

TEST_P(SamplePairs, MeshesMatchTheExportedObj) {
    const std::string base = std::string(VL2_SAMPLES_DIR) + "/pairs/" + GetParam().scene;
    ASSERT_TRUE(std::ifstream(base + ".ma").good()) << "sample missing: " << base << ".ma";
    auto r = interpreter().execute("file -f -o \"" + base + ".ma\";", "", false);
    ASSERT_TRUE(r.ok) << r.error;
    std::vector<ObjObject> objs = readObj(base + ".obj");
    ASSERT_FALSE(objs.empty());
    int matched = 0;
    for (const ObjObject& o : objs) {
        // The object is the name among the group's that has a shown mesh.
        std::string shape, transform;
        for (const std::string& nm : o.names) {
            auto shapes = strings("listRelatives -s -ni -f -type mesh \"" + nm + "\"");
            if (shapes.size() == 1) {
                shape = shapes[0];
                transform = nm;
            }
        }
        ASSERT_FALSE(shape.empty()) << "no mesh for OBJ object " << o.names[0];
        Node* n = scene().find(shape);
        ASSERT_NE(n, nullptr) << shape;
        const std::string why = mismatch(n, o);
        if (const Open* open = openFor(GetParam().scene, transform)) {
            std::cout << GetParam().scene << ": " << transform << " does not match yet (" << open->reason << "): " << why
                      << "\n";
            EXPECT_FALSE(why.empty()) << transform << " now matches: take it off the list of open meshes";
            continue;
        }
        EXPECT_EQ(why, "") << transform;
        matched += why.empty();
    }
    std::cout << GetParam().scene << ": " << matched << " of " << objs.size() << " meshes match\n";
}

INSTANTIATE_TEST_SUITE_P(Pairs, SamplePairs,
                         ::testing::Values(Pair{"mj_Leaf"}, Pair{"mj_Lantern"}, Pair{"mj_PineTree"},
                                           Pair{"bm_MedievalSword"}, Pair{"bm_SkiiBall"}),
                         [](const ::testing::TestParamInfo<Pair>& i) { return i.param.scene; });

}  // namespace

