#include "scene/core/scene.h"

#include <cstdlib>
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

std::vector<int> ComponentListData::indices(const std::string& kind, int count) const {
    std::set<int> out;
    for (const std::string& item : items) {
        size_t b = item.find('[');
        if (b == std::string::npos || item.back() != ']' || item.compare(0, b, kind) != 0) continue;
        std::string range = item.substr(b + 1, item.size() - b - 2);
        if (range == "*") {
            for (int i = 0; i < count; ++i) out.insert(i);
            continue;
        }
        char* end = nullptr;
        long lo = std::strtol(range.c_str(), &end, 10);
        if (end == range.c_str() || lo < 0) continue;
        long hi = lo;
        if (*end == ':') {
            const char* s = end + 1;
            hi = std::strtol(s, &end, 10);
            if (end == s) continue;
        }
        if (*end != '\0' || hi < lo) continue;
        if (count >= 0 && hi >= count) hi = count - 1;
        // Bounded by count when known; otherwise by a sane limit against hostile ranges.
        if (hi - lo > 50000000) continue;
        for (long i = lo; i <= hi; ++i) out.insert(static_cast<int>(i));
    }
    return std::vector<int>(out.begin(), out.end());
}

}  // namespace host::scene
