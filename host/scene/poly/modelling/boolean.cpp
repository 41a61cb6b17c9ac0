// polyCBoolOp and the older polyBoolOp: union (operation 1), difference (2)
// and intersection (3) of the meshes on inputPoly, each placed in the world
// by its inputMat, taken left to right (inputPoly[0] minus inputPoly[1]
// minus ...). The result lies in world space. The cutting is CGAL's
// corefinement: each input is triangulated, corefined along the
// intersection curves and the parts bounding the result are kept.
//
// Numbering of the result: the kept pieces of each input polygon are put
// back together, so a polygon the cut does not touch comes out as it went
// in and a cut one as the polygon of its kept part (triangles where that
// part is not one simple loop). Faces come input by input, each input's in
// its own face order; vertices in the order the faces first use them. UVs
// of the current set are carried over by the corner's place in its source
// polygon (new vertices on a cut get the UV there). Inputs must be closed,
// free of self-intersections and bound a volume; any other input is named
// in a warning and the node gives no geometry.
#include "scene/poly/modelling/modelling.h"
#include "scene/poly/modelling/rebuild.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Polygon_mesh_processing/triangulate_faces.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/boost/graph/helpers.h>

#include <cmath>
#include <map>
#include <unordered_map>

namespace host::scene {

using namespace histeval;
using meshgeom::Vec3f;

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using SM = CGAL::Surface_mesh<K::Point_3>;
using FaceIdx = SM::Face_index;
using VertIdx = SM::Vertex_index;
namespace PMP = CGAL::Polygon_mesh_processing;

// Every face and vertex of the meshes being cut carries where it came from:
// an index into the table of source polygons (faces) or source vertices
// (vertices), -1 for vertices the cut makes.
const char* const kFaceOrigin = "f:origin";
const char* const kVertOrigin = "v:origin";

SM::Property_map<FaceIdx, int> faceOrigin(SM& m) { return m.add_property_map<FaceIdx, int>(kFaceOrigin, -1).first; }
SM::Property_map<VertIdx, int> vertOrigin(SM& m) { return m.add_property_map<VertIdx, int>(kVertOrigin, -1).first; }

// Keeps the origins up to date as corefinement splits faces and copies
// them into the result.
struct OriginVisitor : PMP::Corefinement::Default_visitor<SM> {
    std::shared_ptr<int> splitting = std::make_shared<int>(-1);
    void before_subface_creations(FaceIdx f, SM& tm) { *splitting = faceOrigin(tm)[f]; }
    void after_subface_created(FaceIdx f, SM& tm) { faceOrigin(tm)[f] = *splitting; }
    void after_face_copy(FaceIdx from, const SM& src, FaceIdx to, SM& dst) {
        auto o = src.property_map<FaceIdx, int>(kFaceOrigin);
        faceOrigin(dst)[to] = o.second ? o.first[from] : -1;
    }
    void after_vertex_copy(VertIdx from, const SM& src, VertIdx to, SM& dst) {
        auto o = src.property_map<VertIdx, int>(kVertOrigin);
        vertOrigin(dst)[to] = o.second ? o.first[from] : -1;
    }
};

struct TriangulateVisitor : PMP::Triangulate_faces::Default_visitor<SM> {
    SM* mesh = nullptr;
    int origin = -1;
    void before_subface_creations(FaceIdx f) { origin = faceOrigin(*mesh)[f]; }
    void after_subface_created(FaceIdx f) { faceOrigin(*mesh)[f] = origin; }
};

// A source polygon: its input, its world corners and their UVs.
struct Source {
    int input = 0;
    std::vector<Vec3> corners;
    int firstVertex = -1;  // source vertex of corner 0
    std::vector<std::array<float, 2>> uvs;  // empty when the face has none
};

struct Inputs {
    std::vector<Source> polys;
    std::vector<Vec3> verts;  // source vertices, world space
    std::string uvSet;        // name of the result's UV set
};

// Input `which` of the node as a triangle mesh in world space.
bool toSurface(const Mesh& m, const Matrix4& w, int which, Inputs& in, SM& out, std::string& err) {
    const bool mirrored = [&] {
        double d = w.m[0][0] * (w.m[1][1] * w.m[2][2] - w.m[1][2] * w.m[2][1]) -
                   w.m[0][1] * (w.m[1][0] * w.m[2][2] - w.m[1][2] * w.m[2][0]) +
                   w.m[0][2] * (w.m[1][0] * w.m[2][1] - w.m[1][1] * w.m[2][0]);
        return d < 0;
    }();
    auto vo = vertOrigin(out);
    auto fo = faceOrigin(out);
    const int vBase = int(in.verts.size());
    std::vector<VertIdx> vs;
    for (const Vec3f& p : m.points()) {
        Vec3 q = apply(w, p.d());
        // The exact arithmetic behind the library's predicates has no
        // infinity or NaN: such a point would stop the host.
        if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z)) {
            err = "inputPoly[" + std::to_string(which) + "] vertex " + std::to_string(vs.size()) +
                  " is not at a finite position (check inputMat)";
            return false;
        }
        in.verts.push_back(q);
        vs.push_back(SM::null_vertex());
    }
    // Only vertices some face uses join the surface, in their order: the
    // library's volume test cannot take a vertex without edges.
    std::vector<char> used(vs.size(), 0);
    for (int v : m.faceVertexList()) used[size_t(v)] = 1;
    for (size_t v = 0; v < vs.size(); ++v)
        if (used[v]) {
            const Vec3& q = in.verts[size_t(vBase) + v];
            vs[v] = out.add_vertex(K::Point_3(q.x, q.y, q.z));
            vo[vs[v]] = vBase + int(v);
        }
    const int uvSet = m.numUVSets() > 0 ? m.currentUVSet() : -1;
    for (int f = 0; f < m.numFaces(); ++f) {
        if (m.faceHasHoles(f)) {
            err = "face " + std::to_string(f) + " of inputPoly[" + std::to_string(which) + "] has holes";
            return false;
        }
        Source src;
        src.input = which;
        std::vector<VertIdx> loop;
        for (int i = 0; i < m.faceCount(f); ++i) {
            const int v = m.faceVertex(f, i);
            loop.push_back(vs[size_t(v)]);
            src.corners.push_back(in.verts[size_t(vBase + v)]);
            if (i == 0) src.firstVertex = vBase + v;
            if (uvSet >= 0 && m.faceHasUVs(uvSet, f)) {
                int id = m.uvId(uvSet, m.faceOffset(f) + i);
                src.uvs.push_back({m.uvSet(uvSet).u[size_t(id)], m.uvSet(uvSet).v[size_t(id)]});
            }
        }
        if (src.uvs.size() != src.corners.size()) src.uvs.clear();
        if (mirrored) std::reverse(loop.begin(), loop.end());
        FaceIdx nf = out.add_face(loop);
        if (nf == SM::null_face()) {
            err = "inputPoly[" + std::to_string(which) + "] is not a manifold surface (face " + std::to_string(f) + ")";
            return false;
        }
        fo[nf] = int(in.polys.size());
        in.polys.push_back(std::move(src));
    }
    TriangulateVisitor tv;
    tv.mesh = &out;
    if (!PMP::triangulate_faces(out, CGAL::parameters::visitor(tv))) {
        err = "inputPoly[" + std::to_string(which) + "] has faces that cannot be cut into triangles";
        return false;
    }
    const std::string name = "inputPoly[" + std::to_string(which) + "]";
    if (!CGAL::is_closed(out)) {
        err = name + " is not closed";
        return false;
    }
    if (PMP::does_self_intersect(out)) {
        err = name + " intersects itself";
        return false;
    }
    if (!PMP::does_bound_a_volume(out)) {
        err = name + " does not bound a volume (its faces point inwards or it holds nested shells)";
        return false;
    }
    return true;
}

// UV of point x of polygon s, by mean value coordinates in its plane.
std::array<float, 2> uvAt(const Source& s, const Vec3& x) {
    const std::vector<double> w = modelling::meanValueWeights(s.corners, x);
    double u = 0, v = 0;
    for (size_t i = 0; i < w.size(); ++i) u += w[i] * s.uvs[i][0], v += w[i] * s.uvs[i][1];
    return {float(u), float(v)};
}

// The result's faces: the triangles of each source polygon joined back
// into one loop where they make one, else left as triangles.
struct Loops {
    std::vector<int> poly;                // source polygon of each face
    std::vector<std::vector<VertIdx>> faces;
};

Loops rejoin(SM& r, const Inputs& in) {
    auto fo = faceOrigin(r);
    std::vector<std::vector<FaceIdx>> byPoly(in.polys.size());
    std::vector<FaceIdx> lost;
    for (FaceIdx f : r.faces()) {
        int o = fo[f];
        if (o >= 0 && size_t(o) < byPoly.size()) byPoly[size_t(o)].push_back(f);
        else lost.push_back(f);
    }
    Loops out;
    auto triangle = [&](FaceIdx f) {
        std::vector<VertIdx> t;
        for (auto h : CGAL::halfedges_around_face(r.halfedge(f), r)) t.push_back(r.target(h));
        return t;
    };
    auto vo = vertOrigin(r);
    for (size_t p = 0; p < byPoly.size(); ++p) {
        const auto& tris = byPoly[p];
        if (tris.empty()) continue;
        // Boundary of the group: half-edges whose opposite face is not in it.
        std::map<VertIdx, VertIdx> nextOf;
        bool simple = true;
        for (FaceIdx f : tris)
            for (auto h : CGAL::halfedges_around_face(r.halfedge(f), r)) {
                FaceIdx g = r.face(r.opposite(h));
                if (g != SM::null_face() && fo[g] == int(p)) continue;
                if (!nextOf.emplace(r.source(h), r.target(h)).second) simple = false;
            }
        std::vector<VertIdx> loop;
        if (simple && !nextOf.empty()) {
            // Start where the source polygon starts, when that corner is kept.
            VertIdx start = nextOf.begin()->first;
            for (const auto& [a, b] : nextOf) {
                (void)b;
                int o = vo[a];
                if (o >= 0 && o == in.polys[p].firstVertex) start = a;
            }
            VertIdx at = start;
            do {
                loop.push_back(at);
                auto it = nextOf.find(at);
                if (it == nextOf.end()) break;
                at = it->second;
            } while (at != start && loop.size() <= nextOf.size());
            simple = at == start && loop.size() == nextOf.size();
        }
        if (simple && loop.size() >= 3) {
            out.poly.push_back(int(p));
            out.faces.push_back(std::move(loop));
        } else {
            for (FaceIdx f : tris) {
                out.poly.push_back(int(p));
                out.faces.push_back(triangle(f));
            }
        }
    }
    for (FaceIdx f : lost) {
        out.poly.push_back(-1);
        out.faces.push_back(triangle(f));
    }
    return out;
}

bool buildResult(SM& r, const Inputs& in, Mesh& out, std::string& err) {
    Loops lp = rejoin(r, in);
    std::unordered_map<uint32_t, int> number;
    std::vector<Vec3f> pts;
    std::vector<int> counts, connects;
    for (const auto& f : lp.faces) {
        counts.push_back(int(f.size()));
        for (VertIdx v : f) {
            auto [it, fresh] = number.emplace(uint32_t(v), int(pts.size()));
            if (fresh) {
                const K::Point_3& q = r.point(v);
                pts.emplace_back(Vec3(q.x(), q.y(), q.z()));
            }
            connects.push_back(it->second);
        }
    }
    Mesh m;
    if (!m.create(pts, counts, connects, true, &err)) return false;
    std::vector<float> us, vs;
    std::vector<int> uvCounts, ids;
    bool any = false;
    for (size_t f = 0; f < lp.faces.size(); ++f) {
        const int p = lp.poly[f];
        if (p < 0 || in.polys[size_t(p)].uvs.empty()) {
            uvCounts.push_back(0);
            continue;
        }
        any = true;
        uvCounts.push_back(int(lp.faces[f].size()));
        for (VertIdx v : lp.faces[f]) {
            const K::Point_3& q = r.point(v);
            auto uv = uvAt(in.polys[size_t(p)], Vec3(q.x(), q.y(), q.z()));
            ids.push_back(int(us.size()));
            us.push_back(uv[0]);
            vs.push_back(uv[1]);
        }
    }
    if (any && m.numUVSets() > 0) {
        if (!in.uvSet.empty()) m.renameUVSet(0, in.uvSet);
        if (!m.setUVs(0, std::move(us), std::move(vs)) || !m.assignUVs(0, uvCounts, ids, &err)) return false;
    }
    out = std::move(m);
    return true;
}

MStatus computeBoolean(Node& n, const Plug& p) {
    Scene& s = scene();
    Plug o = n.plug("output");
    if (o.isNull() || p.attr() != o.attr()) return MStatus::kSuccess;
    Plug ip = n.plug("inputPoly"), im = n.plug("inputMat");
    const int op = int(num(n, "operation"));
    auto fail = [&](const std::string& why) {
        warnOnce(n, n.name + " (" + n.typeName() + "): " + why + "; it gives no geometry");
        s.setComputed(o, Value());
        return MStatus::kSuccess;
    };
    if (op < 1 || op > 3) return fail("operation " + std::to_string(op) + " is not union (1), difference (2) or intersection (3)");
    std::vector<unsigned> idx = s.logicalIndices(ip);
    if (idx.empty()) return fail("no mesh is connected to its inputPoly");
    Inputs in;
    SM result;
    std::string err;
    try {
        for (size_t k = 0; k < idx.size(); ++k) {
            MeshDataPtr m = meshOf(s.get(ip.element(idx[k])));
            if (!m) return fail("inputPoly[" + std::to_string(idx[k]) + "] gives no mesh");
            if (k == 0 && m->mesh.numUVSets() > 0) in.uvSet = m->mesh.uvSet(m->mesh.currentUVSet()).name;
            SM next;
            if (!toSurface(m->mesh, s.getMatrix(im.element(idx[k])), int(idx[k]), in, next, err)) return fail(err);
            if (k == 0) {
                result = std::move(next);
                continue;
            }
            SM out;
            OriginVisitor vis;
            auto np = CGAL::parameters::visitor(vis);
            bool ok = op == 1 ? PMP::corefine_and_compute_union(result, next, out, np)
                      : op == 2 ? PMP::corefine_and_compute_difference(result, next, out, np)
                                : PMP::corefine_and_compute_intersection(result, next, out, np);
            if (!ok) return fail("the result of inputPoly[" + std::to_string(idx[k]) + "] would not bound a volume");
            result = std::move(out);
        }
    } catch (const std::exception& e) {
        return fail(std::string("the geometry library failed: ") + e.what());
    }
    Mesh m;
    if (!buildResult(result, in, m, err)) return fail(err);
    s.setComputed(o, polyeval::meshValue(std::move(m)));
    return MStatus::kSuccess;
}

std::vector<AttrPtr> booleanAttrs() {
    return {arr(makeTyped("inputPoly", "ip", "mesh")), arr(makeMatrix("inputMat", "im")),
            makeEnum("operation", "op", {{"union", 1}, {"difference", 2}, {"intersection", 3}}, 1),
            boolean("useThresholds", "uth"), boolean("preserveColor", "pcr"), dbl("vertexDistanceThreshold", "vdt", 0.001),
            dbl("faceAreaThreshold", "fat", 0.0001)};
}

}  // namespace

void installBooleanTypes(Scene& s) {
    type(s, "polyBoolOp", "polyCreator", MFn::kPolyCreator, 0x50424f4f, computeBoolean, booleanAttrs());
    type(s, "polyCBoolOp", "polyBoolOp", MFn::kPolyCreator, 0x50434242, computeBoolean,
         {makeEnum("classification", "cls", {{"Edge", 1}, {"Normal", 2}}, 1), boolean("uvs", "uvs", true)});
    for (const char* name : {"polyBoolOp", "polyCBoolOp"})
        if (NodeType* t = s.findType(name))
            if (Attribute* o = t->attribute("output")) o->computed = true, o->storable = false;
}

}  // namespace host::scene
