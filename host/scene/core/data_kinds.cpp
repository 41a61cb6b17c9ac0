#include "scene/core/scene.h"

#include <cstdlib>
#include <algorithm>
#include <climits>
#include <set>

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

// Without a count, ranges longer than this are taken as hostile and skipped.
constexpr long kLongestRange = 50000000;

}  // namespace

std::vector<int> ComponentListData::indices(const std::string& kind, int count) const {
    std::set<int> out;
    for (const std::string& item : items) {
        long lo = 0, hi = 0;
        if (!itemRange(item, kind, lo, hi)) continue;
        if (lo < 0) {
            for (int i = 0; i < count; ++i) out.insert(i);
            continue;
        }
        if (count >= 0 && hi >= count) hi = count - 1;
        // Bounded by count when known; otherwise by a sane limit against hostile ranges.
        if (hi - lo > kLongestRange) continue;
        for (long i = lo; i <= hi; ++i) out.insert(static_cast<int>(i));
    }
    return std::vector<int>(out.begin(), out.end());
}

long long ComponentListData::countPast(const std::string& kind, int count, int* first) const {
    // The same items indices() takes without a count, cut at `count`.
    std::vector<std::pair<long, long>> spans;
    for (const std::string& item : items) {
        long lo = 0, hi = 0;
        if (!itemRange(item, kind, lo, hi) || lo < 0 || hi - lo > kLongestRange || hi < count) continue;
        const std::pair<long, long> span{std::max<long>(lo, count), std::min<long>(hi, INT_MAX)};
        if (span.first <= span.second) spans.push_back(span);
    }
    std::sort(spans.begin(), spans.end());
    long long n = 0;
    long reached = -1;  // the highest index counted so far
    for (const auto& [lo, hi] : spans) {
        if (hi <= reached) continue;
        n += hi - std::max(lo, reached + 1) + 1;
        reached = hi;
    }
    if (first) *first = spans.empty() ? -1 : int(spans.front().first);
    return n;
}

}  // namespace host::scene
