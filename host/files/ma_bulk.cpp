/*
 * Writes long numeric setAttr statements from scene files straight into the scene, without running
 * the ordinary command. bulkSetAttr reads the flags and the plug word, needs at least kMinValues
 * value words, and then takes one of three routes. A typed array ("count v v ...") is parsed into
 * one data value. A "[lo:hi]" range of a parsed data type goes to typedRange. A numeric range goes
 * to a node's RangeSetter hook, or else directly into the array's slot storage. Anything it cannot
 * fully vet returns kBulkNotTaken so the caller runs setAttr instead; late failures set
 * lastError() and return -1.
 */
#include "files/ma_bulk.h"

#include "files/ma_hooks.h"
#include "scene/commands/cmd_common.h"
#include "scene/commands/scene_commands.h"
#include "scene/core/scene.h"

#include <platform/number_casts.h>

#include <charconv>
#include <cmath>
#include <map>

namespace host::files {

using namespace host::scene;

namespace {

// Only failure paths assign this, so after a success it still holds the message of an earlier
// failure.
std::string& lastError() {
    static std::string e;
    return e;
}

// Below this many values the ordinary setAttr (with all its wording) runs.
constexpr std::size_t kMinValues = 48;

// A letter must follow the dash, so value words such as "-12.5" or "-0" are never taken for flags.
bool isFlag(std::string_view t) {
    return t.size() >= 2 && t[0] == '-' && std::isalpha(static_cast<unsigned char>(t[1]));
}

// Numbers per element for the compound -type names; 0 for every other name, including an empty
// one.
int widthOfType(const std::string& t) {
    static const std::map<std::string, int> dims = {
        {"double2", 2}, {"double3", 3}, {"double4", 4}, {"float2", 2}, {"float3", 3}, {"long2", 2},
        {"long3", 3},   {"short2", 2},  {"short3", 3},  {"int2", 2},   {"int3", 3}};
    auto it = dims.find(t);
    return it == dims.end() ? 0 : it->second;
}

bool numberLeaf(const Attribute* a) {
    return !a->array && !a->isCompound() &&
           (a->kind == AttrKind::Numeric || a->kind == AttrKind::Unit || a->kind == AttrKind::Enum);
}

// Numbers a single element of `a` takes, 0 when it is not plain numbers.
int elementWidth(const Attribute* a) {
    // Unit and Enum count as numbers. For a compound, every child must be a plain non-array
    // numeric leaf, so a compound of three Unit children gives 3.
    if (a->kind != AttrKind::Numeric && a->kind != AttrKind::Unit && a->kind != AttrKind::Enum) return 0;
    if (!a->isCompound()) return 1;
    for (const AttrPtr& c : a->children)
        if (!numberLeaf(c.get())) return 0;
    return static_cast<int>(a->children.size());
}

// Checks the "count v v v" layout: nums[0] is a whole count and the rest forms exactly that many
// groups of per. For a pointArray with 9 numbers, (9-1)/4 is 2 with no remainder, so nums[0] must
// be 2. Returns per, or -1.
int typedArray(const std::string& t, const Attribute* a, const std::vector<double>& nums) {
    (void)a;
    std::size_t per = t == "pointArray" ? 4 : t == "vectorArray" ? 3 : 1;
    // Bounding the count by nums.size() before the cast keeps a huge or fractional count from
    // reaching size_t.
    if (nums.empty() || nums[0] < 0 || nums[0] != std::floor(nums[0]) || nums[0] > double(nums.size())) return -1;
    auto n = static_cast<std::size_t>(nums[0]);
    if ((nums.size() - 1) / per != n || (nums.size() - 1) % per != 0) return -1;
    return static_cast<int>(per);
}

// A number word of a value list. Most are short integers (edge ids, flags,
// "0 0 1" normals) or plain decimals ("0.123456", "-12.5"), read exactly
// without the general conversion in one pass over their characters.
bool numberWord(std::string_view t, double& out) {
    const char* b = t.data();
    const char* e = b + t.size();
    if (b == e) return false;
    const char* d = *b == '-' ? b + 1 : b;
    const std::ptrdiff_t len = e - d;
    // The fast path takes at most 16 characters after the sign. Sixteen digits stay below 2^64, so
    // the accumulation cannot overflow.
    if (len > 0 && len <= 16) {
        unsigned long long v = 0;
        const char* q = d;
        // Subtracting '0' and casting to unsigned char sends any non-digit above 9, so one compare
        // per character both tests and stops.
        for (; q != e && static_cast<unsigned char>(*q - '0') <= 9; ++q) v = v * 10 + static_cast<unsigned>(*q - '0');
        if (q == e) {
            // Integers of up to 15 digits are below 2^53 and convert exactly. A 16-digit word is
            // sent on to from_chars.
            if (len <= 15) {
                // An integer word, as setAttr reads one alone ("-0" is 0).
                const long long i = static_cast<long long>(v);
                out = static_cast<double>(*b == '-' ? -i : i);
                return true;
            }
        } else if (*q == '.') {
            // f marks the first fraction digit, so e - f counts fraction digits. The dot uses one
            // of the 16 characters, so e - f is at most 15 and stays inside kPow10. For "-12.5", v
            // is 125 and e - f is 1, so x is 12.5, which is then negated.
            const char* f = ++q;
            for (; q != e && static_cast<unsigned char>(*q - '0') <= 9; ++q) v = v * 10 + static_cast<unsigned>(*q - '0');
            // Up to 15 digits: the digits and the power of ten are both exact
            // doubles, so one division rounds exactly as the general
            // conversion does.
            if (q == e && len > 1) {
                static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
                const double x = static_cast<double>(v) / kPow10[e - f];
                out = *b == '-' ? -x : x;
                return true;
            }
        }
    }
    // This handles exponents and longer words. The first-character test keeps "inf" and "nan" out,
    // since from_chars would read them, and from_chars must consume the whole word.
    const char c = *b;
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.')) return false;
    auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e;
}

// "<base>[lo:hi]": false when the text does not end in a range.
bool splitRange(const std::string& plugText, std::size_t& open, unsigned& lo, unsigned& hi) {
    // For "pShape.vt[0:7]", open is the index of the last '[', lo is 0 and hi is 7. Unsigned
    // from_chars refuses signs, and hi must not be below lo.
    if (plugText.empty() || plugText.back() != ']') return false;
    open = plugText.rfind('[');
    if (open == std::string::npos) return false;
    std::string_view inner(plugText.data() + open + 1, plugText.size() - open - 2);
    std::size_t colon = inner.find(':');
    if (colon == std::string_view::npos) return false;
    auto r1 = std::from_chars(inner.data(), inner.data() + colon, lo);
    auto r2 = std::from_chars(inner.data() + colon + 1, inner.data() + inner.size(), hi);
    return r1.ec == std::errc() && r1.ptr == inner.data() + colon && r2.ec == std::errc() &&
           r2.ptr == inner.data() + inner.size() && hi >= lo;
}

// The one array plug a range's base names ("pShape.vt"); false when it names
// none, several or a non-array.
bool rangeArrayPlug(const std::string& plugText, std::size_t open, Plug& arr) {
    // A name plugsFor cannot resolve throws CommandError. That becomes false, so the statement
    // falls back to ordinary setAttr.
    std::vector<Plug> plugs;
    try {
        plugs = cmds::plugsFor(plugText.substr(0, open));
    } catch (const host::mel::CommandError&) {
        return false;
    }
    if (plugs.size() != 1 || !plugs[0].isArray()) return false;
    arr = plugs[0];
    return true;
}

// A range of typed values with a data parser (".fc[0:999]" -type "polyFaces"):
// the words go to the parser as they are, without a MEL value each. Anything
// unusual (a parse error, words left over, a refused first element) is left
// to the ordinary setAttr so its messages stay the same.
int typedRange(const std::string& plugText, const std::string& type, long size, const std::vector<MaWord>& w,
               std::size_t first) {
    const DataParser* parser = cmds::findDataParser(type);
    if (!parser) return kBulkNotTaken;
    std::size_t open = 0;
    unsigned lo = 0, hi = 0;
    if (!splitRange(plugText, open, lo, hi)) return kBulkNotTaken;
    // For "[0:999]", count is 1000.
    const std::size_t count = std::size_t(hi) - lo + 1;
    // Every element takes at least one word, so a range larger than the word count cannot parse. A
    // -size smaller than the range is also left to the ordinary path.
    if (count > w.size() - first || (size >= 0 && static_cast<std::size_t>(size) < count)) return kBulkNotTaken;
    Plug arr;
    if (!rangeArrayPlug(plugText, open, arr)) return kBulkNotTaken;
    const Attribute* a = arr.attr();
    if (!a || a->kind != AttrKind::Typed || (!a->dataType.empty() && a->dataType != type)) return kBulkNotTaken;
    // The hook is tried first and receives the raw words from first onward. kDeclined falls
    // through to the parser below.
    if (const TypedRangeSetter* hook = findTypedRangeSetter(*arr.node, a)) {
        std::string err;
        switch ((*hook)(arr, lo, static_cast<unsigned>(count), w.data() + first, w.size() - first, &err)) {
        case TypedRangeResult::kTaken: host::scene::scene().touch(); return kBulkDone;
        case TypedRangeResult::kFailed:
            lastError() = err.empty() ? "Cannot set the range '" + plugText + "'." : err;
            return -1;
        case TypedRangeResult::kDeclined: break;
        }
    }
    std::vector<std::string> words;
    words.reserve(w.size() - first);
    for (std::size_t k = first; k < w.size(); ++k) {
        // A single quoted word declines the whole statement.
        if (w[k].quoted) return kBulkNotTaken;
        words.emplace_back(w[k].text);
    }
    std::vector<DataPtr> data;
    data.reserve(count);
    std::size_t pos = 0;
    // All elements are parsed before any is written, so a parse failure leaves the scene unchanged
    // for the fallback.
    for (std::size_t k = 0; k < count; ++k) {
        if (pos >= words.size()) return kBulkNotTaken;
        std::string perr;
        std::size_t at = pos;
        DataPtr d = (*parser)(arr.element(lo + static_cast<unsigned>(k)), words, at, &perr);
        // The parser must advance at and must not run past the last word.
        if (!d || at <= pos || at > words.size()) return kBulkNotTaken;
        pos = at;
        data.push_back(std::move(d));
    }
    if (pos != words.size()) return kBulkNotTaken;
    Scene& S = host::scene::scene();
    for (std::size_t k = 0; k < count; ++k) {
        std::string err;
        const Plug el = arr.element(lo + static_cast<unsigned>(k));
        if (!S.setData(el, data[k], &err)) {
            // A failure on the first element has written nothing, so setAttr can rerun and give
            // its own message. A later failure has already written earlier elements, so it reports
            // -1 instead.
            if (k == 0) return kBulkNotTaken;
            lastError() = err.empty() ? "Cannot set '" + el.name() + "'." : err;
            return -1;
        }
    }
    S.touch();
    return kBulkDone;
}

}  // namespace

const std::string& bulkError() { return lastError(); }

int bulkSetAttr(const std::vector<MaWord>& w, std::vector<double>& nums) {
    std::string plugText, type;
    long size = -1;
    bool havePlug = false;
    std::size_t i = 0;
    // Flags may come before or after the plug. The second non-flag word ends the loop, leaving i
    // at the first value word.
    for (; i < w.size(); ++i) {
        const MaWord& x = w[i];
        if (!x.quoted && isFlag(x.text)) {
            std::string_view f = x.text.substr(1);
            if (f == "type" || f == "typ") {
                if (i + 1 >= w.size()) return kBulkNotTaken;
                type.assign(w[++i].text);
            } else if (f == "s" || f == "size") {
                if (i + 1 >= w.size()) return kBulkNotTaken;
                std::string_view t = w[++i].text;
                auto r = std::from_chars(t.data(), t.data() + t.size(), size);
                // -size must be a non-negative integer that uses the whole word.
                if (r.ec != std::errc() || r.ptr != t.data() + t.size() || size < 0) return kBulkNotTaken;
            } else if (f == "ch" || f == "capacityHint") {
                if (i + 1 >= w.size()) return kBulkNotTaken;
                // The -ch value is skipped unread.
                ++i;
            } else if (f == "av" || f == "alteredValue" || f == "c" || f == "clamp") {
            } else {
                return kBulkNotTaken;  // -k, -l, -cb ...: the ordinary path
            }
            continue;
        }
        if (havePlug) break;
        plugText.assign(x.text);
        havePlug = true;
    }
    // When every word is a flag or the plug, i equals w.size() and the difference is 0, which also
    // declines.
    if (!havePlug || w.size() - i < kMinValues) return kBulkNotTaken;
    const bool arrayData = type == "doubleArray" || type == "Int32Array" || type == "pointArray" || type == "vectorArray";
    const int typeWidth = widthOfType(type);
    // A -type that is neither an array type nor a compound width is treated as a parsed data type.
    // Its words go to typedRange unconverted.
    if (!type.empty() && !arrayData && typeWidth == 0) return typedRange(plugText, type, size, w, i);
    const std::size_t n = w.size() - i;
    nums.resize(n);
    // Every value word must be an unquoted number. Otherwise the statement declines before
    // anything is written.
    for (std::size_t k = 0; k < n; ++k) {
        const MaWord& x = w[i + k];
        if (x.quoted || !numberWord(x.text, nums[k])) return kBulkNotTaken;
    }

    Scene& S = host::scene::scene();
    if (arrayData) {
        // One data value: "count v v v ...".
        if (plugText.find(':') != std::string::npos) return kBulkNotTaken;
        std::vector<Plug> plugs;
        try {
            plugs = cmds::plugsFor(plugText);
        } catch (const host::mel::CommandError&) {
            return kBulkNotTaken;
        }
        if (plugs.size() != 1) return kBulkNotTaken;
        const Plug& p = plugs[0];
        Attribute* a = p.attr();
        // The plug must be one Typed element whose dataType is unset or equals -type.
        if (!a || a->kind != AttrKind::Typed || (!a->dataType.empty() && a->dataType != type) || p.isArray()) return kBulkNotTaken;
        int per = typedArray(type, a, nums);
        if (per < 0) return kBulkNotTaken;
        DataPtr d;
        if (type == "doubleArray") {
            auto x = std::make_shared<DoubleArrayData>();
            // Element 0 is the count, so the values start at index 1.
            x->values.assign(nums.begin() + 1, nums.end());
            d = x;
        } else if (type == "Int32Array") {
            auto x = std::make_shared<Int32ArrayData>();
            x->values.reserve(n - 1);
            for (std::size_t k = 1; k < n; ++k) x->values.push_back(vl2platform::truncToInt(nums[k]));
            d = x;
        } else if (type == "pointArray") {
            auto x = std::make_shared<PointArrayData>();
            // typedArray has already ensured whole groups, so these loops consume every number.
            for (std::size_t k = 1; k + 3 < n; k += 4) x->values.push_back({nums[k], nums[k + 1], nums[k + 2], nums[k + 3]});
            d = x;
        } else {
            auto x = std::make_shared<VectorArrayData>();
            for (std::size_t k = 1; k + 2 < n; k += 3) x->values.push_back({nums[k], nums[k + 1], nums[k + 2]});
            d = x;
        }
        std::string err;
        // A refused setData declines, so the ordinary path can report the problem.
        if (!S.setData(p, d, &err)) return kBulkNotTaken;
        S.touch();
        return kBulkDone;
    }

    // A range "<plug>[lo:hi]" at the end of the plug text.
    std::size_t open = 0;
    unsigned lo = 0, hi = 0;
    if (!splitRange(plugText, open, lo, hi)) return kBulkNotTaken;
    const std::size_t count = std::size_t(hi) - lo + 1;
    if (count > n || (size >= 0 && static_cast<std::size_t>(size) < count)) return kBulkNotTaken;
    Plug arr;
    if (!rangeArrayPlug(plugText, open, arr)) return kBulkNotTaken;
    Attribute* a = arr.attr();
    const int width = elementWidth(a);
    // Files give numeric compounds without -type too (".vt[0:7]", ".ed[0:11]").
    if (width == 0 || (typeWidth && typeWidth != width)) return kBulkNotTaken;
    // The numbers must fill the range exactly: ".vt[0:7]" with width 3 needs 24.
    if (n != count * static_cast<std::size_t>(width)) return kBulkNotTaken;

    // A hook receives the flat number list and does the whole write itself.
    if (const RangeSetter* hook = findRangeSetter(*arr.node, a)) {
        std::string err;
        if (!(*hook)(arr, lo, static_cast<unsigned>(count), nums.data(), n, &err)) {
            lastError() = err.empty() ? "Cannot set the range '" + plugText + "'." : err;
            return -1;
        }
        S.touch();
        return kBulkDone;
    }

    // Straight into the array's storage, unless locks or connections need
    // the checks of the ordinary path.
    if (!a->writable || S.isLocked(arr) || !S.connections(arr, false, true, true).empty()) return kBulkNotTaken;
    Slot* as = S.slot(arr, true);
    if (!as) return kBulkNotTaken;
    // A locked element anywhere in the range declines before any element is written.
    for (auto it = as->elements.lower_bound(lo); it != as->elements.end() && it->first <= hi; ++it)
        if (it->second.locked) return kBulkNotTaken;
    std::vector<const Attribute*> leaves;
    std::vector<UnitType> units;
    // With width 1 the array attribute itself is the numeric leaf.
    if (width == 1) leaves.push_back(a);
    else
        for (const AttrPtr& c : a->children) leaves.push_back(c.get());
    // Unit leaves convert from UI units through fromUiUnits. Other leaves keep the number as read.
    for (const Attribute* l : leaves) units.push_back(l->kind == AttrKind::Unit ? l->unit : UnitType::kInvalid);
    const double* v = nums.data();
    // Indices rise by one, so each try_emplace finds its place at the hint. It keeps existing
    // elements and creates only missing ones.
    auto hint = as->elements.lower_bound(lo);
    for (std::size_t k = 0; k < count; ++k) {
        hint = as->elements.try_emplace(hint, lo + static_cast<unsigned>(k));
        Slot& e = hint->second;
        ++hint;
        if (width == 1) {
            double x = *v++;
            e.value = conformNumber(a, units[0] == UnitType::kInvalid ? x : fromUiUnits(units[0], x));
            e.hasValue = true;
            continue;
        }
        // This only grows an element's children and never shrinks them.
        if (e.children.size() < leaves.size()) e.children.resize(leaves.size());
        for (std::size_t c = 0; c < leaves.size(); ++c) {
            double x = *v++;
            e.children[c].value = conformNumber(leaves[c], units[c] == UnitType::kInvalid ? x : fromUiUnits(units[c], x));
            e.children[c].hasValue = true;
        }
    }
    S.touch();
    return kBulkDone;
}

}  // namespace host::files
