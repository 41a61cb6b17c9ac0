#pragma once
// Checks the modelling node tests share: a mesh against the object the
// modelling application exported to OBJ from the same scene.
#include "scene/commands/cmd_common.h"
#include "scene/core/scene.h"
#include "scene/mesh/mesh_data.h"
#include "scene/poly/history_common.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace modelling_test {

using host::scene::meshgeom::Vec3;

// The vertices an OBJ file lists for object `name` (one of the names on its
// "g" line): those of the "g default" block before it; the object's face
// count and, when asked, its faces (vertex numbers within the object, in
// the file's order).
inline bool objVertices(const std::string& path, const std::string& name, std::vector<Vec3>& out, int& faces,
                        std::vector<std::vector<int>>* faceVerts = nullptr) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    std::vector<Vec3> block;
    bool inside = false, found = false;
    int seen = 0, before = 0;  // v lines so far, and before the object's block
    faces = 0;
    if (faceVerts) faceVerts->clear();
    while (std::getline(in, line)) {
        if (line.rfind("v ", 0) == 0) {
            if (inside) break;
            std::istringstream s(line.substr(2));
            Vec3 p;
            s >> p.x >> p.y >> p.z;
            block.push_back(p);
            ++seen;
        } else if (line.rfind("g ", 0) == 0) {
            if (inside) break;
            std::istringstream s(line.substr(2));
            std::string tok;
            bool match = false;
            while (s >> tok) match = match || tok == name;
            if (match) {
                inside = found = true;
                out = block;
                before = seen - int(block.size());
            } else if (line == "g default" || line == "g default\r") {
                block.clear();
            }
        } else if (inside && line.rfind("f ", 0) == 0) {
            ++faces;
            if (!faceVerts) continue;
            std::istringstream s(line.substr(2));
            faceVerts->emplace_back();
            for (std::string c; s >> c;) faceVerts->back().push_back(std::stoi(c.substr(0, c.find('/'))) - 1 - before);
        }
    }
    return found;
}

// Same counts and (unless `countsOnly`), order-free, the same world
// positions within tol.
inline void expectMatchesObj(const std::string& shape, const std::string& object, const std::string& obj, bool countsOnly = false,
                             double tol = 2e-3) {
    using namespace host::scene;
    Node* n = scene().find(shape);
    ASSERT_NE(n, nullptr) << shape;
    auto d = shapeGeometry(n);
    ASSERT_NE(d, nullptr) << shape << " has no geometry";
    const Mesh& m = d->mesh;
    std::vector<Vec3> want;
    int faces = 0;
    ASSERT_TRUE(objVertices(obj, object, want, faces)) << object << " in " << obj;
    EXPECT_EQ(m.numVertices(), int(want.size())) << shape;
    EXPECT_EQ(m.numFaces(), faces) << shape;
    if (countsOnly) return;
    Matrix4 w = cmds::worldMatrix(n);
    std::vector<Vec3> got;
    for (const auto& p : m.points()) got.push_back(histeval::apply(w, p.d()));
    auto covered = [&](const std::vector<Vec3>& a, const std::vector<Vec3>& b, const char* what) {
        int missing = 0;
        for (const Vec3& p : a) {
            double best = 1e300;
            for (const Vec3& q : b) best = std::min(best, (p - q).length());
            if (best > tol && ++missing <= 5) ADD_FAILURE() << shape << ": " << what << " (" << p.x << ", " << p.y << ", " << p.z << ") is " << best << " away";
        }
        return missing;
    };
    EXPECT_EQ(covered(got, want, "evaluated vertex"), 0) << shape;
    EXPECT_EQ(covered(want, got, "exported vertex"), 0) << shape;
}

}  // namespace modelling_test
