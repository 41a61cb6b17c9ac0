// setAttr: values, data types, flags; attributes kept from files.
#include "scene/commands/attr_commands.h"
#include "scene/commands/file_records.h"
#include "files/ma_writer.h"

#include <platform/number_casts.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace host::scene::cmds {

namespace {

Scene& S() { return scene(); }

// The value words of a setAttr, in order.
struct Words {
    const MelValue* data = nullptr;
    std::size_t n = 0;
    std::size_t size() const { return n; }
    bool empty() const { return n == 0; }
    const MelValue& operator[](std::size_t i) const { return data[i]; }
    const MelValue* begin() const { return data; }
    const MelValue* end() const { return data + n; }
};

struct SetAttrArgs {
    std::string plug;
    std::string type;
    int lock = -1, keyable = -1, channelBox = -1, caching = -1;
    int size = -1;
    bool altered = false;  // -av: marks the value as edited; alone it changes nothing
    bool capacity = false;  // -ch: a storage hint for a multi; alone it changes nothing
    int capacityHint = 0;
    Words values;
    // Values usually follow the plug as one run of the command's words and
    // are read in place; flags between them or spread arrays gather copies.
    std::vector<MelValue> gathered;

    SetAttrArgs() = default;
    SetAttrArgs(SetAttrArgs&&) = default;  // a moved vector keeps its buffer: values stay valid
    SetAttrArgs(const SetAttrArgs&) = delete;
    SetAttrArgs& operator=(const SetAttrArgs&) = delete;
};

bool isNumericTypeName(const std::string& t, int& dims);

// A data type this host has no reader for, given without values
// (`setAttr ".x" -type "HIKCharacter";`): empty data of that type, kept and
// saved back as it came.
bool emptyUnknownData(const SetAttrArgs& a) {
    if (a.type.empty() || !a.values.empty()) return false;
    static const char* const builtIn[] = {"string", "matrix", "stringArray", "componentList", "doubleArray",
                                          "Int32Array", "pointArray", "vectorArray"};
    for (const char* t : builtIn)
        if (a.type == t) return false;
    int dims = 0;
    return !isNumericTypeName(a.type, dims) && !findDataParser(a.type);
}

// No value, no flag to apply, no size and no hint: refused, on real and kept attributes alike.
bool setsNothing(const SetAttrArgs& a) {
    return a.values.empty() && !emptyUnknownData(a) && a.lock < 0 && a.keyable < 0 && a.channelBox < 0 && a.size < 0 && a.caching < 0 &&
           !a.altered && !a.capacity;
}

bool boolWord(const MelValue& v, bool& out) { return host::mel::parseBoolWord(v, out); }

// The words stay owned by the caller: r.values may point into them.
SetAttrArgs parseSetAttr(const std::vector<MelValue>& words) {
    SetAttrArgs r;
    bool havePlug = false;
    std::size_t first = 0, count = 0;  // the run of value words while in place
    bool inPlace = true;
    auto gather = [&]() {
        if (!inPlace) return;
        inPlace = false;
        r.gathered.reserve(words.size());
        r.gathered.assign(words.begin() + static_cast<long>(first), words.begin() + static_cast<long>(first + count));
    };
    auto addWord = [&](std::size_t i) {
        if (inPlace && (count == 0 || first + count == i)) {
            if (count == 0) first = i;
            ++count;
            return;
        }
        gather();
        r.gathered.push_back(words[i]);
    };
    for (std::size_t i = 0; i < words.size(); ++i) {
        const MelValue& w = words[i];
        // Numbers, most of the words, are values (or, first, the plug).
        if (!w.isNumber() && w.isArray()) {
            // Arrays passed in function syntax spread into words.
            for (std::size_t k = 0; k < w.size(); ++k) {
                if (!havePlug) {
                    r.plug = w.element(k).asString();
                    havePlug = true;
                } else {
                    gather();
                    r.gathered.push_back(w.element(k));
                }
            }
            continue;
        }
        if (isFlagWord(w)) {
            const std::string_view f = std::string_view(w.stringRef()).substr(1);
            auto needArg = [&](const char* longName) -> const MelValue& {
                if (i + 1 >= words.size()) fail(std::string("Flag '-") + longName + "' needs 1 argument(s)");
                return words[++i];
            };
            auto boolArg = [&](const char* longName, int& out) {
                const MelValue& v = needArg(longName);
                bool b = false;
                if (!boolWord(v, b))
                    fail(std::string("Invalid argument 1 for flag '-") + longName + "'. Expected boolean, got " +
                         (v.isString() ? "string \"" + v.asString() + "\"" : std::string(host::mel::typeName(v.type()))));
                out = b ? 1 : 0;
            };
            if (f == "type" || f == "typ") {
                const MelValue& v = needArg("type");
                if (v.isString()) r.type = v.stringRef();  // into the string's own buffer
                else r.type = v.asString();
            }
            else if (f == "l" || f == "lock") boolArg("lock", r.lock);
            else if (f == "k" || f == "keyable") boolArg("keyable", r.keyable);
            else if (f == "cb" || f == "channelBox") boolArg("channelBox", r.channelBox);
            else if (f == "ca" || f == "caching") boolArg("caching", r.caching);
            else if (f == "s" || f == "size") {
                const MelValue& v = needArg("size");
                if (!v.isNumber()) fail("Invalid argument 1 for flag '-size'. Expected int, got string \"" + v.asString() + "\"");
                r.size = v.asInt();
            } else if (f == "av" || f == "alteredValue") {
                r.altered = true;
            } else if (f == "c" || f == "clamp") {
                // Accepted; values are always clamped to the attribute's range.
            } else if (f == "ch" || f == "capacityHint") {
                const MelValue& v = needArg("capacityHint");
                if (!v.isNumber()) fail("Invalid argument 1 for flag '-capacityHint'. Expected int, got string \"" + v.asString() + "\"");
                r.capacity = true;
                r.capacityHint = v.asInt();
            } else if (havePlug) {
                addWord(i);  // a string value that looks like a flag
            } else {
                fail("Invalid flag '" + w.stringRef() + "'");
            }
            continue;
        }
        if (!havePlug) {
            if (w.isString()) r.plug = w.stringRef();
            else r.plug = w.asString();
            havePlug = true;
        } else {
            addWord(i);
        }
    }
    if (!havePlug) fail("Not enough objects or values.");
    if (inPlace) r.values = Words{count ? words.data() + first : nullptr, count};
    else r.values = Words{r.gathered.data(), r.gathered.size()};
    return r;
}

// Expands the first "[a:b]" of a plug text into one text per index.
// At most `limit` indices: a range cannot name more elements than the
// statement has values for.
std::vector<std::string> expandRange(const std::string& text, std::size_t limit) {
    std::size_t open = 0;
    while ((open = text.find('[', open)) != std::string::npos) {
        std::size_t close = text.find(']', open);
        if (close == std::string::npos) break;
        std::string inner = text.substr(open + 1, close - open - 1);
        std::size_t colon = inner.find(':');
        if (colon != std::string::npos) {
            std::string lo = inner.substr(0, colon), hi = inner.substr(colon + 1);
            auto digits = [](const std::string& s) {
                return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
            };
            if (!digits(lo) || !digits(hi)) fail("No object matches name: " + text);
            if (lo.size() > 10 || hi.size() > 10) fail("The index range of '" + text + "' is out of bounds.");
            long long a = std::stoll(lo), b = std::stoll(hi);
            if (b > 0xffffffffLL) fail("The index range of '" + text + "' is out of bounds.");
            if (b < a) fail("No object matches name: " + text);
            if (static_cast<std::size_t>(b - a) >= limit)
                fail("The range '" + text + "' names " + std::to_string(b - a + 1) +
                     " elements but the statement has data for at most " + std::to_string(limit) + ".");
            std::vector<std::string> out;
            std::string pre = text.substr(0, open + 1), post = text.substr(close);
            for (long long k = a; k <= b; ++k) out.push_back(pre + std::to_string(k) + post);
            return out;
        }
        open = close;
    }
    return {text};
}

// Number from a value word for leaf attribute a (UI units, bool words, enum names).
double numberWord(const MelValue& v, const Attribute* a, std::size_t elementNo) {
    if (v.isNumber()) return v.asFloat();
    std::string s = v.asString();
    bool b = false;
    if (s == "on" || s == "true" || s == "yes" || s == "off" || s == "false" || s == "no") {
        host::mel::parseBoolWord(v, b);
        return b ? 1.0 : 0.0;
    }
    if (a && a->kind == AttrKind::Enum)
        for (const auto& f : a->fields)
            if (f.first == s) return f.second;
    char* end = nullptr;
    double d = std::strtod(s.c_str(), &end);
    if (!s.empty() && end && *end == '\0') return d;
    fail("Error reading data element number " + std::to_string(elementNo) + ": " + s);
}

int countWord(const Words& vals, std::size_t& cur, std::size_t limit) {
    if (cur >= vals.size()) fail("Not enough data was provided.");
    const MelValue& v = vals[cur++];
    double d = numberWord(v, nullptr, cur);
    if (d < 0 || d != std::floor(d) || d > static_cast<double>(limit)) fail("Error reading data element number " + std::to_string(cur) + ": " + v.asString());
    return static_cast<int>(d);
}

void need(const Words& vals, std::size_t cur, std::size_t n) {
    if (vals.size() < cur || vals.size() - cur < n) fail("Not enough data was provided.");
}

bool isNumericTypeName(const std::string& t, int& dims) {
    // Asked for every typed setAttr: the count is the name's last digit.
    static constexpr std::string_view names[] = {"double2", "double3", "double4", "float2", "float3", "long2",
                                                 "long3",   "short2",  "short3",  "int2",   "int3"};
    const std::string_view w(t);
    for (std::string_view n : names)
        if (w == n) {
            dims = n.back() - '0';
            return true;
        }
    return false;
}

Matrix4 matrixFromXform(const std::vector<double>& v) {
    // "xform" form: scale(3) rotate(3, radians) rotateOrder(1) translate(3) ...
    Matrix4 S, T;
    S.m[0][0] = v[0];
    S.m[1][1] = v[1];
    S.m[2][2] = v[2];
    auto rot = [](int axis, double ang) {
        Matrix4 r;
        double c = std::cos(ang), s = std::sin(ang);
        int i = (axis + 1) % 3, j = (axis + 2) % 3;
        r.m[i][i] = c;
        r.m[i][j] = s;
        r.m[j][i] = -s;
        r.m[j][j] = c;
        return r;
    };
    static const int orders[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {1, 0, 2}, {2, 1, 0}};
    int ro = vl2platform::truncToInt(v[6]);
    if (ro < 0 || ro > 5) ro = 0;
    Matrix4 R;
    for (int k = 0; k < 3; ++k) R = R * rot(orders[ro][k], v[3 + orders[ro][k]]);
    T.m[3][0] = v[7];
    T.m[3][1] = v[8];
    T.m[3][2] = v[9];
    return S * R * T;
}

void storeOrFail(MStatus st, const std::string& err, const Plug& p) {
    if (!st) fail(err.empty() ? "Cannot set the value of '" + plugLabel(p) + "'." : err);
}

// Writes one plug from vals[cur...], advancing cur.
void assignPlug(const Plug& p, const std::string& typeGiven, const Words& vals, std::size_t& cur,
                std::vector<std::string>& textWords) {
    Attribute* a = p.attr();
    // Files continue long data in statements without -type (".fc[500:999]"):
    // the attribute's own data type applies.
    const std::string type = typeGiven.empty() && a->kind == AttrKind::Typed && !a->dataType.empty() &&
                                     a->dataType != "string" && !p.isArray()
                                 ? a->dataType
                                 : typeGiven;
    std::string err;
    auto textOf = [&]() -> const std::vector<std::string>& {
        if (textWords.empty())
            for (const MelValue& v : vals) {
                // Data parsers get numbers at full precision (MEL's own text form keeps 6 digits).
                char buf[32];
                if (v.type() == host::mel::Type::Float) std::snprintf(buf, sizeof buf, "%.17g", v.asFloat());
                textWords.push_back(v.type() == host::mel::Type::Float ? std::string(buf) : v.asString());
            }
        return textWords;
    };
    auto typedOk = [&](const std::string& t) {
        if (a->kind == AttrKind::Generic) return true;
        if (a->kind == AttrKind::Typed) return a->dataType.empty() || a->dataType == t;
        return false;
    };
    auto mismatch = [&](const std::string& t) -> void {
        fail("The data type '" + t + "' does not match the type of attribute '" + plugLabel(p) + "'.");
    };
    int dims = 0;
    if (type.empty() || isNumericTypeName(type, dims)) {
        if (p.isArray()) fail("'" + plugLabel(p) + "' is a multi attribute: give an element index.");
        if (a->kind == AttrKind::Matrix || a->kind == AttrKind::FloatMatrix) {
            need(vals, cur, 16);
            Matrix4 m;
            for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = numberWord(vals[cur + i], nullptr, cur + i + 1);
            cur += 16;
            storeOrFail(S().setMatrix(p, m, &err), err, p);
            return;
        }
        if (type.empty() && (a->kind == AttrKind::Typed || a->kind == AttrKind::Generic)) {
            // Strings are taken without -type, as scripts often pass them.
            need(vals, cur, 1);
            const MelValue& v = vals[cur++];
            if (a->kind == AttrKind::Typed && a->dataType != "string" && !a->dataType.empty())
                fail("'" + plugLabel(p) + "' is a data attribute: use setAttr -type \"" + a->dataType + "\".");
            if (a->kind == AttrKind::Generic && v.isNumber()) storeOrFail(S().set(p, scene::Value(v.asFloat()), &err), err, p);
            else storeOrFail(S().setString(p, v.asString(), &err), err, p);
            return;
        }
        if (a->kind == AttrKind::Message) fail("'" + plugLabel(p) + "' is a message attribute and holds no value.");
        if (a->isCompound() && std::all_of(a->children.begin(), a->children.end(), [](const AttrPtr& c) {
                return !c->isCompound() && !c->array;
            })) {
            // Compounds of plain leaves ("t", "r", colours) are most of what
            // scene files set: one child plug is retargeted leaf by leaf
            // rather than a plug built per leaf. Same order as below: read
            // every value, check every leaf, then write.
            const std::size_t n = a->children.size();
            if (dims && static_cast<int>(n) != dims) mismatch(type);
            need(vals, cur, n);
            double small[4];
            std::vector<double> large;
            double* nums = small;
            if (n > 4) {
                large.resize(n);
                nums = large.data();
            }
            for (std::size_t i = 0; i < n; ++i) {
                Attribute* la = a->children[i].get();
                nums[i] = fromUiUnits(unitOf(la), numberWord(vals[cur + i], la, cur + i + 1));
            }
            // Plain unlocked, unconnected leaves: one write for all of them.
            if (S().setLeafNumbers(p, nums, n)) {
                cur += n;
                return;
            }
            Plug leaf = p.child(0u);
            // A leaf is locked when the compound (or a level above) is, or
            // its own slot is: one walk to the compound serves every leaf.
            bool aboveLocked = false;
            const Slot* cs = S().existingSlot(p, &aboveLocked);
            const bool anyInput = !p.node->inputs.empty();
            for (std::size_t i = 0; i < n; ++i) {
                leaf.path.back().attr = a->children[i].get();
                const bool leafLocked = aboveLocked || (cs && i < cs->children.size() && cs->children[i].locked);
                if (leafLocked || (anyInput && !S().sourceOf(leaf).isNull())) checkWritable(leaf);
            }
            for (std::size_t i = 0; i < n; ++i) {
                Attribute* la = a->children[i].get();
                leaf.path.back().attr = la;
                if (!leafIsNumber(la)) {
                    if (la->kind == AttrKind::Typed || la->kind == AttrKind::Generic)
                        storeOrFail(S().setString(leaf, vals[cur + i].asString(), &err), err, leaf);
                    continue;
                }
                storeOrFail(S().setDouble(leaf, nums[i], &err), err, leaf);
            }
            cur += n;
            return;
        }
        std::vector<Plug> leaves;
        leaves.reserve(a->children.size() + 1);
        leafPlugs(p, leaves);
        if (dims && static_cast<int>(leaves.size()) != dims) mismatch(type);
        need(vals, cur, leaves.size());
        std::vector<double> nums;
        nums.reserve(leaves.size());
        for (std::size_t i = 0; i < leaves.size(); ++i)
            nums.push_back(fromUiUnits(unitOf(leaves[i].attr()), numberWord(vals[cur + i], leaves[i].attr(), cur + i + 1)));
        for (const Plug& l : leaves)
            if (!S().sourceOf(l).isNull() || S().isLocked(l)) checkWritable(l);
        for (std::size_t i = 0; i < leaves.size(); ++i) {
            Attribute* la = leaves[i].attr();
            if (!leafIsNumber(la)) {
                if (la->kind == AttrKind::Typed || la->kind == AttrKind::Generic)
                    storeOrFail(S().setString(leaves[i], vals[cur + i].asString(), &err), err, leaves[i]);
                continue;
            }
            storeOrFail(S().setDouble(leaves[i], nums[i], &err), err, leaves[i]);
        }
        cur += leaves.size();
        return;
    }
    if (type == "string") {
        need(vals, cur, 1);
        std::string s = vals[cur++].asString();
        if (a->kind == AttrKind::Enum) {
            for (const auto& f : a->fields)
                if (f.first == s) {
                    storeOrFail(S().setDouble(p, f.second, &err), err, p);
                    return;
                }
            fail("Invalid enum value '" + s + "' for attribute '" + plugLabel(p) + "'.");
        }
        if (!typedOk("string")) mismatch(type);
        storeOrFail(S().setString(p, s, &err), err, p);
        return;
    }
    if (type == "matrix") {
        if (a->kind != AttrKind::Matrix && a->kind != AttrKind::FloatMatrix && !typedOk("matrix")) mismatch(type);
        Matrix4 m;
        if (cur < vals.size() && vals[cur].isString() && vals[cur].stringRef() == "xform") {
            ++cur;
            need(vals, cur, 10);
            std::vector<double> x;
            for (int i = 0; i < 10; ++i) x.push_back(numberWord(vals[cur + i], nullptr, cur + i + 1));
            cur += 10;
            // The rest of the xform form (pivots, shear, orientation) stays as given by files; skip it.
            while (cur < vals.size() && vals[cur].isNumber()) ++cur;
            m = matrixFromXform(x);
        } else {
            need(vals, cur, 16);
            for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = numberWord(vals[cur + i], nullptr, cur + i + 1);
            cur += 16;
        }
        if (a->kind == AttrKind::Matrix || a->kind == AttrKind::FloatMatrix) storeOrFail(S().setMatrix(p, m, &err), err, p);
        else {
            auto d = std::make_shared<MatrixData>();
            d->value = m;
            storeOrFail(S().setData(p, d, &err), err, p);
        }
        return;
    }
    const std::size_t maxItems = 100000000;
    if (type == "stringArray" || type == "componentList") {
        if (!typedOk(type)) mismatch(type);
        int n = countWord(vals, cur, maxItems);
        need(vals, cur, static_cast<std::size_t>(n));
        std::vector<std::string> items;
        for (int i = 0; i < n; ++i) items.push_back(vals[cur++].asString());
        DataPtr d;
        if (type == "stringArray") {
            auto sd = std::make_shared<StringArrayData>();
            sd->values = std::move(items);
            d = sd;
        } else {
            auto cd = std::make_shared<ComponentListData>();
            cd->items = std::move(items);
            d = cd;
        }
        storeOrFail(S().setData(p, d, &err), err, p);
        return;
    }
    if (type == "doubleArray" || type == "Int32Array" || type == "pointArray" || type == "vectorArray") {
        if (!typedOk(type)) mismatch(type);
        int n = countWord(vals, cur, maxItems);
        std::size_t per = type == "pointArray" ? 4 : type == "vectorArray" ? 3 : 1;
        need(vals, cur, static_cast<std::size_t>(n) * per);
        std::vector<double> nums;
        for (std::size_t i = 0; i < static_cast<std::size_t>(n) * per; ++i)
            nums.push_back(numberWord(vals[cur + i], nullptr, cur + i + 1));
        cur += static_cast<std::size_t>(n) * per;
        DataPtr d;
        if (type == "doubleArray") {
            auto x = std::make_shared<DoubleArrayData>();
            x->values = nums;
            d = x;
        } else if (type == "Int32Array") {
            auto x = std::make_shared<Int32ArrayData>();
            for (double v : nums) x->values.push_back(vl2platform::truncToInt(v));
            d = x;
        } else if (type == "pointArray") {
            auto x = std::make_shared<PointArrayData>();
            for (std::size_t i = 0; i < nums.size(); i += 4) x->values.push_back({nums[i], nums[i + 1], nums[i + 2], nums[i + 3]});
            d = x;
        } else {
            auto x = std::make_shared<VectorArrayData>();
            for (std::size_t i = 0; i < nums.size(); i += 3) x->values.push_back({nums[i], nums[i + 1], nums[i + 2]});
            d = x;
        }
        storeOrFail(S().setData(p, d, &err), err, p);
        return;
    }
    if (const DataParser* parser = findDataParser(type)) {
        if (a->kind != AttrKind::Generic && !(a->kind == AttrKind::Typed && (a->dataType.empty() || a->dataType == type)))
            mismatch(type);
        std::string perr;
        std::size_t pos = cur;
        DataPtr d = (*parser)(p, textOf(), pos, &perr);
        if (pos < cur || pos > vals.size()) pos = vals.size();
        cur = pos;
        if (!d) {
            if (!perr.empty()) fail(perr);
            return;
        }
        storeOrFail(S().setData(p, d, &err), err, p);
        return;
    }
    // A data type nobody parses: keep the words so the file saves back as it came.
    if (a->kind == AttrKind::Generic || (a->kind == AttrKind::Typed && (a->dataType.empty() || a->dataType == type))) {
        auto g = std::make_shared<GenericData>();
        g->type = type;
        for (std::size_t i = cur; i < vals.size(); ++i) g->tokens.push_back(vals[i].asString());
        cur = vals.size();
        storeOrFail(S().setData(p, g, &err), err, p);
        return;
    }
    fail("Unknown data type '" + type + "' for attribute '" + plugLabel(p) + "'.");
}

// The statement again, for attributes kept as text ("setAttr ... \".a[2].b\" 1").
std::string statementText(const SetAttrArgs& args, const std::string& plugText) {
    std::string t = "setAttr";
    auto onOff = [&](const char* f, int v) {
        if (v >= 0) t += std::string(" ") + f + (v ? " on" : " off");
    };
    onOff("-k", args.keyable);
    onOff("-cb", args.channelBox);
    onOff("-l", args.lock);
    if (args.altered) t += " -av";
    if (args.capacity) t += " -ch " + std::to_string(args.capacityHint);
    if (args.size >= 0) t += " -s " + std::to_string(args.size);
    t += " " + host::files::melQuote(plugText);
    if (!args.type.empty()) t += " -type " + host::files::melQuote(args.type);
    for (const MelValue& v : args.values) t += " " + (v.isNumber() ? v.asString() : host::files::melQuote(v.asString()));
    return t;
}

// File loading keeps attributes the node type does not have: a plain name
// becomes a generic dynamic attribute holding the value, anything with
// element or child paths is kept as the statement itself. Nodes of unknown
// types were warned about once when created; known types warn once per
// type and attribute.
bool keepUnknownAttribute(const std::string& text, const SetAttrArgs& args, CommandContext& ctx) {
    std::size_t dot = text.find('.');
    std::vector<Node*> nodes;
    std::string attr;
    if (dot == 0) {
        nodes = selectedNodes();
        attr = text.substr(1);
    } else if (dot != std::string::npos) {
        if (Node* n = tryFindNode(text.substr(0, dot))) nodes.push_back(n);
        attr = text.substr(dot + 1);
    }
    if (nodes.empty() || attr.empty()) return false;
    // A node of a known type that has the attribute refused the statement on
    // its merits; kept, it would be saved and refused again on reopening.
    // (An attribute kept from the file itself is no such refusal, nor is a
    // path through a real attribute to a child this host does not know:
    // ".ip[0].gtg", a deformer's component tags of later versions.)
    std::vector<std::string> names;
    for (std::size_t b = 0; b < attr.size();) {
        std::size_t e = attr.find_first_of(".[", b);
        names.push_back(attr.substr(b, e == std::string::npos ? std::string::npos : e - b));
        if (e == std::string::npos) break;
        if (attr[e] == '[') {
            std::size_t close = attr.find(']', e);
            if (close == std::string::npos) break;
            e = close + 1;
            if (e < attr.size() && attr[e] == '.') ++e;
        } else {
            ++e;
        }
        b = e;
    }
    for (Node* n : nodes) {
        if (!n->unknownType.empty()) continue;
        bool allReal = !names.empty();
        for (const std::string& nm : names) {
            if (nm.empty()) continue;
            const Attribute* a = n->attribute(nm);
            allReal = allReal && a && a->kind != AttrKind::Generic;
        }
        if (allReal) return false;
    }
    // Nothing to set is refused as it is on a real attribute: kept, it would be
    // saved after the value a later statement gives and refused on reopening.
    if (setsNothing(args)) fail("Not enough data was provided.");
    bool simple = std::all_of(attr.begin(), attr.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    }) && !std::isdigit(static_cast<unsigned char>(attr[0]));
    // The warning names the first name the node does not have.
    std::string firstName = attr.substr(0, attr.find_first_of(".["));
    if (!nodes.empty() && nodes[0]->unknownType.empty())
        for (const std::string& nm : names)
            if (!nm.empty() && !nodes[0]->attribute(nm)) {
                firstName = nm;
                break;
            }
    for (Node* n : nodes) {
        if (n->unknownType.empty()) {
            if (records::UnknownSummary* sum = records::unknownSummary())
                sum->noteAttribute(records::isImplicitDefault(n) ? std::string() : n->typeName(), firstName);
            else
                ctx.warning("Unknown attribute '" + firstName + "' on nodes of type '" + n->typeName() +
                            "'; its values are kept as they are.");
        }
        // A size or flags alone ("setAttr -s 4 \".s\"") makes no attribute:
        // the statement itself is what saving must say again.
        if (!simple || n->attribute(attr) || args.values.empty()) {
            records::keepNodeStatement(n, statementText(args, "." + attr));
            continue;
        }
        AttrPtr g = makeGeneric(attr, attr);
        g->dynamic = true;
        if (!n->addAttribute(g)) {
            records::keepNodeStatement(n, statementText(args, "." + attr));
            continue;
        }
        Plug p = n->plug(attr);
        std::string err;
        if (args.values.size() == 1 && args.type.empty() && args.values[0].isNumber()) {
            S().set(p, scene::Value(args.values[0].asFloat()), &err);
        } else if (args.values.size() == 1 && (args.type.empty() || args.type == "string")) {
            S().setString(p, args.values[0].asString(), &err);
        } else if (!args.values.empty() || emptyUnknownData(args)) {
            auto gd = std::make_shared<GenericData>();
            gd->type = args.type;
            for (const MelValue& v : args.values) gd->tokens.push_back(v.asString());
            S().setData(p, gd, &err);
        }
        if (args.lock == 1) S().setLocked(p, true);
    }
    return true;
}

// Numbers for a plain numeric plug, written in one go: the values are
// exactly one plain number per leaf and the leaves take them without
// question. False, with nothing written, for anything else (words to
// convert, type names to check, locks, connections): assignPlug then gives
// the answer and the error texts.
bool assignNumbersDirect(const Plug& p, const std::string& type, const Words& vals) {
    Attribute* a = p.attr();
    if (!leafIsNumber(a) || p.isArray() || p.node->locked || !a->writable) return false;
    const std::size_t n = a->isCompound() ? a->children.size() : 1;
    if (vals.size() != n || n > 4) return false;
    int dims = 0;
    if (!type.empty() && (!isNumericTypeName(type, dims) || static_cast<std::size_t>(dims) != n)) return false;
    double nums[4];
    for (std::size_t i = 0; i < n; ++i) {
        if (!vals[i].isNumber()) return false;
        const Attribute* la = a->isCompound() ? a->children[i].get() : a;
        nums[i] = fromUiUnits(unitOf(la), vals[i].asFloat());
    }
    return S().setLeafNumbers(p, nums, n);
}

}  // namespace

MelValue setAttrCmd(CommandContext& ctx) {
    SetAttrArgs args = parseSetAttr(ctx.args());
    // Scene files name one plain plug per statement: it is resolved in
    // place, without a list, into storage kept from the last statement (a
    // setAttr run from inside another one gets its own).
    static Plug spare;
    static bool spareInUse = false;
    struct Lease {
        Plug own;
        Plug* plug;
        bool leased;
        Lease() : plug(spareInUse ? &own : &spare), leased(!spareInUse) {
            spareInUse = true;
            plug->node = nullptr;
            plug->path.clear();
        }
        ~Lease() {
            if (leased) spareInUse = false;
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
    } lease;
    Plug& single = *lease.plug;
    const bool one = plainPlug(args.plug, single);
    std::vector<std::string> ranged;
    std::vector<Plug> targets;
    if (!one) {
        const std::size_t rangeLimit = args.values.empty() ? (std::size_t(1) << 20) : args.values.size();
        if (args.plug.find('[') != std::string::npos) ranged = expandRange(args.plug, rangeLimit);
        if (args.size >= 0 && ranged.size() > 1 && static_cast<std::size_t>(args.size) < ranged.size())
            fail("The size " + std::to_string(args.size) + " given with -s is smaller than the range '" + args.plug + "'.");
        try {
            if (ranged.size() <= 1) {
                targets = plugsFor(ranged.empty() ? args.plug : ranged[0]);
            } else {
                for (const std::string& t : ranged) {
                    std::vector<Plug> ps = plugsFor(t);
                    targets.insert(targets.end(), ps.begin(), ps.end());
                }
            }
        } catch (const CommandError&) {
            if (createUnknownNodes() && keepUnknownAttribute(args.plug, args, ctx)) return MelValue();
            throw;
        }
    }
    const std::size_t nTexts = ranged.empty() ? 1 : ranged.size();
    const Plug* tb = one ? &single : targets.data();
    const std::size_t tn = one ? 1 : targets.size();
    const Plug* te = tb + tn;
    if (tn == 0) fail("No object matches name: " + args.plug);
    bool hasValues = !args.values.empty() || emptyUnknownData(args);
    if (setsNothing(args)) fail("Not enough data was provided.");
    if (!hasValues && args.lock < 0 && args.keyable < 0 && args.channelBox < 0 && args.size < 0 && args.caching < 0)
        return MelValue();  // -av or -ch alone
    if (args.lock == 0)
        for (const Plug* p = tb; p != te; ++p) S().setLocked(*p, false);
    if (hasValues && !(one && assignNumbersDirect(single, args.type, args.values))) {
        for (const Plug* p = tb; p != te; ++p) {
            if (p->attr() && !p->attr()->writable) fail("The attribute '" + plugLabel(*p) + "' is not writable.");
            checkWritable(*p);
        }
        // Every target takes its share of the values in turn.
        std::vector<std::string> textWords;
        std::size_t cur = 0;
        for (std::size_t i = 0; i < tn; ++i) {
            const Plug& target = tb[i];
            std::size_t start = cur;
            if (cur >= args.values.size() && !emptyUnknownData(args)) fail("Not enough data was provided.");
            if (target.isArray() && args.type.empty() && nTexts > 1 && leafIsNumber(target.attr()) &&
                !target.attr()->isCompound()) {
                // ".wl[0:7].w" 1 0 1 ...: per element of the range, the count
                // of the multi's entries, then index and value of each.
                int count = countWord(args.values, cur, args.values.size());
                need(args.values, cur, static_cast<std::size_t>(count) * 2);
                for (int k = 0; k < count; ++k) {
                    int index = countWord(args.values, cur, 0x7fffffff);
                    Plug e = target.element(static_cast<unsigned>(index));
                    std::size_t at = cur;
                    assignPlug(e, std::string(), args.values, at, textWords);
                    cur = at;
                }
                continue;
            }
            assignPlug(target, args.type, args.values, cur, textWords);
            // Plugs of several selected nodes each take the same words.
            if (args.plug[0] == '.' && nTexts == 1 && tn > 1) cur = start;
        }
        bool shared = args.plug[0] == '.' && nTexts == 1 && tn > 1;
        if (!shared && cur < args.values.size()) {
            fail("Too many data elements were provided: " + std::to_string(args.values.size() - cur) +
                 " left over for '" + args.plug + "'.");
        }
    }
    if (args.size >= 0 && !hasValues) {
        for (const Plug* p = tb; p != te; ++p) {
            if (!p->isArray()) continue;
            // A size alone only announces elements that later statements
            // fill; a few are made, absurd sizes allocate nothing.
            for (int i = 0; i < args.size && i < 4096; ++i) S().slot(p->element(static_cast<unsigned>(i)), true);
        }
    }
    for (const Plug* p = tb; p != te; ++p) {
        if (args.keyable >= 0) setPlugKeyable(*p, args.keyable != 0);
        if (args.channelBox >= 0) setPlugChannelBox(*p, args.channelBox != 0);
        if (args.caching >= 0 && p->attr()->dynamic) p->attr()->cached = args.caching != 0;
        if (args.lock == 1) S().setLocked(*p, true);
    }
    S().touch();
    return MelValue();
}

}  // namespace host::scene::cmds
