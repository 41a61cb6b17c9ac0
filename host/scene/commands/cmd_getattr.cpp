// getAttr, and the value of a plug as it returns it.
#include "scene/commands/attr_commands.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace host::scene::cmds {

namespace {

Scene& S() { return scene(); }

// Boolean and the integer types count as integer-valued, so their values come back as MEL ints
// when they fit.
bool isIntNumeric(NumericType t) {
    switch (t) {
    case NumericType::kBoolean:
    case NumericType::kByte:
    case NumericType::kChar:
    case NumericType::kShort:
    case NumericType::kLong:
    case NumericType::kInt64:
        return true;
    default:
        return false;
    }
}

// Typed data is flattened into strings or numbers. Points and vectors are flattened component by
// component, and a matrix row by row into 16 values. Null or unlisted data adds nothing.
void appendData(const DataPtr& d, std::vector<double>& nums, std::vector<std::string>& strs, bool& isString) {
    if (!d) return;
    if (auto* s = dynamic_cast<StringData*>(d.get())) {
        strs.push_back(s->value);
        isString = true;
    } else if (auto* sa = dynamic_cast<StringArrayData*>(d.get())) {
        for (auto& x : sa->values) strs.push_back(x);
        isString = true;
    } else if (auto* cl = dynamic_cast<ComponentListData*>(d.get())) {
        for (auto& x : cl->items) strs.push_back(x);
        isString = true;
    } else if (auto* da = dynamic_cast<DoubleArrayData*>(d.get())) {
        nums.insert(nums.end(), da->values.begin(), da->values.end());
    } else if (auto* ia = dynamic_cast<Int32ArrayData*>(d.get())) {
        for (int x : ia->values) nums.push_back(x);
    } else if (auto* pa = dynamic_cast<PointArrayData*>(d.get())) {
        for (auto& pt : pa->values) nums.insert(nums.end(), pt.begin(), pt.end());
    } else if (auto* va = dynamic_cast<VectorArrayData*>(d.get())) {
        for (auto& v : va->values) nums.insert(nums.end(), v.begin(), v.end());
    } else if (auto* md = dynamic_cast<MatrixData*>(d.get())) {
        for (auto& r : md->value.m) nums.insert(nums.end(), r, r + 4);
    }
}

}  // namespace

// One plug's value as getAttr returns it.
MelValue plugValue(const Plug& p, bool asString) {
    Attribute* a = p.attr();
    if (!a) return MelValue();
    // Elements are read in logical index order and merged into one array. Any string element makes
    // the result a string array, dropping the numbers.
    if (p.isArray()) {
        std::vector<double> nums;
        std::vector<std::string> strs;
        bool allInt = true, isString = false;
        for (unsigned idx : S().logicalIndices(p)) {
            MelValue v = plugValue(p.element(idx), false);
            switch (v.type()) {
            case host::mel::Type::Int: nums.push_back(v.asInt()); break;
            case host::mel::Type::Float: nums.push_back(v.asFloat()); allInt = false; break;
            case host::mel::Type::String: strs.push_back(v.asString()); isString = true; break;
            case host::mel::Type::IntArray:
                for (int x : v.ints()) nums.push_back(x);
                break;
            case host::mel::Type::FloatArray:
                nums.insert(nums.end(), v.floats().begin(), v.floats().end());
                allInt = false;
                break;
            case host::mel::Type::StringArray:
                strs.insert(strs.end(), v.strings().begin(), v.strings().end());
                isString = true;
                break;
            default: break;
            }
        }
        if (isString) return MelValue(strs);
        // For example, elements 1, 2 and 3 give an int array, while one float element makes them
        // all floats. An empty multi gives an empty float array.
        if (allInt && !nums.empty() && a->kind != AttrKind::Compound && !a->isCompound()) {
            std::vector<int> ints(nums.begin(), nums.end());
            return MelValue(ints);
        }
        return MelValue(nums);
    }
    // A compound returns its leaves flattened: numbers in UI units and matrices as 16 values each.
    // Leaves of other kinds are skipped, so translate gives three doubles.
    if (a->isCompound()) {
        std::vector<Plug> leaves;
        leafPlugs(p, leaves);
        std::vector<double> out;
        for (const Plug& l : leaves) {
            Attribute* la = l.attr();
            if (leafIsNumber(la)) out.push_back(toUiUnits(unitOf(la), S().getDouble(l)));
            else if (la->kind == AttrKind::Matrix || la->kind == AttrKind::FloatMatrix) {
                Matrix4 m = S().getMatrix(l);
                for (auto& r : m.m) out.insert(out.end(), r, r + 4);
            }
        }
        return MelValue(out);
    }
    switch (a->kind) {
    case AttrKind::Numeric: {
        double v = S().getDouble(p);
        // MEL's int is 32 bits: an int64 beyond it is returned as the float
        // it is stored as, not wrapped round.
        if (isIntNumeric(a->numeric) && v >= INT_MIN && v <= INT_MAX) return MelValue(static_cast<int>(std::llround(v)));
        return MelValue(v);
    }
    case AttrKind::Enum: {
        int v = static_cast<int>(std::llround(S().getDouble(p)));
        // With -asString the field whose value matches is named. An unnamed value comes back as
        // its number in text.
        if (asString) {
            for (const auto& f : a->fields)
                if (f.second == v) return MelValue(f.first);
            return MelValue(std::to_string(v));
        }
        return MelValue(v);
    }
    // Unit values are converted to UI units, as compound leaves are.
    case AttrKind::Unit: return MelValue(toUiUnits(a->unit, S().getDouble(p)));
    case AttrKind::Matrix:
    case AttrKind::FloatMatrix: {
        Matrix4 m = S().getMatrix(p);
        std::vector<double> out;
        for (auto& r : m.m) out.insert(out.end(), r, r + 4);
        return MelValue(out);
    }
    case AttrKind::Message: return MelValue();
    case AttrKind::Typed:
    case AttrKind::Generic:
    case AttrKind::Compound: {
        scene::Value v = S().get(p);
        if (auto* d = std::get_if<double>(&v)) return MelValue(*d);
        if (auto* s = std::get_if<std::string>(&v)) return MelValue(*s);
        if (auto* m = matrixIf(v)) {
            std::vector<double> out;
            for (auto& r : m->m) out.insert(out.end(), r, r + 4);
            return MelValue(out);
        }
        if (auto* dp = std::get_if<DataPtr>(&v)) {
            const DataPtr& d = *dp;
            // Null data on a "string"-typed attribute reads as an empty string, and on anything
            // else as an empty value.
            if (!d) return a->dataType == "string" ? MelValue(std::string()) : MelValue();
            std::vector<double> nums;
            std::vector<std::string> strs;
            bool isStr = false;
            // String data and int arrays are returned directly. Other data goes through
            // appendData; GenericData is not among its types, so it falls through to return its
            // tokens.
            if (dynamic_cast<StringData*>(d.get())) {
                return MelValue(static_cast<StringData*>(d.get())->value);
            }
            if (auto* ia = dynamic_cast<Int32ArrayData*>(d.get())) return MelValue(ia->values);
            appendData(d, nums, strs, isStr);
            if (isStr) return MelValue(strs);
            if (auto* g = dynamic_cast<GenericData*>(d.get())) return MelValue(g->tokens);
            return MelValue(nums);
        }
        if (a->kind == AttrKind::Typed && a->dataType == "string") return MelValue(std::string());
        return MelValue();
    }
    }
    return MelValue();
}

MelValue getAttrCmd(CommandContext& ctx) {
    static const ArgParser p = ArgParser()
                                   .flag("typ", "type")
                                   .flag("s", "size")
                                   .flag("l", "lock")
                                   .flag("k", "keyable")
                                   .flag("cb", "channelBox")
                                   .flag("t", "time", {ArgType::Float})
                                   .flag("as", "asString")
                                   .flag("sl", "silent")
                                   .flag("x", "expandEnvironmentVariables")
                                   .flag("se", "settable")
                                   .flag("mi", "multiIndices")
                                   .flag("ca", "caching")
                                   .flag("c", "clamp")
                                   .objects(1, 1);
    ParsedArgs a = p.parse(ctx);
    std::vector<std::string> words = objectWords(a);
    if (words.empty()) fail("Not enough objects or values.");
    Plug pl;
    // With -silent only a failed plug lookup returns an empty value; errors raised later are still
    // thrown.
    try {
        pl = findPlug(words[0]);
    } catch (const CommandError&) {
        if (a.isSet("sl")) return MelValue();
        throw;
    }
    Attribute* at = pl.attr();
    // For typed or generic attributes, -type reports the type of the data actually stored, or
    // "string" for a plain string. Other attributes report their declared type string.
    if (a.isSet("typ")) {
        if (at->kind == AttrKind::Typed || at->kind == AttrKind::Generic) {
            scene::Value v = S().get(pl);
            if (auto* d = std::get_if<DataPtr>(&v))
                if (*d) return MelValue((*d)->typeName());
            if (std::holds_alternative<std::string>(v)) return MelValue(std::string("string"));
        }
        return MelValue(at->typeString());
    }
    // The query flags are tested in a fixed order, and the first one set decides the result.
    if (a.isSet("l")) return MelValue(S().isLocked(pl) ? 1 : 0);
    if (a.isSet("k")) return MelValue(plugKeyable(pl) ? 1 : 0);
    if (a.isSet("cb")) return MelValue(plugChannelBox(pl) ? 1 : 0);
    if (a.isSet("ca")) return MelValue(at->cached ? 1 : 0);
    if (a.isSet("se")) {
        // Settable means writable, unlocked, and with no incoming connection.
        bool settable = at->writable && !S().isLocked(pl) && S().sourceOf(pl).isNull();
        return MelValue(settable ? 1 : 0);
    }
    if (a.isSet("mi")) {
        if (!pl.isArray()) fail("'" + plugLabel(pl) + "' is not a multi attribute.");
        std::vector<int> idx;
        // The indices returned are logical ones, so a sparse multi can give [0, 2, 5].
        for (unsigned i : S().logicalIndices(pl)) idx.push_back(static_cast<int>(i));
        return MelValue(idx);
    }
    if (a.isSet("s")) {
        // -size gives the element count for a multi and the length of a typed array value;
        // anything else counts as 1.
        if (pl.isArray()) return MelValue(static_cast<int>(S().logicalIndices(pl).size()));
        MelValue v = plugValue(pl, false);
        if (at->kind == AttrKind::Typed && v.isArray()) return MelValue(static_cast<int>(v.size()));
        return MelValue(1);
    }
    // A non-array message attribute has no value to return, so asking for it fails.
    if (at->kind == AttrKind::Message && !pl.isArray())
        fail("The value for the attribute '" + plugLabel(pl) + "' could not be retrieved.");
    MelValue out;
    if (a.isSet("t")) {
        double saved = S().currentTime();
        // The flag's time is converted from UI units, and the previous time is restored on both
        // the normal and the exception path.
        S().setCurrentTime(fromUiUnits(UnitType::kTime, a.flagFloat("t")));
        try {
            out = plugValue(pl, a.isSet("as"));
        } catch (...) {
            S().setCurrentTime(saved);
            throw;
        }
        S().setCurrentTime(saved);
    } else {
        out = plugValue(pl, a.isSet("as"));
    }
    if (a.isSet("x") && out.isString()) {
        // $VAR and ${VAR} expand from the environment.
        std::string s = out.asString(), r;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] != '$') {
                r += s[i];
                continue;
            }
            std::size_t j = i + 1;
            bool brace = j < s.size() && s[j] == '{';
            if (brace) ++j;
            std::size_t k = j;
            while (k < s.size() && (std::isalnum(static_cast<unsigned char>(s[k])) || s[k] == '_')) ++k;
            std::string var = s.substr(j, k - j);
            if (brace && k < s.size() && s[k] == '}') ++k;
            const char* val = var.empty() ? nullptr : std::getenv(var.c_str());
            if (val) r += val;
            else r += s.substr(i, k - i);
            // i is set one short of k, so the loop increment resumes right after the consumed
            // reference.
            i = k - 1;
        }
        out = MelValue(r);
    }
    return out;
}

}  // namespace host::scene::cmds
