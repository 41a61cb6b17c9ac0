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
#include <set>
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

// History node types of a shape (from listHistory) the host has no compute for.
std::set<std::string> missingTypes(const std::vector<std::string>& history) {
    std::set<std::string> missing;
    for (const std::string& h : history) {
        Node* n = scene().find(h);
        if (!n) continue;
        const std::string t = n->typeName();
        auto* type = scene().findType(t);
        // Shading and other non-geometry nodes listHistory also names do not count.
        const bool modelling = t.rfind("poly", 0) == 0 || t == "deleteComponent" || t == "nurbsTessellate" ||
                               t == "loft" || t == "skinCluster";
        if (modelling && (!type || !type->computeFn())) missing.insert(t);
    }
    return missing;
}

TEST_P(SamplePairs, MeshesMatchTheExportedObj) {
    const std::string base = std::string(VL2_SAMPLES_DIR) + "/pairs/" + GetParam().scene;
    ASSERT_TRUE(std::ifstream(base + ".ma").good()) << "sample missing: " << base << ".ma";
    auto r = interpreter().execute("file -f -o \"" + base + ".ma\";", "", false);
    ASSERT_TRUE(r.ok) << r.error;
    std::vector<ObjObject> objs = readObj(base + ".obj");
    ASSERT_FALSE(objs.empty());
    std::vector<std::string> skipped, matched;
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
        std::set<std::string> missing = missingTypes(strings("listHistory \"" + shape + "\""));
        if (!missing.empty()) {
            std::string why;
            for (const auto& t : missing) why += (why.empty() ? "" : ",") + t;
            skipped.push_back(transform + " (" + why + ")");
            continue;
        }
        Node* n = scene().find(shape);
        ASSERT_NE(n, nullptr) << shape;
        auto geo = host::scene::shapeGeometry(n);
        ASSERT_NE(geo, nullptr) << shape << " has no geometry";
        const host::scene::Mesh& m = geo->mesh;
        EXPECT_EQ(m.numVertices(), int(o.points.size())) << transform;
        EXPECT_EQ(m.numFaces(), o.faces) << transform;
        if (m.numVertices() != int(o.points.size())) continue;
        host::scene::Matrix4 w = host::scene::cmds::worldMatrix(n);
        std::vector<std::array<double, 3>> got;
        for (const auto& p : m.points()) {
            double in[3] = {p.x, p.y, p.z}, wp[3];
            host::scene::cmds::transformPoint(w, in, wp);
            got.push_back({wp[0], wp[1], wp[2]});
        }
        // Order-free: both sorted, then each evaluated point has a reference
        // point within reach (looked for near its place in x order).
        auto want = o.points;
        std::sort(want.begin(), want.end());
        int far = 0;
        double worst = 0;
        for (const auto& p : got) {
            auto lo = std::lower_bound(want.begin(), want.end(), std::array<double, 3>{p[0] - 2e-3, -1e300, -1e300});
            double best = 1e300;
            for (auto it = lo; it != want.end() && (*it)[0] <= p[0] + 2e-3; ++it)
                best = std::min(best, std::max({std::fabs((*it)[0] - p[0]), std::fabs((*it)[1] - p[1]),
                                                std::fabs((*it)[2] - p[2])}));
            if (best > 2e-3) ++far, worst = std::max(worst, best);
        }
        EXPECT_EQ(far, 0) << transform << ": " << far << " of " << got.size()
                          << " vertices have no OBJ vertex within 2e-3";
        matched.push_back(transform);
    }
    std::string line = GetParam().scene + ": checked " + std::to_string(matched.size()) + ", skipped " +
                       std::to_string(skipped.size());
    for (const auto& s : skipped) line += " " + s;
    std::cout << line << "\n";
}

INSTANTIATE_TEST_SUITE_P(Pairs, SamplePairs,
                         ::testing::Values(Pair{"mj_Leaf"}, Pair{"mj_Lantern"}, Pair{"mj_PineTree"},
                                           Pair{"bm_MedievalSword"}, Pair{"bm_SkiiBall"}),
                         [](const ::testing::TestParamInfo<Pair>& i) { return i.param.scene; });

}  // namespace
