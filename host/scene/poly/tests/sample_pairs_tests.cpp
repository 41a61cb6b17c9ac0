// Real scenes built through modelling history, each beside the OBJ the
// modelling application exported from it: every mesh the OBJ holds must
// come out of the history with the same vertex and face counts and the same
// world positions (order-free), and, face by face, the same UV at each corner.
// The application's OBJ writer lists an object's vt lines in its UV-id order
// (shared UVs once, so a corner's vt number is its UV id): nodes downstream
// name UVs by those numbers (polyTweakUV, map[...] of cuts and sews), so
// each corner's UV id must be the OBJ's too.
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
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using host::mel::interpreter;
using host::scene::Node;
using host::scene::scene;

// One corner of an OBJ face: its vertex (within the object) and UV, if any.
struct ObjCorner {
    int point = -1;
    int uv = -1;  // the vt's number within the object
    bool hasUV = false;
    double u = 0, v = 0;
};

struct ObjObject {
    std::vector<std::string> names;  // the object's and its parent groups' names
    std::vector<std::array<double, 3>> points;
    int faces = 0;
    std::vector<std::vector<ObjCorner>> faceCorners;
    int uvCount = 0;  // vt lines written with the object
};

// Objects of an OBJ as the modelling application writes them: "g default",
// the object's v and vt lines, then "g <names>" and its f lines, whose
// v/vt/vn references count over the whole file.
std::vector<ObjObject> readObj(const std::string& path) {
    std::ifstream in(path);
    std::vector<ObjObject> out;
    std::vector<std::array<double, 3>> pending;
    std::vector<std::array<double, 2>> uvs;
    int pointsBefore = 0, totalPoints = 0;  // v lines before the current object's
    int uvsBefore = 0, pendingUVs = 0;      // likewise vt lines
    auto index = [](const std::string& s, int count) {  // 1-based or negative; -1 when absent
        if (s.empty()) return -1;
        int i = std::stoi(s);
        return i > 0 ? i - 1 : count + i;
    };
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ws(line);
        std::string tag;
        ws >> tag;
        if (tag == "v") {
            std::array<double, 3> p{};
            ws >> p[0] >> p[1] >> p[2];
            pending.push_back(p);
            ++totalPoints;
        } else if (tag == "vt") {
            std::array<double, 2> t{};
            ws >> t[0] >> t[1];
            uvs.push_back(t);
            ++pendingUVs;
        } else if (tag == "g") {
            std::vector<std::string> names;
            for (std::string w; ws >> w;) names.push_back(w);
            if (names.size() == 1 && names[0] == "default") continue;
            pointsBefore = totalPoints - int(pending.size());
            uvsBefore = int(uvs.size()) - pendingUVs;
            out.push_back(ObjObject{names, std::move(pending), 0, {}, pendingUVs});
            pending.clear();
            pendingUVs = 0;
        } else if (tag == "f" && !out.empty()) {
            ++out.back().faces;
            std::vector<ObjCorner> face;
            for (std::string c; ws >> c;) {
                const size_t s1 = c.find('/');
                const size_t s2 = s1 == std::string::npos ? s1 : c.find('/', s1 + 1);
                ObjCorner k;
                k.point = index(c.substr(0, s1), totalPoints) - pointsBefore;
                const int t = s1 == std::string::npos ? -1 : index(c.substr(s1 + 1, s2 - s1 - 1), int(uvs.size()));
                if (t >= 0 && t < int(uvs.size())) {
                    k.uv = t - uvsBefore;
                    k.hasUV = true;
                    k.u = uvs[size_t(t)][0];
                    k.v = uvs[size_t(t)][1];
                }
                face.push_back(k);
            }
            out.back().faceCorners.push_back(std::move(face));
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

// How many vertices sit away (beyond 2e-3) from the OBJ's vertex of the same
// number: the application writes its vertices in their order, and nodes
// downstream name them by it.
int outOfOrder(Node* n, const ObjObject& o) {
    auto geo = host::scene::shapeGeometry(n);
    if (!geo || geo->mesh.numVertices() != int(o.points.size())) return -1;
    const host::scene::Matrix4 w = host::scene::cmds::worldMatrix(n);
    int off = 0;
    for (size_t i = 0; i < o.points.size(); ++i) {
        const auto& q = geo->mesh.points()[i];
        double in[3] = {q.x, q.y, q.z}, p[3];
        host::scene::cmds::transformPoint(w, in, p);
        off += std::max({std::fabs(o.points[i][0] - p[0]), std::fabs(o.points[i][1] - p[1]), std::fabs(o.points[i][2] - p[2])}) > 2e-3;
    }
    return off;
}

// How many corners carry the OBJ's UV. Faces are paired by the OBJ points
// at their corners (order-free over faces, any starting corner within a
// face); UVs are compared by value, and apart from that by number (the
// OBJ's vt number against the corner's UV id), so that a value mismatch is
// not hidden behind a numbering one. A corner without UVs matches only one
// without UVs.
struct UvMatch {
    int corners = 0, matching = 0, unpairedFaces = 0, unpairedCorners = 0;
    int sameId = 0;  // paired corners whose UV id is the OBJ's vt number
    std::string examples, idExamples;
};

UvMatch compareUVs(Node* n, const ObjObject& o) {
    UvMatch r;
    auto geo = host::scene::shapeGeometry(n);
    if (!geo) return r;
    const host::scene::Mesh& m = geo->mesh;
    // OBJ points in x order; coincident ones share the first one's number,
    // as faces cannot tell them apart by position.
    std::vector<std::pair<std::array<double, 3>, int>> sorted;
    for (size_t i = 0; i < o.points.size(); ++i) sorted.push_back({o.points[i], int(i)});
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> rep(o.points.size());
    for (size_t i = 0; i < sorted.size(); ++i) {
        rep[size_t(sorted[i].second)] = sorted[i].second;
        for (size_t j = i; j-- > 0 && sorted[i].first[0] - sorted[j].first[0] <= 1e-6;)
            if (std::fabs(sorted[i].first[1] - sorted[j].first[1]) <= 1e-6 &&
                std::fabs(sorted[i].first[2] - sorted[j].first[2]) <= 1e-6)
                rep[size_t(sorted[i].second)] = std::min(rep[size_t(sorted[i].second)], rep[size_t(sorted[j].second)]);
    }
    // Each mesh vertex's nearest OBJ point.
    host::scene::Matrix4 w = host::scene::cmds::worldMatrix(n);
    std::vector<int> near(size_t(m.numVertices()), -1);
    for (int i = 0; i < m.numVertices(); ++i) {
        const auto& q = m.points()[size_t(i)];
        double in[3] = {q.x, q.y, q.z}, p[3];
        host::scene::cmds::transformPoint(w, in, p);
        auto it = std::lower_bound(sorted.begin(), sorted.end(),
                                   std::make_pair(std::array<double, 3>{p[0] - 2e-3, -1e300, -1e300}, -1));
        double best = 2e-3;
        for (; it != sorted.end() && it->first[0] <= p[0] + 2e-3; ++it) {
            const double d = std::max({std::fabs(it->first[0] - p[0]), std::fabs(it->first[1] - p[1]),
                                       std::fabs(it->first[2] - p[2])});
            if (d <= best) {
                best = d;
                near[size_t(i)] = rep[size_t(it->second)];
            }
        }
    }
    std::multimap<std::vector<int>, size_t> objFaces;
    for (size_t f = 0; f < o.faceCorners.size(); ++f) {
        std::vector<int> key;
        for (const ObjCorner& c : o.faceCorners[f])
            key.push_back(c.point >= 0 && c.point < int(rep.size()) ? rep[size_t(c.point)] : -1);
        std::sort(key.begin(), key.end());
        objFaces.emplace(std::move(key), f);
    }
    const int set = m.currentUVSet();
    std::vector<bool> used(o.faceCorners.size(), false);
    auto same = [&](int fv, const ObjCorner& c) {
        const int id = set >= 0 && set < m.numUVSets() ? m.uvId(set, fv) : -1;
        if (id < 0 || !c.hasUV) return id < 0 && !c.hasUV;
        const auto& uvs = m.uvSet(set);
        return std::fabs(uvs.u[size_t(id)] - c.u) <= 2e-3 && std::fabs(uvs.v[size_t(id)] - c.v) <= 2e-3;
    };
    for (int f = 0; f < m.numFaces(); ++f) {
        const int k = m.faceCount(f);
        r.corners += k;
        std::vector<int> reps(static_cast<size_t>(k));
        for (int i = 0; i < k; ++i) reps[size_t(i)] = near[size_t(m.faceVertex(f, i))];
        std::vector<int> key = reps;
        std::sort(key.begin(), key.end());
        // The best unused OBJ face with these points, at its best turn.
        int bestHits = -1, bestShift = 0;
        size_t bestFace = 0;
        auto range = objFaces.equal_range(key);
        for (auto it = range.first; it != range.second; ++it) {
            if (used[it->second]) continue;
            const auto& oc = o.faceCorners[it->second];
            for (int shift = 0; shift < k; ++shift) {
                int hits = 0;
                bool aligned = true;
                for (int i = 0; i < k && aligned; ++i) {
                    const ObjCorner& c = oc[size_t((i + shift) % k)];
                    aligned = rep[size_t(c.point)] == reps[size_t(i)];
                    hits += aligned && same(m.faceOffset(f) + i, c);
                }
                if (aligned && hits > bestHits) {
                    bestHits = hits;
                    bestShift = shift;
                    bestFace = it->second;
                }
            }
        }
        if (bestHits < 0) {
            ++r.unpairedFaces;
            r.unpairedCorners += k;
            continue;
        }
        used[bestFace] = true;
        r.matching += bestHits;
        for (int i = 0; i < k; ++i) {
            const ObjCorner& c = o.faceCorners[bestFace][size_t((i + bestShift) % k)];
            const int id = set >= 0 && set < m.numUVSets() ? m.uvId(set, m.faceOffset(f) + i) : -1;
            if (id == c.uv) {
                ++r.sameId;
            } else if (r.idExamples.size() < 300) {
                r.idExamples += " f" + std::to_string(f) + "." + std::to_string(i) + " (" + std::to_string(id) + ", not " +
                                std::to_string(c.uv) + ")";
            }
        }
        for (int i = 0; i < k && bestHits < k; ++i) {
            const ObjCorner& c = o.faceCorners[bestFace][size_t((i + bestShift) % k)];
            const int fv = m.faceOffset(f) + i;
            if (same(fv, c) || r.examples.size() > 300) continue;
            const int id = m.uvId(set, fv);
            r.examples += " f" + std::to_string(f) + "." + std::to_string(i) + " (" +
                          (id < 0 ? std::string("none")
                                  : std::to_string(m.uvSet(set).u[size_t(id)]) + " " + std::to_string(m.uvSet(set).v[size_t(id)])) +
                          ", not " + (c.hasUV ? std::to_string(c.u) + " " + std::to_string(c.v) : std::string("none")) + ")";
        }
    }
    return r;
}

// Meshes known not to match yet, each with what keeps it apart. Every other
// mesh must match; one of these that starts matching fails the test until
// it is taken off the list. Their faces that pair with the OBJ's by
// position must still carry the OBJ's UVs.
struct Open {
    const char* scene;
    const char* object;
    const char* reason;
};
// None today.
const std::vector<Open> kOpen = {};

// Meshes whose positions match but whose UVs do not yet, each with why.
// (UVs laid out by polyLayoutUV are not compared at all: its packing cannot
// be reproduced.)
// A mesh goes here with its reason when a change leaves its positions right
// and its UVs not.
const std::vector<Open> kOpenUV = {
    {"bm_SkiiBall", "pPlane1",
     "its points, faces and vertex order match and 1330 of its 1406 corners carry the OBJ's UVs: the cuts land on "
     "the OBJ's UV borders on the slab's underside and round the legs, the faces the projection numbers its UVs "
     "over come in the OBJ's order, and the third extrusion's second column numbers its edges as the application "
     "does. The rest: the second column's top faces (9 to 89 here) carry other UVs at corners 1 and 2, and so "
     "do faces near the columns' back corners (90, 91, 207 to 213, 223, 225, 251 to 253, 268 to 274, 283, "
     "291 to 300, 309)"},
};

// Meshes whose UVs match by value but not by number, each with why.
// None today.
const std::vector<Open> kOpenUVIds = {};

template <class List>
const Open* openIn(const List& list, const std::string& scene, const std::string& object) {
    for (const Open& o : list)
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
    int matched = 0, uvMatched = 0;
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
        if (const Open* open = openIn(kOpen, GetParam().scene, transform)) {
            std::cout << GetParam().scene << ": " << transform << " does not match yet (" << open->reason << "): " << why
                      << "\n";
            EXPECT_FALSE(why.empty()) << transform << " now matches: take it off the list of open meshes";
            // Its faces that do pair with the OBJ's by position carry the OBJ's UVs.
            const UvMatch uv = compareUVs(n, o);
            std::cout << "  UVs of " << uv.matching << " of " << uv.corners << " corners match (" << uv.unpairedFaces
                      << " faces unpaired)\n";
            EXPECT_EQ(uv.matching + uv.unpairedCorners, uv.corners) << transform << ": UVs of paired faces differ" << uv.examples;
            continue;
        }
        EXPECT_EQ(why, "") << transform;
        matched += why.empty();
        if (!why.empty()) continue;
        EXPECT_EQ(outOfOrder(n, o), 0) << transform << ": vertices numbered unlike the OBJ's";
        if (!strings("ls -type polyLayoutUV `listHistory \"" + shape + "\"`").empty()) {
            std::cout << GetParam().scene << ": " << transform << ": UVs not compared (laid out by polyLayoutUV)\n";
            continue;
        }
        const UvMatch uv = compareUVs(n, o);
        std::cout << GetParam().scene << ": " << transform << ": UVs of " << uv.matching << " of " << uv.corners
                  << " corners match (" << uv.unpairedFaces << " faces unpaired)" << uv.examples << "\n";
        const bool uvMatch = uv.corners > 0 && uv.matching == uv.corners;
        if (const Open* open = openIn(kOpenUV, GetParam().scene, transform)) {
            std::cout << "  UVs open: " << open->reason << "\n";
            EXPECT_FALSE(uvMatch) << transform << "'s UVs now match: take it off the list of open UVs";
            continue;
        }
        EXPECT_TRUE(uvMatch) << transform << ": UVs of " << uv.matching << " of " << uv.corners << " corners match"
                             << uv.examples;
        uvMatched += uvMatch;
        if (!uvMatch) continue;
        const auto& mesh = host::scene::shapeGeometry(n)->mesh;
        const int uvCount = int(mesh.uvSet(mesh.currentUVSet()).u.size());
        const bool idsMatch = uv.sameId == uv.corners && uvCount == o.uvCount;
        std::cout << "  UV ids of " << uv.sameId << " of " << uv.corners << " corners are the OBJ's vt numbers (" << uvCount
                  << " UVs, the OBJ " << o.uvCount << ")" << uv.idExamples << "\n";
        if (const Open* open = openIn(kOpenUVIds, GetParam().scene, transform)) {
            std::cout << "  UV ids open: " << open->reason << "\n";
            EXPECT_FALSE(idsMatch) << transform << "'s UV ids now match: take it off the list of open UV ids";
            continue;
        }
        EXPECT_TRUE(idsMatch) << transform << ": UV ids of " << uv.sameId << " of " << uv.corners
                              << " corners are the OBJ's vt numbers (" << uvCount << " UVs, the OBJ " << o.uvCount << ")"
                              << uv.idExamples;
    }
    std::cout << GetParam().scene << ": " << matched << " of " << objs.size() << " meshes match, " << uvMatched
              << " with all UVs\n";
}

INSTANTIATE_TEST_SUITE_P(Pairs, SamplePairs,
                         ::testing::Values(Pair{"mj_Leaf"}, Pair{"mj_Lantern"}, Pair{"mj_PineTree"},
                                           Pair{"bm_MedievalSword"}, Pair{"bm_SkiiBall"}),
                         [](const ::testing::TestParamInfo<Pair>& i) { return i.param.scene; });

}  // namespace

