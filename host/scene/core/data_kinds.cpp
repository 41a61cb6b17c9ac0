#include "scene/core/scene.h"

#include <cstdlib>
#include <algorithm>
#include <climits>

namespace host::scene {

namespace {
struct DataKind {
    MFn::Type api;
    std::function<DataPtr()> factory;
};
std::map<std::string, DataKind>& dataKinds() {
    static std::map<std::string, DataKind> kinds = {
        {"string", {MFn::kStringData, [] { return std::make_shared<StringData>(); }}},
        {"matrix", {MFn::kMatrixData, [] { return std::make_shared<MatrixData>(); }}},
        {"stringArray", {MFn::kStringArrayData, [] { return std::make_shared<StringArrayData>(); }}},
        {"doubleArray", {MFn::kDoubleArrayData, [] { return std::make_shared<DoubleArrayData>(); }}},
        {"Int32Array", {MFn::kIntArrayData, [] { return std::make_shared<Int32ArrayData>(); }}},
        {"pointArray", {MFn::kPointArrayData, [] { return std::make_shared<PointArrayData>(); }}},
        {"vectorArray", {MFn::kVectorArrayData, [] { return std::make_shared<VectorArrayData>(); }}},
        {"componentList", {MFn::kComponentListData, [] { return std::make_shared<ComponentListData>(); }}},
    };
    return kinds;
}
}  // namespace

void registerDataType(const std::string& name, MFn::Type api, std::function<DataPtr()> factory) {
    dataKinds()[name] = DataKind{api, std::move(factory)};
}

DataPtr createData(const std::string& name) {
    auto it = dataKinds().find(name);
    if (it == dataKinds().end() || !it->second.factory) return nullptr;
    return it->second.factory();
}

MFn::Type dataApiType(const std::string& name) {
    auto it = dataKinds().find(name);
    return it == dataKinds().end() ? MFn::kInvalid : it->second.api;
}

namespace {

// The range an item names, as written: "*" gives {-1, -1}; false for a
// malformed item or one of another kind.
bool itemRange(const std::string& item, const std::string& kind, long& lo, long& hi) {
    size_t b = item.find('[');
    if (b == std::string::npos || item.back() != ']' || item.compare(0, b, kind) != 0) return false;
    std::string range = item.substr(b + 1, item.size() - b - 2);
    if (range == "*") {
        lo = hi = -1;
        return true;
    }
    char* end = nullptr;
    lo = std::strtol(range.c_str(), &end, 10);
    if (end == range.c_str() || lo < 0) return false;
    hi = lo;
    if (*end == ':') {
        const char* s = end + 1;
        hi = std::strtol(s, &end, 10);
        if (end == s) return false;
    }
    return *end == '\0' && hi >= lo;
}

// Without the mesh's size a list may name at most this many components.
constexpr long long kLongestList = 50000000;

// The indices of `kind` the items name within [from, to], as sorted disjoint
// spans: worked out from the ranges, so a huge range costs nothing. "*"
// stands for [0, count) and names nothing while the count is unknown.
std::vector<std::pair<long, long>> spansOf(const std::vector<std::string>& items, const std::string& kind, int count,
                                           long from, long to) {
    std::vector<std::pair<long, long>> spans;
    for (const std::string& item : items) {
        long lo = 0, hi = 0;
        if (!itemRange(item, kind, lo, hi)) continue;
        if (lo < 0) {
            if (count <= 0) continue;
            lo = 0;
            hi = count - 1;
        }
        lo = std::max(lo, from);
        hi = std::min(hi, to);
        if (lo <= hi) spans.emplace_back(lo, hi);
    }
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<long, long>> merged;
    for (const auto& s : spans) {
        if (!merged.empty() && s.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, s.second);
        else
            merged.push_back(s);
    }
    return merged;
}

long long total(const std::vector<std::pair<long, long>>& spans) {
    long long n = 0;
    for (const auto& [lo, hi] : spans) n += hi - lo + 1;
    return n;
}

}  // namespace

std::vector<int> ComponentListData::indices(const std::string& kind, int count, std::string* refused) const {
    const auto spans = spansOf(items, kind, count, 0, count >= 0 ? long(count) - 1 : long(INT_MAX));
    const long long n = total(spans);
    // The mesh's size bounds what a known count gives; without it a hostile
    // list could ask for gigabytes, so past a sane size it is refused.
    if (count < 0 && n > kLongestList) {
        if (refused)
            *refused = "the list names " + std::to_string(n) + " " + kind + " components, more than the " +
                       std::to_string(kLongestList) + " taken without the size of the shape";
        return {};
    }
    std::vector<int> out;
    out.reserve(size_t(n));
    for (const auto& [lo, hi] : spans)
        for (long i = lo; i <= hi; ++i) out.push_back(int(i));
    return out;
}

long long ComponentListData::countPast(const std::string& kind, int count, int* first) const {
    // "*" means the mesh's own components, so only explicit ranges reach past it.
    const auto spans = spansOf(items, kind, -1, std::max(count, 0), INT_MAX);
    if (first) *first = spans.empty() ? -1 : int(spans.front().first);
    return total(spans);
}

}  // namespace host::scene
