// Mesh file arrays kept compact: ranged setAttr statements of a mesh's big
// arrays and faces, and reading them back element by element.
#include "scene/poly/mesh_file_store.h"

#include <platform/huge_pages.h>
#include <platform/number_casts.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>

namespace host::scene {

namespace {

bool fail(std::string* err, const std::string& msg) {
    if (err) *err = msg;
    return false;
}

}  // namespace

namespace filestore {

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

const FileRangesData* rangesOf(const Slot* s) {
    if (!s) return nullptr;
    auto d = std::get_if<DataPtr>(&s->value);
    return d ? dynamic_cast<const FileRangesData*>(d->get()) : nullptr;
}

const FileFacesData* facesOf(const Slot* s) {
    if (!s) return nullptr;
    auto d = std::get_if<DataPtr>(&s->value);
    return d ? dynamic_cast<const FileFacesData*>(d->get()) : nullptr;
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

namespace {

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

// Inlined: it runs once per word of every face list.
[[gnu::always_inline]] inline bool wordInt(const host::files::MaWord& w, int& out) {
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

}  // namespace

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
        // Leaves without limits that store floats or doubles need no
        // conforming, nor do whole numbers for such int leaves.
        bool plain[4] = {false, false, false, false};
        for (std::size_t c = 0; c < width; ++c) {
            const Attribute* l = leaves[c];
            plain[c] = l->kind == AttrKind::Numeric && !l->hasMin && !l->hasMax &&
                       (integral ? l->numeric == NumericType::kLong
                                 : l->numeric == NumericType::kFloat || l->numeric == NumericType::kDouble);
        }
        // Floats with every leaf plain (positions, normals, UVs) take one
        // pass over the numbers without a choice per leaf.
        if (integral) {
            for (std::size_t k = 0; k < n; k += width)
                for (std::size_t c = 0; c < width; ++c) {
                    const double x = values[k + c];
                    if (!std::isfinite(x) || x < double(INT_MIN) || x > double(INT_MAX)) {
                        char text[32];
                        std::snprintf(text, sizeof text, "%.9g", x);
                        return failWith(std::string("The value ") + text + " for '" + arr.name() + "' is not a valid integer.");
                    }
                    const int xi = int(x);
                    g.i[k + c] = plain[c] && double(xi) == x ? xi : int(conformNumber(leaves[c], x));
                }
        } else if (std::all_of(plain, plain + width, [](bool b) { return b; })) {
            for (std::size_t k = 0; k < n; ++k) g.f[k] = vl2platform::toFloat(values[k]);
        } else {
            for (std::size_t k = 0; k < n; k += width)
                for (std::size_t c = 0; c < width; ++c)
                    g.f[k + c] = vl2platform::toFloat(plain[c] ? values[k + c] : conformNumber(leaves[c], values[k + c]));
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
    g.data.reserve(n + std::size_t(count));  // a record is at most one int longer than its words
    std::vector<int> colorLists;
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
        // UV lists go straight after their count; colour lists, which follow
        // them in the record, wait aside (a face may give them first).
        const std::size_t nUvAt = g.data.size();
        g.data.push_back(0);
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
                std::vector<int>& out = uv ? g.data : colorLists;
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
        g.data[nUvAt] = nUv;
        g.data.push_back(nColor);
        g.data.insert(g.data.end(), colorLists.begin(), colorLists.end());
    }
    if (pos != n) return declined;
    g.start.push_back(unsigned(g.data.size()));
    // Copied smaller only when much is spare: the copy costs more than the room.
    if (g.data.capacity() - g.data.size() > g.data.size() / 8) g.data.shrink_to_fit();
    if (!sl) sl = S.slot(arr, true);
    if (!sl) return declined;
    // Element slots the range covers are older than it.
    if (!sl->elements.empty()) sl->elements.erase(sl->elements.lower_bound(first), sl->elements.lower_bound(first + count));
    std::shared_ptr<FileFacesData> store = ownStore<FileFacesData>(sl);
    store->last = std::max(store->ranges.empty() ? 0u : store->last, first + count - 1);
    store->ranges.push_back(std::move(g));
    return TypedRangeResult::kTaken;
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
    std::vector<FaceRef> byIndex;
    vl2platform::growOnHugePages(byIndex, std::size_t(last) + 1);
    if (store)
        for (const FileFacesData::Range& r : store->ranges)
            for (unsigned k = 0; k < r.count; ++k) byIndex[r.first + k] = FaceRef{nullptr, r.data.data() + r.start[k]};
    if (fc->elements.empty()) {
        faces = std::move(byIndex);
        return true;
    }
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

}  // namespace filestore

using namespace filestore;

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

}  // namespace host::scene
