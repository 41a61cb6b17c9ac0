#include "scene/poly/mesh_file.h"

#include "files/ma_hooks.h"
#include "files/ma_writer.h"
#include "mel/interpreter.h"
#include "scene/commands/scene_commands.h"
#include "scene/mesh/mesh_data.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <charconv>
#include <map>

namespace host::scene {

using meshgeom::Rgba;
using meshgeom::Vec3;
using meshgeom::Vec3f;

namespace {

bool fail(std::string* err, const std::string& msg) {
    if (err) *err = msg;
    return false;
}

}  // namespace

// ------------------------------------------------------------ file attributes

namespace {

Plug shapePlug(const Node& shape, const char* attr) {
    Attribute* a = shape.attribute(attr);
    return a ? shape.plug(a) : Plug{};
}

Slot* arraySlot(const Plug& p) { return p.isNull() ? nullptr : scene().slot(p, false); }

double slotNumberOf(const Slot& s) {
    if (auto d = std::get_if<double>(&s.value)) return *d;
    return 0;
}
double slotNumber(const Slot& s) { return slotNumberOf(s); }

// Element ranges a scene file gave for one of a mesh's big arrays, kept as
// plain numbers on the array's own slot instead of one slot per element
// (a million-vertex mesh would otherwise cost a slot tree per float).
// Single elements set later still go to element slots and overlay these.
class FileRangesData : public TypedData {
public:
    struct Range {
        unsigned first = 0, count = 0;
        std::vector<float> f;  // real-valued arrays
        std::vector<int> i;    // integer arrays (edges)
    };
    std::vector<Range> ranges;
    unsigned last = 0;  // highest index of any range (the face parser asks once per face)
    MFn::Type apiType() const override { return MFn::kData; }
    std::string typeName() const override { return "fileRanges"; }
    DataPtr clone() const override { return std::make_shared<FileRangesData>(*this); }
};

const FileRangesData* rangesOf(const Slot* s) {
    if (!s) return nullptr;
    auto d = std::get_if<DataPtr>(&s->value);
    return d ? dynamic_cast<const FileRangesData*>(d->get()) : nullptr;
}

// The same for ranges of faces (.fc): one flat int record per face,
//   nEdges e...  nUvLists (set n id...)...  nColourLists (set n id...)...
// so a million faces cost two vectors instead of a slot and a PolyFacesData
// each. Faces with holes take the per-element path.
class FileFacesData : public TypedData {
public:
    struct Range {
        unsigned first = 0, count = 0;
        std::vector<unsigned> start;  // count + 1 offsets into data
        std::vector<int> data;
    };
    std::vector<Range> ranges;
    unsigned last = 0;
    MFn::Type apiType() const override { return MFn::kData; }
    std::string typeName() const override { return "fileFaces"; }
    DataPtr clone() const override { return std::make_shared<FileFacesData>(*this); }
};

const FileFacesData* facesOf(const Slot* s) {
    if (!s) return nullptr;
    auto d = std::get_if<DataPtr>(&s->value);
    return d ? dynamic_cast<const FileFacesData*>(d->get()) : nullptr;
}

// Indices above this are refused: they would make the mesh build allocate
// without bound for a hostile file.
constexpr unsigned kMaxFileIndex = 50000000u;

// Calls f(index, numbers) for every element the array holds, ranges first in
// the order given, then element slots; later writes win.
template <typename F>
void forEachElement(const Slot* s, std::size_t width, F f) {
    if (!s) return;
    double v[4] = {0, 0, 0, 0};
    if (const FileRangesData* r = rangesOf(s)) {
        for (const FileRangesData::Range& g : r->ranges) {
            for (unsigned k = 0; k < g.count; ++k) {
                for (std::size_t c = 0; c < width; ++c) {
                    std::size_t at = std::size_t(k) * width + c;
                    v[c] = !g.f.empty() ? double(g.f[at]) : double(g.i[at]);
                }
                f(g.first + k, v);
            }
        }
    }
    for (const auto& [i, el] : s->elements) {
        for (std::size_t c = 0; c < width; ++c) v[c] = c < el.children.size() ? slotNumberOf(el.children[c]) : 0.0;
        f(i, v);
    }
}

bool anyStored(const Slot* s) {
    if (!s) return false;
    if (!s->elements.empty()) return true;
    if (const FileRangesData* r = rangesOf(s)) return !r->ranges.empty();
    const FileFacesData* f = facesOf(s);
    return f && !f->ranges.empty();
}

// The highest index the array holds; false when it holds nothing.
bool lastIndex(const Slot* s, unsigned& last) {
    if (!anyStored(s)) return false;
    last = 0;
    if (!s->elements.empty()) last = s->elements.rbegin()->first;
    if (const FileRangesData* r = rangesOf(s); r && !r->ranges.empty()) last = std::max(last, r->last);
    if (const FileFacesData* f = facesOf(s); f && !f->ranges.empty()) last = std::max(last, f->last);
    return true;
}

void clearStored(Slot* s) {
    if (!s) return;
    s->elements.clear();
    if (rangesOf(s) || facesOf(s)) s->value = Value();
}

// The node's store of type T on slot `sl`, made (or copied, when shared
// with an undo record or a copy) so that it can be appended to.
template <typename T>
std::shared_ptr<T> ownStore(Slot* sl) {
    if (auto d = std::get_if<DataPtr>(&sl->value))
        if (auto r = std::dynamic_pointer_cast<T>(*d); r && r.use_count() <= 2) return r;
    std::shared_ptr<T> store;
    const T* old = nullptr;
    if (auto d = std::get_if<DataPtr>(&sl->value)) old = dynamic_cast<const T*>(d->get());
    store = old ? std::make_shared<T>(*old) : std::make_shared<T>();
    sl->value = DataPtr(store);
    return store;
}

// Stores a ranged setAttr of a mesh array in the array's FileRangesData.
host::files::RangeSetter storeRanges(bool integral) {
    return [integral](const Plug& arr, unsigned first, unsigned count, const double* values, std::size_t n,
                      std::string* error) -> bool {
        auto failWith = [&](const std::string& m) {
            if (error) *error = m;
            return false;
        };
        Attribute* a = arr.attr();
        if (!a || count == 0 || n % count != 0) return failWith("Cannot set the range of '" + arr.name() + "'.");
        if (std::size_t(first) + count > kMaxFileIndex)
            return failWith("The range of '" + arr.name() + "' ends at index " + std::to_string(std::size_t(first) + count - 1) +
                            ", which is too large.");
        Scene& S = scene();
        if (!a->writable || S.isLocked(arr)) return failWith("The attribute '" + arr.name() + "' is locked or not writable.");
        if (!S.connections(arr, false, true, true).empty())
            return failWith("The attribute '" + arr.name() + "' is connected and cannot be set.");
        const std::size_t width = n / count;
        std::vector<const Attribute*> leaves;
        if (a->children.empty()) leaves.push_back(a);
        else
            for (const AttrPtr& c : a->children) leaves.push_back(c.get());
        if (leaves.size() != width || width > 4) return failWith("Cannot set the range of '" + arr.name() + "'.");
        FileRangesData::Range g;
        g.first = first;
        g.count = count;
        if (integral) g.i.resize(n);
        else g.f.resize(n);
        // Leaves without limits that store floats or doubles need no conforming.
        bool plain[4] = {false, false, false, false};
        for (std::size_t c = 0; c < width; ++c) {
            const Attribute* l = leaves[c];
            plain[c] = !integral && l->kind == AttrKind::Numeric && !l->hasMin && !l->hasMax &&
                       (l->numeric == NumericType::kFloat || l->numeric == NumericType::kDouble);
        }
        for (std::size_t k = 0; k < n; k += width) {
            for (std::size_t c = 0; c < width; ++c) {
                const double x = values[k + c];
                if (integral) {
                    if (!std::isfinite(x) || x < double(INT_MIN) || x > double(INT_MAX))
                        return failWith("The value " + std::to_string(x) + " for '" + arr.name() + "' is not a valid integer.");
                    g.i[k + c] = int(conformNumber(leaves[c], x));
                } else {
                    g.f[k + c] = float(plain[c] ? x : conformNumber(leaves[c], x));
                }
            }
        }
        Slot* sl = S.slot(arr, true);
        if (!sl) return failWith("Cannot set the range of '" + arr.name() + "'.");
        // Element slots the range covers are older than it.
        if (!sl->elements.empty())
            sl->elements.erase(sl->elements.lower_bound(first), sl->elements.lower_bound(first + count));
        std::shared_ptr<FileRangesData> store = ownStore<FileRangesData>(sl);
        store->last = std::max(store->ranges.empty() ? 0u : store->last, first + count - 1);
        store->ranges.push_back(std::move(g));
        return true;
    };
}

bool wordInt(const host::files::MaWord& w, int& out) {
    if (w.quoted || w.text.empty()) return false;
    const char* b = w.text.data();
    const char* e = b + w.text.size();
    const char* d = *b == '-' ? b + 1 : b;
    if (d != e && e - d <= 9) {  // fits an int whatever the digits
        int v = 0;
        for (; d != e && static_cast<unsigned char>(*d - '0') <= 9; ++d) v = v * 10 + (*d - '0');
        if (d == e) {
            out = *b == '-' ? -v : v;
            return true;
        }
    }
    auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e;
}

// Parses a ranged .fc statement straight into a FileFacesData range. Any
// data this store does not keep (holes) or that is wrong is declined, so the
// per-element parser runs and words its message.
host::files::TypedRangeResult storeFaces(const Plug& arr, unsigned first, unsigned count, const host::files::MaWord* w,
                                         std::size_t n, std::string*) {
    using host::files::TypedRangeResult;
    const TypedRangeResult declined = TypedRangeResult::kDeclined;
    Attribute* a = arr.attr();
    if (!a || !arr.node || count == 0 || std::size_t(first) + count > kMaxFileIndex || n > (UINT_MAX >> 2)) return declined;
    Scene& S = scene();
    if (!a->writable || S.isLocked(arr) || !S.connections(arr, false, true, true).empty()) return declined;
    Slot* sl = S.slot(arr, false);
    if (sl)
        for (auto it = sl->elements.lower_bound(first); it != sl->elements.end() && it->first < first + count; ++it)
            if (it->second.locked) return declined;
    // Edge ids must name stored edges, as for single faces.
    long edgeCount = -1;
    if (arr.node->type->hasFn(MFn::kMesh))
        if (Attribute* ea = arr.node->attribute("edge"))
            if (unsigned lastEdge = 0; lastIndex(S.slot(arr.node->plug(ea), false), lastEdge)) edgeCount = long(lastEdge) + 1;

    FileFacesData::Range g;
    g.first = first;
    g.count = count;
    g.start.reserve(std::size_t(count) + 1);
    g.data.reserve(n + 2 * std::size_t(count));
    std::vector<int> uvLists, colorLists;
    std::size_t pos = 0;
    // "cnt id..." with every id >= minId onto `out`; edge ids also below edgeCount.
    auto list = [&](std::vector<int>& out, long minId, bool edges) {
        int cnt = 0;
        if (pos >= n || !wordInt(w[pos], cnt) || cnt < 0 || std::size_t(cnt) > n - pos - 1) return false;
        ++pos;
        out.push_back(cnt);
        for (int k = 0; k < cnt; ++k, ++pos) {
            int id = 0;
            if (!wordInt(w[pos], id) || id < minId) return false;
            if (edges && edgeCount >= 0 && long(id < 0 ? ~id : id) >= edgeCount) return false;
            out.push_back(id);
        }
        return true;
    };
    for (unsigned k = 0; k < count; ++k) {
        g.start.push_back(unsigned(g.data.size()));
        if (pos >= n || w[pos].quoted || w[pos].text != "f") return declined;
        ++pos;
        if (!list(g.data, INT_MIN, true) || g.data[g.start.back()] < 3) return declined;
        uvLists.clear();
        colorLists.clear();
        int nUv = 0, nColor = 0;
        while (pos < n && !(w[pos].text == "f" && !w[pos].quoted)) {
            const host::files::MaWord& sec = w[pos++];
            if (sec.quoted) return declined;
            if (sec.text == "mu" || sec.text == "mc") {
                const bool uv = sec.text == "mu";
                int set = 0;
                if (pos >= n || !wordInt(w[pos], set) || set < 0 || set > 100000) return declined;
                ++pos;
                std::vector<int>& out = uv ? uvLists : colorLists;
                out.push_back(set);
                if (!list(out, uv ? 0 : -1, false)) return declined;
                ++(uv ? nUv : nColor);
            } else if (sec.text == "fc") {
                // Old per-face colour lists: read and dropped (colour sets replace them).
                std::vector<int>& scratch = colorLists;
                const std::size_t keep = scratch.size();
                if (!list(scratch, -1, false)) return declined;
                scratch.resize(keep);
            } else {
                return declined;  // holes and anything unknown
            }
        }
        g.data.push_back(nUv);
        g.data.insert(g.data.end(), uvLists.begin(), uvLists.end());
        g.data.push_back(nColor);
        g.data.insert(g.data.end(), colorLists.begin(), colorLists.end());
    }
    if (pos != n) return declined;
    g.start.push_back(unsigned(g.data.size()));
    g.data.shrink_to_fit();
    if (!sl) sl = S.slot(arr, true);
    if (!sl) return declined;
    // Element slots the range covers are older than it.
    if (!sl->elements.empty()) sl->elements.erase(sl->elements.lower_bound(first), sl->elements.lower_bound(first + count));
    std::shared_ptr<FileFacesData> store = ownStore<FileFacesData>(sl);
    store->last = std::max(store->ranges.empty() ? 0u : store->last, first + count - 1);
    store->ranges.push_back(std::move(g));
    return TypedRangeResult::kTaken;
}

// One face of the file, from the compact store or from an element's data.
struct FaceRef {
    const PolyFace* pf = nullptr;
    const int* rec = nullptr;  // a FileFacesData record
};

void faceEdges(const FaceRef& f, const int*& ids, std::size_t& n) {
    if (f.pf) {
        ids = f.pf->edges.data();
        n = f.pf->edges.size();
    } else {
        ids = f.rec + 1;
        n = std::size_t(f.rec[0]);
    }
}

// Calls fn(set, ids, n) for the face's UV lists (uv) or colour lists; stops
// and returns false when fn does.
template <typename F>
bool forEachIdList(const FaceRef& f, bool uv, F fn) {
    if (f.pf) {
        for (const auto& [set, ids] : uv ? f.pf->uvs : f.pf->colors)
            if (!fn(set, ids.data(), ids.size())) return false;
        return true;
    }
    const int* p = f.rec + 1 + f.rec[0];
    for (int pass = 0; pass < 2; ++pass) {
        int lists = *p++;
        for (int l = 0; l < lists; ++l) {
            int set = p[0];
            std::size_t cnt = std::size_t(p[1]);
            if ((pass == 0) == uv && !fn(set, p + 2, cnt)) return false;
            p += 2 + cnt;
        }
    }
    return true;
}

// The faces .fc holds, in index order; false with *err when one is missing
// or has no data.
bool collectFaces(const Slot* fc, const std::string& who, std::vector<FaceRef>& faces, std::string* err) {
    unsigned last = 0;
    if (!lastIndex(fc, last)) return true;
    if (last >= kMaxFileIndex) return fail(err, who + "face index " + std::to_string(last) + " is too large");
    const FileFacesData* store = facesOf(fc);
    // Every index up to the last must be held; checked on the spans so that
    // no table as large as a (hostile) highest index is made first.
    std::vector<std::pair<unsigned, unsigned>> spans;
    if (store)
        for (const FileFacesData::Range& r : store->ranges) spans.emplace_back(r.first, r.first + r.count);
    for (const auto& el : fc->elements) spans.emplace_back(el.first, el.first + 1);
    std::sort(spans.begin(), spans.end());
    unsigned expect = 0;
    for (const auto& [b, e] : spans) {
        if (b > expect) break;
        expect = std::max(expect, e);
    }
    if (expect <= last) return fail(err, who + "face " + std::to_string(expect) + " is missing from .fc");
    std::vector<FaceRef> byIndex(std::size_t(last) + 1);
    if (store)
        for (const FileFacesData::Range& r : store->ranges)
            for (unsigned k = 0; k < r.count; ++k) byIndex[r.first + k] = FaceRef{nullptr, r.data.data() + r.start[k]};
    std::vector<const PolyFacesData*> multi(byIndex.size(), nullptr);
    bool anyMulti = false;
    for (const auto& [i, el] : fc->elements) {
        auto d = std::get_if<DataPtr>(&el.value);
        auto pf = d ? dynamic_cast<const PolyFacesData*>(d->get()) : nullptr;
        if (!pf || pf->faces.empty()) return fail(err, who + "face " + std::to_string(i) + " has no data");
        byIndex[i] = FaceRef{&pf->faces[0], nullptr};
        if (pf->faces.size() > 1) {
            multi[i] = pf;
            anyMulti = true;
        }
    }
    if (!anyMulti) {
        faces = std::move(byIndex);
        return true;
    }
    faces.clear();
    for (std::size_t i = 0; i < byIndex.size(); ++i) {
        if (!multi[i]) {
            faces.push_back(byIndex[i]);
            continue;
        }
        for (const PolyFace& f : multi[i]->faces) faces.push_back(FaceRef{&f, nullptr});
    }
    return true;
}


}  // namespace

bool storedArrayElement(const Slot* s, unsigned index, std::size_t width, double* out) {
    if (!s || width > 4) return false;
    // Element slots are newer than the ranges they overlap (storeRanges drops those).
    if (auto it = s->elements.find(index); it != s->elements.end()) {
        for (std::size_t c = 0; c < width; ++c)
            out[c] = c < it->second.children.size() ? slotNumberOf(it->second.children[c]) : 0.0;
        return true;
    }
    const FileRangesData* r = rangesOf(s);
    if (!r) return false;
    for (auto g = r->ranges.rbegin(); g != r->ranges.rend(); ++g) {
        if (index < g->first || index - g->first >= g->count) continue;
        const std::size_t at = std::size_t(index - g->first) * width;
        for (std::size_t c = 0; c < width; ++c) out[c] = !g->f.empty() ? double(g->f[at + c]) : double(g->i[at + c]);
        return true;
    }
    return false;
}

void storedArrayIndices(const Slot* s, std::vector<unsigned>& out) {
    if (!s) return;
    if (const FileRangesData* r = rangesOf(s))
        for (const FileRangesData::Range& g : r->ranges)
            for (unsigned k = 0; k < g.count; ++k) out.push_back(g.first + k);
}

namespace {

// Components of a numeric compound element slot (missing ones are 0).
void elementNumbers(const Slot& el, std::size_t n, double* out) {
    for (std::size_t k = 0; k < n; ++k) out[k] = k < el.children.size() ? slotNumber(el.children[k]) : 0.0;
}

bool elementHasValue(const Slot& el) {
    if (el.value.index() != 0) return true;
    for (const Slot& c : el.children)
        if (c.value.index() != 0) return true;
    return false;
}

std::size_t childIndex(const Node& shape, const char* attr) {
    Attribute* a = shape.attribute(attr);
    return a && a->childIndex >= 0 ? std::size_t(a->childIndex) : 0;
}

const Slot* childSlot(const Slot& el, std::size_t i) { return i < el.children.size() ? &el.children[i] : nullptr; }

std::string slotString(const Slot* s) {
    if (!s) return {};
    if (auto str = std::get_if<std::string>(&s->value)) return *str;
    if (auto d = std::get_if<DataPtr>(&s->value))
        if (auto sd = std::dynamic_pointer_cast<StringData>(*d)) return sd->value;
    return {};
}

// Points sets of uvst / clst: set index -> element slots of the points array.
struct SetPoints {
    std::string name;
    bool hasName = false;
    const Slot* points = nullptr;  // the points array, when it holds any
    const Slot* element = nullptr;
};

std::map<unsigned, SetPoints> setPoints(const Node& shape, const char* setAttr, const char* nameAttr,
                                        const char* pointsAttr) {
    std::map<unsigned, SetPoints> out;
    const Slot* s = arraySlot(shapePlug(shape, setAttr));
    if (!s) return out;
    std::size_t ni = childIndex(shape, nameAttr), pi = childIndex(shape, pointsAttr);
    for (const auto& [idx, el] : s->elements) {
        SetPoints sp;
        sp.element = &el;
        if (const Slot* n = childSlot(el, ni)) {
            sp.name = slotString(n);
            sp.hasName = n->value.index() != 0;
        }
        if (const Slot* p = childSlot(el, pi))
            if (anyStored(p)) sp.points = p;
        out[idx] = sp;
    }
    return out;
}

bool anyElements(const Node& shape, const char* attr) { return anyStored(arraySlot(shapePlug(shape, attr))); }

}  // namespace

bool hasFileGeometry(const Node& shape) {
    if (anyElements(shape, "vrts") || anyElements(shape, "edge") || anyElements(shape, "face") ||
        anyElements(shape, "normals"))
        return true;
    for (const auto& [i, sp] : setPoints(shape, "uvSet", "uvSetName", "uvSetPoints"))
        if (sp.points) return true;
    for (const auto& [i, sp] : setPoints(shape, "colorSet", "colorName", "colorSetPoints"))
        if (sp.points) return true;
    return false;
}

bool buildFileGeometry(const Node& shape, const Mesh* base, Mesh& out, std::string* err) {
    const std::string who = "mesh " + shape.name + ": ";
    Mesh m = base ? *base : Mesh();
    // Points: base points overlaid by .vt elements.
    std::vector<Vec3f> pts = m.points();
    if (unsigned last = 0; lastIndex(arraySlot(shapePlug(shape, "vrts")), last)) {
        const Slot* vt = arraySlot(shapePlug(shape, "vrts"));
        if (last >= kMaxFileIndex) return fail(err, who + "vertex index " + std::to_string(last) + " is too large");
        if (pts.size() < std::size_t(last) + 1) pts.resize(std::size_t(last) + 1);
        forEachElement(vt, 3, [&](unsigned i, const double* v) { pts[i] = Vec3f(float(v[0]), float(v[1]), float(v[2])); });
    }
    const Slot* ed = arraySlot(shapePlug(shape, "edge"));
    const Slot* fc = arraySlot(shapePlug(shape, "face"));
    bool newTopology = anyStored(ed) || anyStored(fc);
    std::vector<FaceRef> faces;
    if (newTopology) {
        std::vector<MeshEdge> edges;
        if (unsigned last = 0; lastIndex(ed, last)) {
            if (last >= kMaxFileIndex) return fail(err, who + "edge index " + std::to_string(last) + " is too large");
            edges.resize(std::size_t(last) + 1);
            forEachElement(ed, 3, [&](unsigned i, const double* v) { edges[i] = MeshEdge{int(v[0]), int(v[1]), v[2] != 0}; });
        }
        // UV and colour sets keep their names; ids come from the faces.
        std::vector<std::string> uvNames, colorNames;
        for (int s = 0; s < m.numUVSets(); ++s) uvNames.push_back(m.uvSet(s).name);
        for (int s = 0; s < m.numColorSets(); ++s) colorNames.push_back(m.colorSet(s).name);
        Mesh t;
        t.setNormalMethod(m.normalMethod());
        t.setPointList(std::move(pts));
        std::string e;
        if (!t.setEdgeList(std::move(edges), &e)) return fail(err, who + e);
        if (!collectFaces(fc, who, faces, err)) return false;
        std::size_t corners = 0;
        for (const FaceRef& f : faces) {
            const int* ids = nullptr;
            std::size_t n = 0;
            faceEdges(f, ids, n);
            corners += n;
        }
        t.reserveFaces(faces.size(), corners);
        for (std::size_t f = 0; f < faces.size(); ++f) {
            const PolyFace* pf = faces[f].pf;
            bool ok;
            if (pf && !pf->holes.empty()) {
                ok = t.addFaceFromEdges(pf->edges, pf->holes, &e);
            } else {
                const int* ids = nullptr;
                std::size_t n = 0;
                faceEdges(faces[f], ids, n);
                ok = t.addFaceFromEdges(ids, n, &e);
            }
            if (!ok) return fail(err, who + "face " + std::to_string(f) + ": " + e);
        }
        for (std::size_t s = 0; s < uvNames.size(); ++s) {
            if (s == 0) t.renameUVSet(0, uvNames[0]);
            else t.createUVSet(uvNames[s]);
            t.setUVs(int(s), m.uvSet(int(s)).u, m.uvSet(int(s)).v);
        }
        for (const std::string& n : colorNames) {
            int s = t.createColorSet(n);
            t.setColors(s, m.colorSet(m.findColorSet(n)).colors);
        }
        if (m.numColorSets() > 0) t.setCurrentColorSet(m.currentColorSet());
        t.setCurrentUVSet(std::min(m.currentUVSet(), t.numUVSets() - 1));
        m = std::move(t);
    } else {
        m.setPoints(pts);
    }

    // UV sets: names and points by set index.
    for (const auto& [idx, sp] : setPoints(shape, "uvSet", "uvSetName", "uvSetPoints")) {
        if (idx > 1000) return fail(err, who + "UV set index " + std::to_string(idx) + " is too large");
        while (m.numUVSets() <= int(idx)) m.createUVSet("uvSet" + std::to_string(m.numUVSets()));
        if (sp.hasName && !sp.name.empty() && m.uvSet(int(idx)).name != sp.name && !m.renameUVSet(int(idx), sp.name))
            return fail(err, who + "UV set name '" + sp.name + "' is used twice");
        if (unsigned last = 0; lastIndex(sp.points, last)) {
            if (last >= kMaxFileIndex) return fail(err, who + "UV index " + std::to_string(last) + " is too large");
            std::vector<float> u = m.uvSet(int(idx)).u, v = m.uvSet(int(idx)).v;
            u.resize(std::max(u.size(), std::size_t(last) + 1));
            v.resize(u.size());
            forEachElement(sp.points, 2, [&](unsigned i, const double* uv) {
                u[i] = float(uv[0]);
                v[i] = float(uv[1]);
            });
            m.setUVs(int(idx), std::move(u), std::move(v));
        }
    }
    // Colour sets.
    std::size_t repIdx = childIndex(shape, "representation");
    for (const auto& [idx, sp] : setPoints(shape, "colorSet", "colorName", "colorSetPoints")) {
        if (idx > 1000) return fail(err, who + "colour set index " + std::to_string(idx) + " is too large");
        while (m.numColorSets() <= int(idx)) m.createColorSet("colorSet" + std::to_string(m.numColorSets() + 1));
        if (sp.hasName && !sp.name.empty() && m.colorSet(int(idx)).name != sp.name &&
            !m.renameColorSet(int(idx), sp.name))
            return fail(err, who + "colour set name '" + sp.name + "' is used twice");
        if (const Slot* rep = childSlot(*sp.element, repIdx); rep && rep->value.index() != 0)
            m.setColorRepresentation(int(idx), int(slotNumber(*rep)));
        if (unsigned last = 0; lastIndex(sp.points, last)) {
            if (last >= kMaxFileIndex) return fail(err, who + "colour index " + std::to_string(last) + " is too large");
            std::vector<Rgba> colors = m.colorSet(int(idx)).colors;
            colors.resize(std::max(colors.size(), std::size_t(last) + 1));
            forEachElement(sp.points, 4, [&](unsigned i, const double* c) {
                colors[i] = Rgba{float(c[0]), float(c[1]), float(c[2]), float(c[3])};
            });
            m.setColors(int(idx), colors);
        }
    }
    // Per-face UV and colour ids of the file's faces.
    std::vector<int> idScratch;
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const int n = m.faceCount(int(f));
        for (const bool uv : {true, false}) {
            const bool ok = forEachIdList(faces[f], uv, [&](int set, const int* ids, std::size_t cnt) {
                const int sets = uv ? m.numUVSets() : m.numColorSets();
                if (set >= sets)
                    return fail(err, who + "face " + std::to_string(f) + " names " + (uv ? "UV" : "colour") + " set " +
                                         std::to_string(set) + " of " + std::to_string(sets));
                if (cnt < std::size_t(n) && int(cnt) == m.faceLoopSize(int(f), 0)) {
                    // Ids for the outline of a face with holes only: the hole corners get none.
                    if (uv) {
                        for (std::size_t i = 0; i < cnt; ++i)
                            if (!m.setCornerUV(set, m.faceOffset(int(f)) + int(i), ids[i]))
                                return fail(err, who + "face " + std::to_string(f) + " names UV " + std::to_string(ids[i]) +
                                                     " of " + std::to_string(m.uvSet(set).u.size()));
                        return true;
                    }
                    idScratch.assign(ids, ids + cnt);
                    idScratch.resize(std::size_t(n), -1);
                    std::string e;
                    if (!m.setFaceColorIds(set, int(f), idScratch, &e)) return fail(err, who + e);
                    return true;
                }
                if (cnt < std::size_t(n))
                    return fail(err, who + "face " + std::to_string(f) + " has " + std::to_string(n) + " corners but " +
                                         std::to_string(cnt) + (uv ? " UV ids" : " colour ids"));
                idScratch.assign(ids, ids + n);
                std::string e;
                if (!(uv ? m.setFaceUVIds(set, int(f), idScratch, &e) : m.setFaceColorIds(set, int(f), idScratch, &e)))
                    return fail(err, who + e);
                return true;
            });
            if (!ok) return false;
        }
    }
    // Face-vertex normals, all or nothing.
    if (const Slot* ns = arraySlot(shapePlug(shape, "normals")); anyStored(ns)) {
        const std::size_t want = std::size_t(m.numFaceVertices());
        std::vector<Vec3> normals(want);
        std::vector<char> seen(want, 0);
        std::size_t held = 0, outside = 0;
        forEachElement(ns, 3, [&](unsigned i, const double* v) {
            if (i >= want) {
                ++outside;
                return;
            }
            held += seen[i] ? 0 : 1;
            seen[i] = 1;
            normals[i] = Vec3(v[0], v[1], v[2]);
        });
        // Normals that do not fit the faces (another version's layout, an
        // edit outside the host) cost only the normals: they are computed.
        std::string e;
        if (outside || held != want)
            host::mel::interpreter().warning("Mesh " + shape.name + ": .n holds " + std::to_string(held + outside) +
                                             " normals for " + std::to_string(want) +
                                             " face-vertices; the normals are computed instead.");
        else if (!m.setStoredNormals(normals, &e))
            host::mel::interpreter().warning("Mesh " + shape.name + ": " + e + "; the normals are computed instead.");
    }
    // Current sets by name.
    std::string cuv = scene().getString(shapePlug(shape, "currentUVSet"));
    if (int s = m.findUVSet(cuv); s >= 0) m.setCurrentUVSet(s);
    if (Plug cc = shapePlug(shape, "currentColorSet"); !cc.isNull()) {
        std::string ccs = scene().getString(cc);
        if (int s = m.findColorSet(ccs); s >= 0) m.setCurrentColorSet(s);
    }
    if (Plug vnm = shapePlug(shape, "vertexNormalMethod"); !vnm.isNull()) {
        Slot* s = scene().slot(vnm, false);
        if (s && s->value.index() != 0) {
            int v = int(slotNumber(*s));
            if (v >= 0 && v <= 3) m.setNormalMethod(VertexNormalMethod(v));
        }
    }
    std::string e;
    if (!m.validate(&e)) return fail(err, who + e);
    out = std::move(m);
    return true;
}

void clearFileGeometry(Node& shape) {
    for (const char* a : {"vrts", "edge", "face", "normals"}) clearStored(arraySlot(shapePlug(shape, a)));
    for (const char* set : {"uvSet", "colorSet"}) {
        const char* pts = set[0] == 'u' ? "uvSetPoints" : "colorSetPoints";
        Slot* s = arraySlot(shapePlug(shape, set));
        if (!s) continue;
        std::size_t pi = childIndex(shape, pts);
        for (auto& [i, el] : s->elements)
            if (pi < el.children.size()) clearStored(&el.children[pi]);
    }
}

std::vector<std::pair<int, Vec3f>> shapeTweaks(const Node& shape) {
    std::vector<std::pair<int, Vec3f>> out;
    const Slot* s = arraySlot(shapePlug(shape, "pnts"));
    if (!s) return out;
    for (const auto& [i, el] : s->elements) {
        if (!elementHasValue(el) || i > 50000000u) continue;
        double v[3];
        elementNumbers(el, 3, v);
        if (v[0] != 0 || v[1] != 0 || v[2] != 0) out.emplace_back(int(i), Vec3f(float(v[0]), float(v[1]), float(v[2])));
    }
    return out;
}

void clearShapeTweaks(Node& shape) {
    if (Slot* s = arraySlot(shapePlug(shape, "pnts"))) s->elements.clear();
}

namespace {
// UV and colour set settings stored on a shape whose geometry is not written
// (names, representation, clamping: every child but the points), and the
// current sets.
void setSettingLines(Node& shape, std::vector<std::string>& lines) {
    Scene& S = scene();
    for (const char* arr : {"uvSet", "colorSet"}) {
        Plug sets = shape.plug(arr);
        if (sets.isNull() || sets.attr()->children.empty()) continue;
        const std::string shortArr = sets.attr()->shortName;
        for (unsigned i : S.logicalIndices(sets)) {
            for (const AttrPtr& c : sets.attr()->children) {
                if (c->name == "uvSetPoints" || c->name == "colorSetPoints") continue;
                Plug cp = sets.element(i).child(c.get());
                Slot* sl = S.slot(cp, false);
                if (!sl || !sl->hasValue) continue;
                const std::string target = "\tsetAttr \"." + shortArr + "[" + std::to_string(i) + "]." + c->shortName + "\" ";
                if (std::holds_alternative<double>(sl->value))
                    lines.push_back(target + host::files::formatNumber(std::get<double>(sl->value)) + ";");
                else
                    lines.push_back(target + "-type \"string\" " + host::files::melQuote(S.getString(cp)) + ";");
            }
        }
    }
    for (const char* cur : {"currentUVSet", "currentColorSet"}) {
        Plug p = shape.plug(cur);
        Slot* sl = p.isNull() ? nullptr : S.slot(p, false);
        if (sl && sl->hasValue)
            lines.push_back("\tsetAttr \"." + p.attr()->shortName + "\" -type \"string\" " + host::files::melQuote(S.getString(p)) + ";");
    }
}
}  // namespace

void registerMeshFileFormat() {
    registerDataParser("polyFaces", [](const Plug& target, const std::vector<std::string>& words, std::size_t& pos,
                                       std::string* error) -> DataPtr {
        int edgeCount = -1;
        if (target.node) {
            Attribute* ea = target.node->attribute("edge");
            if (ea && target.node->type->hasFn(MFn::kMesh)) {
                // The last stored edge, without listing them all: this runs once per face.
                unsigned last = 0;
                if (lastIndex(scene().slot(target.node->plug(ea), false), last)) edgeCount = int(last) + 1;
            }
        }
        auto d = std::make_shared<PolyFacesData>();
        std::string err;
        if (!parsePolyFaces(words, pos, edgeCount, *d, &err)) {
            if (error) *error = err.empty() ? "polyFaces: bad data" : err;
            return nullptr;
        }
        return d;
    });
    host::files::registerDataFormatter("polyFaces", [](const TypedData& data, std::vector<std::string>& words) {
        auto* pf = dynamic_cast<const PolyFacesData*>(&data);
        if (!pf) return false;
        for (const PolyFace& f : pf->faces) formatPolyFace(f, words);
        return true;
    });
    // The big arrays of file meshes, kept compact (see FileRangesData).
    for (const char* a : {"vrts", "normals", "uvSetPoints", "colorSetPoints"})
        host::files::registerRangeSetter("mesh", a, storeRanges(false));
    host::files::registerRangeSetter("mesh", "edge", storeRanges(true));
    host::files::registerTypedRangeSetter("mesh", "face", storeFaces);
    host::files::NodeSaveHook hook;
    hook.skipAttributes = {"inMesh", "cachedInMesh", "vrts", "edge", "face", "normals", "uvSet", "currentUVSet",
                           "colorSet", "currentColorSet", "pnts", "vertexNormalMethod"};
    hook.write = [](const Node& node, std::vector<std::string>& lines) {
        Node& shape = const_cast<Node&>(node);
        Attribute* in = shape.attribute("inMesh");
        bool connected = in && !scene().sourceOf(shape.plug(in)).isNull();
        if (connected) {
            // History rebuilds the geometry; the shape's own set settings and
            // tweaks go to the file.
            setSettingLines(shape, lines);
            auto tweaks = shapeTweaks(shape);
            if (!tweaks.empty()) {
                lines.push_back("\tsetAttr -s " + std::to_string(tweaks.size()) + " \".pt\";");
                for (const auto& [v, d] : tweaks)
                    lines.push_back("\tsetAttr \".pt[" + std::to_string(v) + "]\" -type \"float3\" " + floatText(d.x) +
                                    " " + floatText(d.y) + " " + floatText(d.z) + ";");
            }
            return;
        }
        MeshDataPtr g = shapeGeometry(&shape);
        if (!g) {
            // No geometry to write: what the file said of its sets stays.
            setSettingLines(shape, lines);
            return;
        }
        for (std::string& l : meshSetAttrStatements(g->mesh)) lines.push_back(std::move(l));
    };
    host::files::registerNodeSaveHook("mesh", std::move(hook));
}

}  // namespace host::scene
