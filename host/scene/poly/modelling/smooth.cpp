// polySmoothFace and polySubdFace: every chosen face of n corners becomes n
// quads round a new point in its middle, once per division.
//
// Numbering of one division: the input's vertices keep theirs, then come the
// points on the split edges in edge order, then the face points in face
// order. The quads of a face are numbered together in the face's place (face
// f's first quad follows the last quad of the faces before it), the quad of
// corner i first leaving that corner along its edge; faces that are not
// chosen keep their place and gain a corner on each of their split edges.
// UVs are split the same way: the input's UVs, then one per split edge side,
// then one per face.
//
// polySmoothFace moves the points as Catmull-Clark subdivision does (face
// points at the middle, edge points at the mean of their ends and faces,
// vertices towards (F + 2R + (n-3)P) / n), blended with the plain split by
// `continuity`; with keepBorder the border stays where it is. polySubdFace
// only splits (and in triangle mode makes two triangles of each quad's
// halves round the face point).
#include "scene/poly/modelling/picks.h"

#include <map>

namespace host::scene {

using meshgeom::Vec3;
using meshgeom::Vec3f;
using namespace histeval;

namespace {

struct Split {
    double continuity = 0;  // 0: points on the input's surface, 1: Catmull-Clark
    bool keepBorder = true;
    bool triangles = false;
    bool keepHard = false;     // vertices on hard edges stay, points on hard edges at their middles
    bool propagateHard = true;  // split hard edges stay hard; else the smoothed faces' edges go soft
};

bool splitOnce(const Mesh& m, const std::vector<char>& on, const Split& how, Mesh& out, std::string& err) {
    const int nv = m.numVertices(), ne = m.numEdges(), nf = m.numFaces();
    std::vector<char> edgeOn(size_t(ne), 0);
    for (int f = 0; f < nf; ++f)
        if (on[size_t(f)])
            for (int i = 0; i < m.faceCount(f); ++i) edgeOn[size_t(m.faceEdge(f, i))] = 1;
    std::vector<Vec3f> pts = m.points();
    std::vector<int> edgePoint(size_t(ne), -1), facePoint(size_t(nf), -1);
    std::vector<Vec3> fc(static_cast<size_t>(nf));
    for (int f = 0; f < nf; ++f) fc[size_t(f)] = m.faceCenter(f);
    // Edges the smoothing treats as sharp: the border, and hard edges when kept.
    auto sharp = [&](int e) { return m.edgeFaces(e).size() != 2 || (how.keepHard && !m.edge(e).smooth); };
    for (int e = 0; e < ne; ++e)
        if (edgeOn[size_t(e)]) {
            Vec3 a = m.points()[size_t(m.edge(e).v0)].d(), b = m.points()[size_t(m.edge(e).v1)].d();
            Vec3 mid = (a + b) * 0.5, smooth = mid;
            const std::vector<int>& fs = m.edgeFaces(e);
            if (fs.size() == 2 && on[size_t(fs[0])] && on[size_t(fs[1])] && !sharp(e))
                smooth = (a + b + fc[size_t(fs[0])] + fc[size_t(fs[1])]) * 0.25;
            edgePoint[size_t(e)] = int(pts.size());
            pts.push_back(Vec3f(mid + (smooth - mid) * how.continuity));
        }
    for (int f = 0; f < nf; ++f)
        if (on[size_t(f)]) facePoint[size_t(f)] = int(pts.size()), pts.push_back(Vec3f(fc[size_t(f)]));
    if (how.continuity > 0)
        for (int v = 0; v < nv; ++v) {
            const std::vector<int>& fs = m.vertexFaces(v);
            const std::vector<int>& es = m.vertexEdges(v);
            bool all = !fs.empty();
            for (int f : fs) all = all && on[size_t(f)];
            bool border = false, hard = false;
            for (int e : es) {
                border = border || m.edgeFaces(e).size() != 2;
                hard = hard || (m.edgeFaces(e).size() == 2 && sharp(e));
            }
            // Vertices on the border (keepBorder) or on a hard edge (keepHardEdge) stay.
            if (!all || (border && how.keepBorder) || hard) continue;
            Vec3 p = m.points()[size_t(v)].d(), target;
            if (border) {  // along the border curve
                Vec3 sum;
                int k = 0;
                for (int e : es)
                    if (m.edgeFaces(e).size() != 2) {
                        sum += m.points()[size_t(m.edge(e).v0 == v ? m.edge(e).v1 : m.edge(e).v0)].d();
                        ++k;
                    }
                if (k != 2) continue;
                target = p * 0.75 + sum * 0.125;
            } else {
                const double n = double(es.size());
                Vec3 F, R;
                for (int f : fs) F += fc[size_t(f)];
                for (int e : es)
                    R += (m.points()[size_t(m.edge(e).v0)].d() + m.points()[size_t(m.edge(e).v1)].d()) * 0.5;
                F = F * (1.0 / double(fs.size()));
                R = R * (1.0 / n);
                target = (F + R * 2 + p * (n - 3)) * (1.0 / n);
            }
            pts[size_t(v)] = Vec3f(p + (target - p) * how.continuity);
        }

    out = Mesh();
    out.setNormalMethod(m.normalMethod());
    out.setPointList(pts);
    std::vector<MeshEdge> edges = m.edges();
    // Without propagation the edges inside the smoothed faces come out soft.
    if (!how.propagateHard)
        for (int e = 0; e < ne; ++e) {
            bool inside = edgeOn[size_t(e)];
            for (int f : m.edgeFaces(e)) inside = inside && on[size_t(f)];
            if (inside) edges[size_t(e)].smooth = true;
        }
    // Split edges keep their number for the half at their first vertex.
    for (int e = 0; e < ne; ++e)
        if (edgePoint[size_t(e)] >= 0) edges[size_t(e)].v1 = edgePoint[size_t(e)];
    for (int e = 0; e < ne; ++e)
        if (edgePoint[size_t(e)] >= 0) edges.push_back(MeshEdge{edgePoint[size_t(e)], m.edge(e).v1, edges[size_t(e)].smooth});
    if (!out.setEdgeList(edges, &err)) return false;

    // UVs: per set, the input's, then one per (split edge, UV pair), then per face.
    struct Corner {
        int vertex, fv;  // fv: input corner (its UV) or -1 for a new point
        int edge, face;  // the new point's source
    };
    std::vector<std::vector<Corner>> faces;
    for (int f = 0; f < nf; ++f) {
        const int c = m.faceCount(f);
        auto edgeCorner = [&](int i) {
            int e = m.faceEdge(f, i);
            return Corner{edgePoint[size_t(e)], -1, e, f};
        };
        if (!on[size_t(f)]) {
            std::vector<Corner> face;
            for (int i = 0; i < c; ++i) {
                face.push_back({m.faceVertex(f, i), m.faceOffset(f) + i, -1, f});
                if (edgePoint[size_t(m.faceEdge(f, i))] >= 0) face.push_back(edgeCorner(i));
            }
            faces.push_back(face);
            continue;
        }
        const Corner mid{facePoint[size_t(f)], -1, -1, f};
        for (int i = 0; i < c; ++i) {
            int prev = m.prevCorner(f, i);
            Corner corner{m.faceVertex(f, i), m.faceOffset(f) + i, -1, f};
            if (how.triangles) {
                faces.push_back({corner, edgeCorner(i), mid});
                faces.push_back({edgeCorner(prev), corner, mid});
            } else {
                faces.push_back({corner, edgeCorner(i), mid, edgeCorner(prev)});
            }
        }
    }
    for (const auto& face : faces) {
        std::vector<int> vs;
        for (const Corner& c : face) vs.push_back(c.vertex);
        if (!out.addFaceFromVertices(vs, true, &err)) return false;
    }
    for (int s = 0; s < m.numUVSets(); ++s) {
        const MeshUVSet& set = m.uvSet(s);
        int os = s == 0 ? 0 : out.createUVSet(set.name);
        if (s == 0) out.renameUVSet(0, set.name);
        std::vector<float> u = set.u, v = set.v;
        std::map<std::pair<int, std::pair<int, int>>, int> edgeUV;  // (edge, uv pair) -> id
        std::vector<int> faceUV(size_t(nf), -1);
        auto uvAt = [&](int f, int vert) {
            int c = m.findCorner(f, vert);
            return c < 0 ? -1 : m.uvId(s, c);
        };
        std::vector<int> ids;
        bool complete = true;
        int fOut = 0;
        std::vector<std::vector<int>> perFace;
        for (const auto& face : faces) {
            std::vector<int> fi;
            for (const Corner& c : face) {
                int id = -1;
                if (c.fv >= 0) {
                    id = m.uvId(s, c.fv);
                } else if (c.edge >= 0) {
                    int a = uvAt(c.face, m.edge(c.edge).v0), b = uvAt(c.face, m.edge(c.edge).v1);
                    if (a >= 0 && b >= 0) {
                        auto [it, fresh] = edgeUV.emplace(std::make_pair(c.edge, std::make_pair(a, b)), int(u.size()));
                        if (fresh) u.push_back((u[size_t(a)] + u[size_t(b)]) / 2), v.push_back((v[size_t(a)] + v[size_t(b)]) / 2);
                        id = it->second;
                    }
                } else if (m.faceHasUVs(s, c.face)) {
                    int& fid = faceUV[size_t(c.face)];
                    if (fid < 0) {
                        double su = 0, sv = 0;
                        for (int i = 0; i < m.faceCount(c.face); ++i) {
                            int k = m.uvId(s, m.faceOffset(c.face) + i);
                            su += set.u[size_t(k)], sv += set.v[size_t(k)];
                        }
                        fid = int(u.size());
                        u.push_back(float(su / m.faceCount(c.face))), v.push_back(float(sv / m.faceCount(c.face)));
                    }
                    id = fid;
                }
                fi.push_back(id);
            }
            perFace.push_back(fi);
            ++fOut;
        }
        (void)complete, (void)ids;
        out.setUVs(os, std::move(u), std::move(v));
        for (size_t f = 0; f < perFace.size(); ++f) {
            bool all = true;
            for (int id : perFace[f]) all = all && id >= 0;
            if (all && !out.setFaceUVIds(os, int(f), perFace[f], &err)) return false;
        }
    }
    if (m.numUVSets() > 0) out.setCurrentUVSet(m.currentUVSet());
    // New edges inside a face are smooth; the halves of split edges keep theirs.
    return true;
}

bool subdivide(Node& n, const Mesh& m, Mesh& r, std::string& err, bool smooth) {
    const double divisions = num(n, "divisions");
    if (!(divisions >= 0) || divisions > 4) {
        err = "divisions " + std::to_string(divisions) + " is out of range (0 to 4)";
        return false;
    }
    Split how;
    how.continuity = smooth ? std::clamp(num(n, "continuity"), 0.0, 1.0) : 0.0;
    how.keepBorder = smooth ? num(n, "keepBorder") != 0 : true;
    how.keepHard = smooth && num(n, "keepHardEdge") != 0;
    how.propagateHard = !smooth || num(n, "propagateEdgeHardness") != 0;
    how.triangles = !smooth && int(num(n, "mode")) == 1;
    r = m;
    std::vector<int> picks = modelling::picked(n, "f", m.numFaces());
    std::vector<char> on(size_t(m.numFaces()), 0);
    for (int f : picks) on[size_t(f)] = 1;
    for (int d = 0; d < int(divisions); ++d) {
        // Faces grow fourfold (and more for n-gons) per division.
        if (double(r.numFaceVertices()) * 4 > 2e7) {
            err = "the subdivided mesh would be too large";
            return false;
        }
        Mesh next;
        if (!splitOnce(r, on, how, next, err)) return false;
        std::vector<char> nextOn;
        for (int f = 0; f < r.numFaces(); ++f)
            for (int k = 0, c = on[size_t(f)] ? r.faceCount(f) * (how.triangles ? 2 : 1) : 1; k < c; ++k)
                nextOn.push_back(on[size_t(f)]);
        r = std::move(next);
        on = std::move(nextOn);
        if (how.triangles) break;  // triangles are split once
    }
    return true;
}

template <bool kSmooth>
MStatus computeSubdivision(Node& n, const Plug& p) {
    return modify(n, p, "inputPolymesh", "output",
                  [&](const Mesh& m, Mesh& r, std::string& e) { return subdivide(n, m, r, e, kSmooth); });
}

}  // namespace

void installSmoothTypes(Scene& s) {
    type(s, "polySmoothFace", "polyModifier", MFn::kPolySmoothFacet, 0x50534d46, computeSubdivision<true>,
         {lng("divisions", "dv", 1), dbl("continuity", "c", 1), boolean("keepBorder", "kb", true),
          boolean("keepSelectionBorder", "ksb"), boolean("keepHardEdge", "khe"), boolean("keepTesselation", "xkt", true),
          boolean("smoothUVs", "suv", true), boolean("propagateEdgeHardness", "peh"),
          makeEnum("keepMapBorders", "kmb", {{"Smooth Internal", 0}, {"Smooth All", 1}, {"Smooth None", 2}}, 1),
          makeEnum("method", "mth", {{"Exponential", 0}, {"Linear", 1}}, 0), lng("subdivisionLevels", "sl", 1),
          lng("subdivisionType", "stp"), lng("divisionsPerEdge", "dpe", 1), boolean("pushStrength", "ps"),
          dbl("roundness", "ro", 1), lng("osdVertBoundary", "ovb", 1), lng("osdFvarBoundary", "ofb", 3),
          boolean("osdFvarPropagateCorners", "ofc"), lng("osdSmoothTriangles", "ost"), lng("osdCreaseMethod", "ocr"),
          boolean("bnr", "bnr", true)});
    type(s, "polySubdFace", "polyModifier", MFn::kPolySubdFacet, 0x50534446, computeSubdivision<false>,
         {lng("divisions", "dv", 1), lng("divisionsU", "duv", 0), lng("divisionsV", "dvv", 0),
          makeEnum("mode", "m", {{"Quads", 0}, {"Triangles", 1}}, 0), makeEnum("subdMethod", "sbm", {{"Exponential", 0}, {"Linear", 1}}, 0)});
}

}  // namespace host::scene
