#pragma once
// The compact stores of a mesh shape's big file arrays (.vt, .ed, .n, UV and
// colour points, .fc ranges): the scene file reader fills them, the mesh
// build reads them. Shared by the mesh file sources only.
#include "files/ma_hooks.h"
#include "scene/poly/mesh_file.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace host::scene::filestore {

Plug shapePlug(const Node& shape, const char* attr);
Slot* arraySlot(const Plug& p);
double slotNumberOf(const Slot& s);
double slotNumber(const Slot& s);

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

const FileRangesData* rangesOf(const Slot* s);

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

const FileFacesData* facesOf(const Slot* s);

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

bool anyStored(const Slot* s);
// The highest index the array holds; false when it holds nothing.
bool lastIndex(const Slot* s, unsigned& last);
void clearStored(Slot* s);

// Setters the scene file reader calls for ranged setAttr statements of mesh
// arrays and of .fc.
host::files::RangeSetter storeRanges(bool integral);
host::files::TypedRangeResult storeFaces(const Plug& arr, unsigned first, unsigned count, const host::files::MaWord* w,
                                         std::size_t n, std::string*);

// One face of the file, from the compact store or from an element's data.
struct FaceRef {
    const PolyFace* pf = nullptr;
    const int* rec = nullptr;  // a FileFacesData record
};

inline void faceEdges(const FaceRef& f, const int*& ids, std::size_t& n) {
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
bool collectFaces(const Slot* fc, const std::string& who, std::vector<FaceRef>& faces, std::string* err);

}  // namespace host::scene::filestore
