/*
 * Stores NURBS curves and surfaces as typed scene data, reads and writes their scene-file words,
 * and turns a sampled surface into a welded polygon mesh. Static initialisers register the two
 * data kinds and the curve "cv[...]" component parser and counter when the file is loaded. Parsing
 * runs WordReader over a private copy of the word position, writes that position back only on
 * success, and checks each count against the words left before sizing anything. Shape accessors
 * read the "local" or "worldSpace" plugs, while setShapeCurve and setShapeSurface write the
 * "cached" plug unless "create" is connected.
 */
#include "scene/nurbs/nurbs_data.h"
#include "scene/mesh/mesh_data.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>

namespace host::scene {

namespace {

// CVs a curve's "cv[...]" components address: a periodic curve's repeated
// CVs are not counted twice.
int cvComponentCount(const nurbs::CurveGeom& c) {
    // A periodic degree 3 curve storing 11 CVs exposes 8; the clamp keeps the count from going
    // negative when a curve has fewer CVs than its degree.
    int n = c.numCVs();
    if (c.form == nurbs::kPeriodic) n -= c.degree;
    return n < 0 ? 0 : n;
}

// Runs once during static initialisation; the bool only holds the lambda's result.
const bool kCurveComponentsRegistered = [] {
    registerComponentParser([](Node& shape, const std::vector<std::string>& items) -> ObjectPtr {
        // Declines with null unless the shape is a curve and the first item starts with "cv["
        // (rfind at position 0 is a prefix test).
        if (!shape.hasFn(MFn::kNurbsCurve) || items.empty() || items.front().rfind("cv[", 0) != 0) return nullptr;
        NurbsCurveDataPtr c = nurbs::shapeCurve(&shape);
        // Without readable geometry the count is 0, so every index lies past the end and the empty
        // result is turned into null below.
        ComponentPtr comp = componentFromStrings(MFn::kCurveCVComponent, items, c ? cvComponentCount(c->curve) : 0);
        // Indices past the last CV name nothing the curve has (ranges are cut at the end).
        if (!comp || comp->elements.empty()) return nullptr;
        return comp;
    });
    registerComponentCounter([](Node& shape, const std::string& kind) {
        // −1 marks a component kind or shape this counter does not handle.
        if (kind != "cv" || !shape.hasFn(MFn::kNurbsCurve)) return -1;
        NurbsCurveDataPtr c = nurbs::shapeCurve(&shape);
        return c ? cvComponentCount(c->curve) : -1;
    });
    return true;
}();

const bool kNurbsDataRegistered = [] {
    // Each type name is tied to its API type and a factory for an empty value.
    registerDataType("nurbsCurve", MFn::kNurbsCurveData, [] { return std::make_shared<NurbsCurveData>(); });
    registerDataType("nurbsSurface", MFn::kNurbsSurfaceData, [] { return std::make_shared<NurbsSurfaceData>(); });
    return true;
}();

// Returns false so callers can write return fail(err, ...); err may be null.
bool fail(std::string* err, const std::string& msg) {
    if (err) *err = msg;
    return false;
}

// Words are read with explicit bounds so a truncated value fails cleanly.
class WordReader {
public:
    // pos is held by reference, so each successful read advances the caller's index.
    WordReader(const std::vector<std::string>& w, std::size_t& pos, const char* what) : w_(w), pos_(pos), what_(what) {}
    std::size_t left() const { return pos_ < w_.size() ? w_.size() - pos_ : 0; }
    bool number(double& out, std::string* err, const char* field) {
        if (!left()) return fail(err, std::string(what_) + " data ends before its " + field);
        const std::string& s = w_[pos_];
        errno = 0;
        char* end = nullptr;
        out = std::strtod(s.c_str(), &end);
        // The whole word must parse: empty words, trailing characters such as "1.5x", and
        // non-finite results (nan, inf, or an overflow to HUGE_VAL) are rejected, with pos left on
        // the bad word.
        if (s.empty() || end != s.c_str() + s.size() || !std::isfinite(out))
            return fail(err, std::string(what_) + " data: expected a number for its " + field + ", got '" + s + "'");
        ++pos_;
        return true;
    }
    bool integer(long& out, std::string* err, const char* field, long lo, long hi) {
        double d;
        if (!number(d, err, field)) return false;
        // Integers are read as doubles, so "1e1" reads as 10 while "2.5" fails; on failure pos
        // steps back so the message quotes the rejected word.
        if (d != std::floor(d) || d < static_cast<double>(lo) || d > static_cast<double>(hi)) {
            --pos_;
            return fail(err, std::string(what_) + " data: " + field + " '" + w_[pos_] + "' is out of range");
        }
        out = static_cast<long>(d);
        return true;
    }
    bool flag(bool& out, std::string* err, const char* field) {
        if (!left()) return fail(err, std::string(what_) + " data ends before its " + field);
        const std::string& s = w_[pos_];
        // Only these three spellings of each value are accepted.
        if (s == "no" || s == "0" || s == "false") out = false;
        else if (s == "yes" || s == "1" || s == "true") out = true;
        else return fail(err, std::string(what_) + " data: expected yes or no for its " + field + ", got '" + s + "'");
        ++pos_;
        return true;
    }
    // A count that the remaining words can hold (each item `width` words).
    bool count(long& out, std::string* err, const char* field, std::size_t width) {
        // Capping at kMaxCvs and comparing count × width with the words left stops a corrupt count
        // from sizing vectors past what the data can fill; e.g. 5 rational 3D CVs need 20 words.
        if (!integer(out, err, field, 0, static_cast<long>(nurbs::kMaxCvs))) return false;
        if (static_cast<std::size_t>(out) * width > left())
            return fail(err, std::string(what_) + " data: " + field + " " + std::to_string(out) +
                                 " needs more values than the data holds");
        return true;
    }

private:
    const std::vector<std::string>& w_;
    std::size_t& pos_;
    const char* what_;
};

std::string num(double d) {
    char buf[40];
    // Seventeen significant digits are enough for a double to read back as the same value.
    std::snprintf(buf, sizeof buf, "%.17g", d);
    return buf;
}

bool readKnots(WordReader& r, std::vector<double>& knots, std::string* err, const char* field) {
    long nk;
    if (!r.count(nk, err, field, 1)) return false;
    // The count was already checked against the words left, so this resize is bounded by the data.
    knots.resize(static_cast<std::size_t>(nk));
    for (double& k : knots)
        if (!r.number(k, err, "knots")) return false;
    return true;
}

bool readCvs(WordReader& r, long n, int dims, bool rational, std::vector<nurbs::Cv>& cvs, std::string* err) {
    cvs.resize(static_cast<std::size_t>(n));
    for (nurbs::Cv& c : cvs) {
        // Coordinates beyond dims stay 0 and the weight stays 1 unless the data is rational, so a
        // 2D curve gets z = 0.
        c = {0, 0, 0, 1};
        for (int k = 0; k < dims; ++k)
            if (!r.number(c[k], err, "CVs")) return false;
        if (rational && !r.number(c[3], err, "CV weights")) return false;
    }
    return true;
}

}  // namespace

namespace nurbs {

// Deleted nodes do not count as shapes.
bool isCurveShape(const Node* n) { return n && !n->deleted && n->hasFn(MFn::kNurbsCurve); }
bool isSurfaceShape(const Node* n) { return n && !n->deleted && n->hasFn(MFn::kNurbsSurface); }

NurbsCurveDataPtr shapeCurve(Node* shape) {
    if (!isCurveShape(shape)) return nullptr;
    // The cast yields null when the plug holds data of another kind.
    return std::dynamic_pointer_cast<NurbsCurveData>(scene().getData(shape->plug("local")));
}

NurbsSurfaceDataPtr shapeSurface(Node* shape) {
    if (!isSurfaceShape(shape)) return nullptr;
    return std::dynamic_pointer_cast<NurbsSurfaceData>(scene().getData(shape->plug("local")));
}

NurbsCurveDataPtr shapeCurveWorld(Node* shape, unsigned instance) {
    if (!isCurveShape(shape)) return nullptr;
    return std::dynamic_pointer_cast<NurbsCurveData>(scene().getData(shape->plug("worldSpace").element(instance)));
}

namespace {
MStatus setOwn(Node* shape, DataPtr data, std::string* error) {
    Scene& s = scene();
    // A connected "create" input means construction history supplies the geometry, so the write is
    // refused rather than made to "cached".
    if (!s.sourceOf(shape->plug("create")).isNull()) {
        if (error) *error = "the geometry of '" + shape->name + "' comes from its construction history";
        return MStatus::kFailure;
    }
    return s.setData(shape->plug("cached"), std::move(data), error);
}
}  // namespace

MStatus setShapeCurve(Node* shape, NurbsCurveDataPtr data, std::string* error) {
    // Null data is rejected with kInvalidParameter before any plug is touched.
    if (!isCurveShape(shape) || !data) {
        if (error) *error = "not a NURBS curve shape";
        return MStatus::kInvalidParameter;
    }
    return setOwn(shape, std::move(data), error);
}

MStatus setShapeSurface(Node* shape, NurbsSurfaceDataPtr data, std::string* error) {
    if (!isSurfaceShape(shape) || !data) {
        if (error) *error = "not a NURBS surface shape";
        return MStatus::kInvalidParameter;
    }
    return setOwn(shape, std::move(data), error);
}

// ------------------------------------------------------------ scene-file words

bool parseCurveWords(const std::vector<std::string>& words, std::size_t& pos, CurveGeom& out, std::string* err) {
    // Reading goes through a local copy of pos that is committed only at the end, so after any
    // failure the caller's pos and out are unchanged.
    std::size_t p = pos;
    WordReader r(words, p, "nurbsCurve");
    long degree, spans, form, dim;
    bool rational;
    // Header order: degree 1–7, span count 1–kMaxCvs, form 0–2, rational flag, dimension 2 or 3;
    // the chain stops at the first failure, whose message is in err.
    if (!r.integer(degree, err, "degree", 1, 7) || !r.integer(spans, err, "span count", 1, long(kMaxCvs)) ||
        !r.integer(form, err, "form", 0, 2) || !r.flag(rational, err, "rational flag") ||
        !r.integer(dim, err, "dimension", 2, 3))
        return false;
    CurveGeom c;
    c.degree = static_cast<int>(degree);
    // File forms 0–2 become the host's form numbers 1–3; formatCurveWords subtracts the 1 again.
    c.form = static_cast<int>(form) + 1;
    c.rational = rational;
    c.dimension = static_cast<int>(dim);
    if (!readKnots(r, c.knots, err, "knot count")) return false;
    long ncv;
    // Each CV takes dim words, plus one for the weight when rational.
    if (!r.count(ncv, err, "CV count", static_cast<std::size_t>(dim + (rational ? 1 : 0)))) return false;
    if (!readCvs(r, ncv, c.dimension, rational, c.cvs, err)) return false;
    // Seven CVs of degree 3 make 4 spans, and the stated span count must agree; the remaining
    // checks are left to CurveGeom::validate.
    if (ncv - degree != spans)
        return fail(err, "nurbsCurve data: " + std::to_string(ncv) + " CVs of degree " + std::to_string(degree) +
                             " make " + std::to_string(ncv - degree) + " spans, not " + std::to_string(spans));
    if (!c.validate(err)) return false;
    out = std::move(c);
    pos = p;
    return true;
}

// Writes the words parseCurveWords reads, in the same order, with spans taken from the curve and
// every stored CV written, including a periodic curve's repeats.
void formatCurveWords(const CurveGeom& c, std::vector<std::string>& w) {
    w.push_back(std::to_string(c.degree));
    w.push_back(std::to_string(c.numSpans()));
    w.push_back(std::to_string(c.form - 1));
    w.push_back(c.rational ? "yes" : "no");
    w.push_back(std::to_string(c.dimension));
    w.push_back(std::to_string(c.knots.size()));
    for (double k : c.knots) w.push_back(num(k));
    w.push_back(std::to_string(c.cvs.size()));
    for (const Cv& cv : c.cvs) {
        for (int k = 0; k < c.dimension; ++k) w.push_back(num(cv[k]));
        if (c.rational) w.push_back(num(cv[3]));
    }
}

bool parseSurfaceWords(const std::vector<std::string>& words, std::size_t& pos, SurfaceGeom& out, std::string* err) {
    std::size_t p = pos;
    WordReader r(words, p, "nurbsSurface");
    long du, dv, fu, fv;
    bool rational;
    if (!r.integer(du, err, "u degree", 1, 7) || !r.integer(dv, err, "v degree", 1, 7) ||
        !r.integer(fu, err, "u form", 0, 2) || !r.integer(fv, err, "v form", 0, 2) ||
        !r.flag(rational, err, "rational flag"))
        return false;
    SurfaceGeom s;
    s.degreeU = static_cast<int>(du);
    s.degreeV = static_cast<int>(dv);
    s.formU = static_cast<int>(fu) + 1;
    s.formV = static_cast<int>(fv) + 1;
    s.rational = rational;
    if (!readKnots(r, s.knotsU, err, "u knot count") || !readKnots(r, s.knotsV, err, "v knot count")) return false;
    long ncv;
    // Surface CVs always have three coordinates, plus a weight when rational.
    if (!r.count(ncv, err, "CV count", rational ? 4 : 3)) return false;
    // CV counts follow from the knots as knots − degree + 1 per direction; 7 u knots at degree 3
    // give 5 rows. Their product must equal the stated count before any CV is read.
    s.numCVsU = static_cast<int>(s.knotsU.size()) - s.degreeU + 1;
    s.numCVsV = static_cast<int>(s.knotsV.size()) - s.degreeV + 1;
    if (s.numCVsU < 1 || s.numCVsV < 1 || static_cast<long>(s.numCVsU) * s.numCVsV != ncv)
        return fail(err, "nurbsSurface data: " + std::to_string(ncv) + " CVs do not match " +
                             std::to_string(s.knotsU.size()) + " u knots and " + std::to_string(s.knotsV.size()) +
                             " v knots");
    if (!readCvs(r, ncv, 3, rational, s.cvs, err)) return false;
    if (!s.validate(err)) return false;
    out = std::move(s);
    pos = p;
    return true;
}

// The inverse of parseSurfaceWords; unlike curves there is no dimension word.
void formatSurfaceWords(const SurfaceGeom& s, std::vector<std::string>& w) {
    w.push_back(std::to_string(s.degreeU));
    w.push_back(std::to_string(s.degreeV));
    w.push_back(std::to_string(s.formU - 1));
    w.push_back(std::to_string(s.formV - 1));
    w.push_back(s.rational ? "yes" : "no");
    w.push_back(std::to_string(s.knotsU.size()));
    for (double k : s.knotsU) w.push_back(num(k));
    w.push_back(std::to_string(s.knotsV.size()));
    for (double k : s.knotsV) w.push_back(num(k));
    w.push_back(std::to_string(s.cvs.size()));
    for (const Cv& cv : s.cvs) {
        for (int k = 0; k < 3; ++k) w.push_back(num(cv[k]));
        if (s.rational) w.push_back(num(cv[3]));
    }
}

// ------------------------------------------------------------ tessellation

namespace {
// Disjoint sets over sample indices; find halves paths as it walks, and unite makes the lower
// index the root, so each set's root is its smallest member.
struct UnionFind {
    std::vector<int> parent;
    explicit UnionFind(int n) : parent(static_cast<std::size_t>(n)) { std::iota(parent.begin(), parent.end(), 0); }
    int find(int a) {
        while (parent[a] != a) a = parent[a] = parent[parent[a]];
        return a;
    }
    void unite(int a, int b) {
        a = find(a);
        b = find(b);
        if (a != b) parent[std::max(a, b)] = std::min(a, b);
    }
};
double dist(const Vec3d& a, const Vec3d& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}
}  // namespace

MeshDataPtr tessellate(const SurfaceGeom& s, const TessGrid& grid, bool quads, std::string* err) {
    const int nu = static_cast<int>(grid.us.size()), nv = static_cast<int>(grid.vs.size());
    if (nu < 2 || nv < 2) {
        fail(err, "tessellation needs at least two samples in each direction");
        return nullptr;
    }
    // The product is taken in size_t and checked before the int-indexed arrays are sized.
    if (static_cast<std::size_t>(nu) * static_cast<std::size_t>(nv) > kMaxTessSamples) {
        fail(err, "tessellation asks for too many samples");
        return nullptr;
    }
    double u0, u1, v0, v1;
    // The domain only serves to normalise the UVs to [0, 1].
    s.domain(u0, u1, v0, v1);
    std::vector<Vec3d> pts(static_cast<std::size_t>(nu) * nv);
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            Vec3d p = s.point(grid.us[i], grid.vs[j]);
            // Samples are stored u-major at i * nv + j, the same index at() computes.
            pts[static_cast<std::size_t>(i) * nv + j] = p;
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], p[k]);
                hi[k] = std::max(hi[k], p[k]);
            }
        }
    double size = std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                            (hi[2] - lo[2]) * (hi[2] - lo[2]));
    // Coincidence is judged at 1e-9 of the bounding-box diagonal; a surface 10 units across welds
    // samples within 1e-8.
    const double tol = 1e-9 * std::max(size, 1e-30);
    auto at = [nv](int i, int j) { return i * nv + j; };
    // Weld neighbours that coincide (collapsed edges) and the two sides of
    // closed directions (seams).
    UnionFind uf(nu * nv);
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            if (j + 1 < nv && dist(pts[at(i, j)], pts[at(i, j + 1)]) <= tol) uf.unite(at(i, j), at(i, j + 1));
            if (i + 1 < nu && dist(pts[at(i, j)], pts[at(i + 1, j)]) <= tol) uf.unite(at(i, j), at(i + 1, j));
        }
    // Seams are tested only in directions that are not open, comparing the first and last sample
    // of each row or column.
    if (s.formV != kOpen)
        for (int i = 0; i < nu; ++i)
            if (dist(pts[at(i, 0)], pts[at(i, nv - 1)]) <= tol) uf.unite(at(i, 0), at(i, nv - 1));
    if (s.formU != kOpen)
        for (int j = 0; j < nv; ++j)
            if (dist(pts[at(0, j)], pts[at(nu - 1, j)]) <= tol) uf.unite(at(0, j), at(nu - 1, j));
    std::vector<int> vertexOf(pts.size(), -1);
    std::vector<meshgeom::Vec3f> points;
    // Vertices are numbered by first appearance of each weld group; the root is the group's
    // smallest index, so it is reached first and its point stands for the group.
    for (int k = 0; k < nu * nv; ++k) {
        int root = uf.find(k);
        if (vertexOf[root] < 0) {
            vertexOf[root] = static_cast<int>(points.size());
            points.emplace_back(meshgeom::Vec3(pts[root][0], pts[root][1], pts[root][2]));
        }
        vertexOf[k] = vertexOf[root];
    }
    // UVs stay one per sample and unwelded, so vertices on a seam keep both their start and end
    // coordinates; a zero-length domain maps to 0.
    std::vector<float> us, vs;
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            us.push_back(static_cast<float>(u1 > u0 ? (grid.us[i] - u0) / (u1 - u0) : 0.0));
            vs.push_back(static_cast<float>(v1 > v0 ? (grid.vs[j] - v0) / (v1 - v0) : 0.0));
        }
    std::vector<int> counts, connects, uvIds;
    // Corners are sample indices: connects get their welded vertices while uvIds keep the samples
    // themselves.
    auto emit = [&](std::vector<int> corners) {
        // Drop corners that welded onto their neighbour; keep faces of 3+.
        std::vector<int> keep;
        for (std::size_t c = 0; c < corners.size(); ++c) {
            int v = vertexOf[corners[c]];
            int prev = vertexOf[corners[(c + corners.size() - 1) % corners.size()]];
            // A quad at a pole whose a and d welded keeps one of them and becomes the triangle b,
            // c, d.
            if (v != prev) keep.push_back(corners[c]);
        }
        if (keep.size() < 3) return;
        // A face that still repeats a vertex at non-adjacent corners is dropped whole.
        for (std::size_t a = 0; a < keep.size(); ++a)
            for (std::size_t b = a + 1; b < keep.size(); ++b)
                if (vertexOf[keep[a]] == vertexOf[keep[b]]) return;
        counts.push_back(static_cast<int>(keep.size()));
        for (int c : keep) {
            connects.push_back(vertexOf[c]);
            uvIds.push_back(c);
        }
    };
    for (int i = 0; i + 1 < nu; ++i)
        for (int j = 0; j + 1 < nv; ++j) {
            // Corners step along u first, then v, giving the du × dv winding; triangles split
            // along the a–c diagonal.
            int a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            if (quads) {
                emit({a, b, c, d});
            } else {
                emit({a, b, c});
                emit({a, c, d});
            }
        }
    auto data = std::make_shared<MeshData>();
    std::string e;
    // Points and faces come first, then UV set 0 from the per-sample coordinates, then the
    // per-corner UV ids; any failure discards the mesh.
    if (!data->mesh.create(points, counts, connects, true, &e) || !data->mesh.setUVs(0, us, vs) ||
        !data->mesh.assignUVs(0, counts, uvIds, &e)) {
        fail(err, "tessellation failed: " + e);
        return nullptr;
    }
    return data;
}

}  // namespace nurbs
}  // namespace host::scene
