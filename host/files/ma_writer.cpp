/*
 * Writes the current scene as Maya ASCII text: a header, then one createNode statement per node
 * with its attribute lines, then instances, connections, kept records, node locks and the
 * selection. Writer builds the text in out_ in that order; `run()` is its only entry and must run
 * once per Writer. With a FILE, the text is written out in 1 MiB blocks as it grows.
 * writeMayaAsciiFile writes to a temporary file next to the target and renames it over the path
 * only when every write and the close succeeded.
 */
#include "files/ma_writer.h"

#include "files/ma_hooks.h"
#include "mel/interpreter.h"
#include "scene/commands/cmd_common.h"
#include "scene/commands/file_records.h"
#include "scene/commands/scene_commands.h"
#include "scene/core/scene.h"

#include <platform/number_casts.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <set>
#include <unistd.h>

namespace host::files {

using namespace host::scene;

// Wraps t in double quotes and escapes quote, backslash, newline, tab and carriage return, so a"b
// becomes "a\"b"; every other byte passes through unchanged.
std::string melQuote(const std::string& t) {
    std::string r;
    r.reserve(t.size() + 2);
    r += '"';
    for (char c : t) {
        switch (c) {
        case '"': r += "\\\""; break;
        case '\\': r += "\\\\"; break;
        case '\n': r += "\\n"; break;
        case '\t': r += "\\t"; break;
        case '\r': r += "\\r"; break;
        default: r += c;
        }
    }
    r += '"';
    return r;
}

std::string formatNumber(double v) {
    if (std::isnan(v)) return "0";  // not representable in MEL; files never hold it
    if (std::isinf(v)) return v > 0 ? "1e+308" : "-1e+308";
    if (v == 0) return "0";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// The float overload gives the shortest text for the float itself, so 0.1f prints "0.1" instead of
// the longer digits of its widened double. Infinities are clamped to ±1e+38.
std::string formatFloatNumber(float v) {
    if (std::isnan(v)) return "0";
    if (std::isinf(v)) return v > 0 ? "1e+38" : "-1e+38";
    if (v == 0) return "0";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

namespace {

// Integer types, whose values leafWords writes as whole numbers through roundTo.
bool isIntType(NumericType t) {
    switch (t) {
    case NumericType::kByte:
    case NumericType::kChar:
    case NumericType::kShort:
    case NumericType::k2Short:
    case NumericType::k3Short:
    case NumericType::kLong:
    case NumericType::k2Long:
    case NumericType::k3Long:
    case NumericType::kInt64: return true;
    default: return false;
    }
}
// Single-precision types, whose values leafWords formats through formatFloatNumber.
bool isFloatType(NumericType t) {
    return t == NumericType::kFloat || t == NumericType::k2Float || t == NumericType::k3Float;
}

// Words of kept statements: flags ("-ln", "-nodeType") bare, anything else
// quoted, so a string that merely begins with '-' is read back as a string.
std::string flagOrQuoted(const std::string& w) {
    // A word counts as a flag only when it is '-', then a letter, then letters or digits: "-ln"
    // stays bare, while "-1" and "-a b" are quoted.
    bool flag = w.size() > 1 && w[0] == '-' && std::isalpha(static_cast<unsigned char>(w[1]));
    for (std::size_t i = 1; flag && i < w.size(); ++i) flag = std::isalnum(static_cast<unsigned char>(w[i])) != 0;
    return flag ? w : melQuote(w);
}

// Words of data values: bare when MEL reads them back unchanged, else quoted.
std::string token(const std::string& t) {
    // An empty value becomes a quoted empty string, because a bare empty word would leave no token
    // at all.
    if (t.empty()) return "\"\"";
    // "-x" would read as a flag, so it is quoted; "-1.5" stays bare because its second character
    // is not a letter. Any character outside letters, digits and . - + _ forces quoting, so "a b"
    // is quoted.
    bool bare = !(t[0] == '-' && t.size() > 1 && std::isalpha(static_cast<unsigned char>(t[1])));
    for (char c : t)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == '_')) bare = false;
    return bare ? t : melQuote(t);
}

// Single-use writer; its state is shared across the whole run: out_ holds text not yet written,
// written_ records which nodes have a createNode line, and locked_ collects nodes to lock at the
// end.
class Writer {
public:
    // With a file, the text goes out in large blocks as it is made, so a
    // big scene is never held twice; without one, run() returns it all.
    explicit Writer(const MaWriteOptions& o, std::FILE* file = nullptr) : opt_(o), file_(file) {}
    std::string run();
    // Becomes true at the first short fwrite and stays true; put skips every write after that.
    bool writeFailed() const { return failed_; }

private:
    void header();
    void nodes();
    bool nodeBody(Node* n, std::vector<std::string>& body);
    void addAttrLines(Node* n, Attribute* a, const std::string& parentLong, std::vector<std::string>& body);
    void values(Node* n, Attribute* a, const Slot& slot, const std::string& path, std::vector<std::string>& body);
    void arrayValues(Node* n, Attribute* a, const Slot& slot, const std::string& path, std::vector<std::string>& body);
    bool leafWords(Attribute* a, const Slot& slot, std::string& words, bool& differs, std::string& typeFlag);
    bool internalValue(Node* n, Attribute* a, std::vector<std::string>& body);
    bool dataWords(const DataPtr& d, std::string& words, std::string& typeFlag);
    void flagLines(Node* n, Attribute* a, const std::string& path, std::vector<std::string>& body);
    // Full DAG paths: short names may repeat in the hierarchy.
    std::string nameOf(const Node* n) const { return n->isDag() ? n->fullPath() : n->name; }
    void warn(const std::string& msg) { host::mel::interpreter().warning(msg); }

    // One statement line; long ones (a mesh's faces) go straight to the file.
    void line(const std::string& l) {
        // A line of at least kBlock bytes first flushes out_, which keeps the order of the text,
        // and is then written directly without being copied into out_.
        if (file_ && l.size() >= kBlock) {
            flush();
            put(l.data(), l.size());
            put("\n", 1);
            return;
        }
        out_ += l;
        out_ += '\n';
        spill();
    }
    void spill() {
        // Only with a file: without one the whole text stays in out_ for run() to return.
        if (file_ && out_.size() >= kBlock) flush();
    }
    void flush() {
        put(out_.data(), out_.size());
        out_.clear();
    }
    void put(const char* p, std::size_t n) {
        // After the first failure, no further bytes are written; empty writes are skipped.
        if (!failed_ && n && std::fwrite(p, 1, n, file_) != n) failed_ = true;
    }
    static constexpr std::size_t kBlock = std::size_t(1) << 20;

    // Held by reference, so the options must outlive the Writer; both callers keep them alive for
    // the whole run.
    const MaWriteOptions& opt_;
    std::FILE* file_;
    bool failed_ = false;
    std::string out_;
    // Nodes already given a createNode line. A parent is named with -p, and a connection written,
    // only when its nodes are in this set.
    std::set<const Node*> written_;
    // Nodes to lock, collected by nodeBody and written as lockNode lines after every other
    // statement.
    std::vector<const Node*> locked_;
};

void Writer::header() {
    // Only the part after the last '/' goes into the //Name line.
    std::string name = opt_.fileName;
    auto slash = name.rfind('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    char date[128] = "";
    std::time_t now = std::time(nullptr);
    std::tm tmv{};
    // Local time, filled into tmv by the reentrant localtime_r.
    localtime_r(&now, &tmv);
    std::strftime(date, sizeof date, "%a, %b %d, %Y %I:%M:%S %p", &tmv);
    // The version stands in a comment and a string: nothing but a plain word there.
    std::string version = opt_.version;
    // Any character outside letters, digits and . _ - makes the whole version fall back, so "2022
    // beta" becomes "2020".
    if (version.empty() || version.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-") != std::string::npos)
        version = "2020";
    out_ += "//Maya ASCII " + version + " scene\n";
    out_ += "//Name: " + name + "\n";
    out_ += std::string("//Last modified: ") + date + "\n";
    out_ += "//Codeset: UTF-8\n";
    // Reference-depth entries are written as statements exactly as given.
    for (const std::string& d : opt_.referenceDepth) out_ += d + ";\n";
    // Each reference becomes one `file -r` statement with its optional flags first and the quoted
    // path last.
    for (const MaReference& r : opt_.references) {
        std::string s = "file -r";
        if (!r.ns.empty()) s += " -ns " + melQuote(r.ns);
        if (r.deferred) s += " -dr 1";
        if (!r.referenceNode.empty()) s += " -rfn " + melQuote(r.referenceNode);
        if (!r.options.empty()) s += " -op " + melQuote(r.options);
        if (!r.type.empty()) s += " -typ " + melQuote(r.type);
        out_ += s + " " + melQuote(r.path) + ";\n";
    }
    out_ += "requires maya " + melQuote(version) + ";\n";
    for (const auto& words : opt_.requires) {
        std::string s = "requires";
        for (const std::string& w : words) s += " " + flagOrQuoted(w);
        out_ += s + ";\n";
    }
    // Runs a unit query through the interpreter; a failed query gives an empty string, and the
    // default unit below is used.
    auto q = [](const char* cmd) {
        host::mel::ExecResult r = host::mel::interpreter().execute(cmd, std::string(), false);
        return r.ok ? r.value.asString() : std::string();
    };
    std::string lin = q("currentUnit -q -l -f"), ang = q("currentUnit -q -a -f"), tim = q("currentUnit -q -t");
    out_ += "currentUnit -l " + (lin.empty() ? std::string("centimeter") : lin) + " -a " +
            (ang.empty() ? std::string("degree") : ang) + " -t " + (tim.empty() ? std::string("film") : tim) + ";\n";
    // An "application" entry is added only when the options have none, and it goes before the
    // given entries.
    bool haveApplication = false;
    for (const auto& kv : opt_.fileInfo) haveApplication |= kv.first == "application";
    if (!haveApplication) out_ += "fileInfo \"application\" \"maya\";\n";
    for (const auto& kv : opt_.fileInfo) out_ += "fileInfo " + melQuote(kv.first) + " " + melQuote(kv.second) + ";\n";
    // The words alternate flag and value; i + 1 < size drops an odd last word, so with 5 words
    // only pairs 0-1 and 2-3 are written.
    for (const auto& ds : records::dataStructures()) {
        std::string s = "dataStructure";
        for (std::size_t i = 0; i + 1 < ds.size(); i += 2) s += " " + ds[i] + " " + melQuote(ds[i + 1]);
        out_ += s + ";\n";
    }
}

// One addAttr line per dynamic attribute, then its children recursively with -p naming the
// parent's long name; the parent's line comes first, so it exists before its children name it.
void Writer::addAttrLines(Node* n, Attribute* a, const std::string& parentLong, std::vector<std::string>& body) {
    if (a->kind == AttrKind::Generic) return;  // unknown attributes come back from their values
    std::string s = "\taddAttr -ci true";
    if (a->shortName != a->name) s += " -sn " + melQuote(a->shortName);
    s += " -ln " + melQuote(a->name);
    switch (a->kind) {
    // A typed attribute without a data type is declared as a string.
    case AttrKind::Typed: s += " -dt " + melQuote(a->dataType.empty() ? std::string("string") : a->dataType); break;
    case AttrKind::Compound: s += " -at \"compound\" -nc " + std::to_string(a->children.size()); break;
    default:
        s += " -at " + melQuote(a->typeString());
        if (a->isCompound()) s += " -nc " + std::to_string(a->children.size());
        break;
    }
    if (a->array) s += " -m";
    // -im false is written only for arrays whose index does not matter.
    if (a->array && !a->indexMatters) s += " -im false";
    UnitType u = cmds::unitOf(a);
    // Limits and defaults are written in the UI units of the attribute's unit type, converted by
    // toUiUnits.
    auto ui = [&](double v) { return formatNumber(toUiUnits(u, v)); };
    if (a->hasMin) s += " -min " + ui(a->minValue);
    if (a->hasMax) s += " -max " + ui(a->maxValue);
    if (a->hasSoftMin) s += " -smn " + ui(a->softMinValue);
    if (a->hasSoftMax) s += " -smx " + ui(a->softMaxValue);
    // A zero default is left out, as are defaults of compound and typed attributes.
    if (a->defaultNumber != 0 && !a->isCompound() && a->kind != AttrKind::Typed) s += " -dv " + ui(a->defaultNumber);
    // An explicit "=n" appears only when a field's value does not follow the previous value plus
    // one: fields a=0, b=1, c=5, d=6 give "a:b:c=5:d".
    if (a->kind == AttrKind::Enum) {
        std::string en;
        int expect = 0;
        for (const auto& f : a->fields) {
            if (!en.empty()) en += ":";
            en += f.first;
            if (f.second != expect) en += "=" + std::to_string(f.second);
            expect = f.second + 1;
        }
        s += " -en " + melQuote(en);
    }
    if (a->keyable) s += " -k true";
    if (a->hidden) s += " -h true";
    if (!a->storable) s += " -s false";
    if (!a->readable) s += " -r false";
    if (!a->writable) s += " -w false";
    if (cmds::usedAsColor(a)) s += " -uac";
    if (const records::AttrFileFlags* ff = records::attrFileFlags(a)) {
        if (ff->internalSet) s += " -is true";
        if (!ff->binaryTag.empty()) s += " -bt " + melQuote(ff->binaryTag);
    }
    if (!parentLong.empty()) s += " -p " + melQuote(parentLong);
    body.push_back(s + ";");
    // Children get this attribute's long name as their -p parent.
    for (const AttrPtr& c : a->children) addAttrLines(n, c.get(), a->name, body);
}

// The type flag defaults to the data's typeName. Arrays are written as a count followed by their
// elements, points and vectors as all their components, and a matrix as 16 numbers in row order.
// Generic data takes its own type and quotes tokens through token(); anything else needs a
// registered formatter, and false (no formatter, or the formatter failed) makes leafWords warn and
// drop the value.
bool Writer::dataWords(const DataPtr& d, std::string& w, std::string& typeFlag) {
    typeFlag = d->typeName();
    if (auto* s = dynamic_cast<StringData*>(d.get())) {
        w = melQuote(s->value);
    } else if (auto* sa = dynamic_cast<StringArrayData*>(d.get())) {
        w = std::to_string(sa->values.size());
        for (const auto& x : sa->values) w += " " + melQuote(x);
    } else if (auto* cl = dynamic_cast<ComponentListData*>(d.get())) {
        w = std::to_string(cl->items.size());
        for (const auto& x : cl->items) w += " " + melQuote(x);
    } else if (auto* da = dynamic_cast<DoubleArrayData*>(d.get())) {
        w = std::to_string(da->values.size());
        for (double x : da->values) w += " " + formatNumber(x);
    } else if (auto* ia = dynamic_cast<Int32ArrayData*>(d.get())) {
        w = std::to_string(ia->values.size());
        for (int x : ia->values) w += " " + std::to_string(x);
    } else if (auto* pa = dynamic_cast<PointArrayData*>(d.get())) {
        w = std::to_string(pa->values.size());
        for (const auto& p : pa->values)
            for (double x : p) w += " " + formatNumber(x);
    } else if (auto* va = dynamic_cast<VectorArrayData*>(d.get())) {
        w = std::to_string(va->values.size());
        for (const auto& p : va->values)
            for (double x : p) w += " " + formatNumber(x);
    } else if (auto* md = dynamic_cast<MatrixData*>(d.get())) {
        for (int i = 0; i < 16; ++i) w += (i ? " " : "") + formatNumber(md->value.m[i / 4][i % 4]);
    } else if (auto* g = dynamic_cast<GenericData*>(d.get())) {
        typeFlag = g->type;
        for (std::size_t i = 0; i < g->tokens.size(); ++i) w += (i ? " " : "") + token(g->tokens[i]);
    } else if (const DataFormatter* f = findDataFormatter(d->typeName())) {
        std::vector<std::string> words;
        if (!(*f)(*d, words)) return false;
        for (std::size_t i = 0; i < words.size(); ++i) w += (i ? " " : "") + words[i];
    } else {
        return false;
    }
    return true;
}

// One value: its words, whether it differs from the attribute's default and
// the -type it needs. False: nothing storable.
bool Writer::leafWords(Attribute* a, const Slot& slot, std::string& w, bool& differs, std::string& typeFlag) {
    // differs starts true, so data values are always written; doubles, strings and matrices
    // compare against the attribute's default.
    typeFlag.clear();
    differs = true;
    const Value& v = slot.value;
    if (const double* d = std::get_if<double>(&v)) {
        // Kept attributes have no default a reader would fall back to.
        differs = *d != a->defaultNumber || a->kind == AttrKind::Generic;
        // The double is formatted by attribute kind: unit attributes in UI units, enums and
        // integer types through roundTo, booleans as yes/no (1.0 gives "yes"), and float types
        // through formatFloatNumber.
        if (a->kind == AttrKind::Unit) w = formatNumber(toUiUnits(a->unit, *d));
        else if (a->kind == AttrKind::Enum) w = std::to_string(vl2platform::roundTo<long long>(*d));
        else if (a->kind == AttrKind::Numeric && a->numeric == NumericType::kBoolean) w = *d != 0 ? "yes" : "no";
        else if (a->kind == AttrKind::Numeric && isIntType(a->numeric)) w = std::to_string(vl2platform::roundTo<long long>(*d));
        else if (a->kind == AttrKind::Numeric && isFloatType(a->numeric)) w = formatFloatNumber(vl2platform::toFloat(*d));
        else w = formatNumber(*d);
        return true;
    }
    if (const std::string* s = std::get_if<std::string>(&v)) {
        // Strings always get -type "string".
        differs = *s != a->defaultString || a->kind == AttrKind::Generic;
        typeFlag = "string";
        w = melQuote(*s);
        return true;
    }
    if (const Matrix4* m = matrixIf(v)) {
        differs = *m != a->defaultMatrix;
        typeFlag = "matrix";
        w.clear();
        for (int i = 0; i < 16; ++i) w += (i ? " " : "") + formatNumber(m->m[i / 4][i % 4]);
        return true;
    }
    if (const DataPtr* dp = std::get_if<DataPtr>(&v)) {
        // A null data pointer has nothing to write.
        if (!*dp) return false;
        w.clear();
        if (!dataWords(*dp, w, typeFlag)) {
            warn("The data of type '" + (*dp)->typeName() + "' cannot be written; it is left out.");
            return false;
        }
        return true;
    }
    // Any other value alternative counts as nothing storable.
    return false;
}

// True when the slot or any of its children or elements holds a value or a lock; it lets values()
// skip untouched attributes without building any text.
bool anyValue(const Slot& s) {
    if (s.hasValue || s.locked) return true;
    for (const Slot& c : s.children)
        if (anyValue(c)) return true;
    for (const auto& e : s.elements)
        if (anyValue(e.second)) return true;
    return false;
}

// A non-array compound of Numeric or Unit kind whose children are all plain numeric, unit or enum
// scalars, so its whole value fits one setAttr -type statement.
bool numericCompound(const Attribute* a) {
    if (!a->isCompound() || a->array) return false;
    for (const AttrPtr& c : a->children)
        if (c->array || c->isCompound() ||
            !(c->kind == AttrKind::Numeric || c->kind == AttrKind::Unit || c->kind == AttrKind::Enum))
            return false;
    return a->kind == AttrKind::Numeric || a->kind == AttrKind::Unit;
}

// Words of a numeric compound's children; false when none was set.
bool compoundWords(Writer* self, Attribute* a, const Slot& slot, std::string& w, bool& differs,
                   bool (Writer::*leaf)(Attribute*, const Slot&, std::string&, bool&, std::string&)) {
    // An unset child writes its nonzero default or "0": with x set to 2, y unset with default 0
    // and z unset with default 1, the words are "2 0 1". Only set children count toward differs
    // and the result. The member pointer lets this free function call the private leafWords.
    bool any = false;
    differs = false;
    w.clear();
    for (std::size_t i = 0; i < a->children.size(); ++i) {
        Attribute* c = a->children[i].get();
        std::string cw = "0", tf;
        bool d = false;
        if (i < slot.children.size() && slot.children[i].hasValue) {
            if ((self->*leaf)(c, slot.children[i], cw, d, tf)) any = true;
            differs |= d;
        } else if (c->defaultNumber != 0) {
            Slot dummy;
            dummy.value = c->defaultNumber;
            (self->*leaf)(c, dummy, cw, d, tf);
        }
        w += (i ? " " : "") + cw;
    }
    return any;
}

void Writer::values(Node* n, Attribute* a, const Slot& slot, const std::string& path, std::vector<std::string>& body) {
    // Untouched attributes give no lines at all.
    if (!anyValue(slot)) return;
    if (a->array) {
        arrayValues(n, a, slot, path, body);
    } else if (numericCompound(a)) {
        std::string w;
        bool differs = false;
        // The whole compound is written only when some set child differs from its default.
        if (compoundWords(this, a, slot, w, differs, &Writer::leafWords) && differs)
            body.push_back("\tsetAttr " + melQuote(path) + " -type " + melQuote(a->typeString()) + " " + w + ";");
        // Locks of single children (".tx" of a locked translate X).
        for (std::size_t i = 0; i < a->children.size() && i < slot.children.size(); ++i)
            if (slot.children[i].locked)
                body.push_back("\tsetAttr -l on " + melQuote(path + "." + a->children[i]->shortName) + ";");
    } else if (a->isCompound()) {
        // Other compounds recurse child by child, extending the path by each child's short name.
        for (std::size_t i = 0; i < a->children.size() && i < slot.children.size(); ++i)
            values(n, a->children[i].get(), slot.children[i], path + "." + a->children[i]->shortName, body);
    } else if (slot.hasValue) {
        std::string w, tf;
        bool differs = false;
        if (leafWords(a, slot, w, differs, tf) && differs)
            body.push_back("\tsetAttr " + melQuote(path) + (tf.empty() ? "" : " -type " + melQuote(tf)) + " " + w + ";");
    }
    // The lock follows the value lines of this slot, so the file sets the value before locking it.
    if (slot.locked) body.push_back("\tsetAttr -l on " + melQuote(path) + ";");
}

// Elements of a multi: runs of consecutive numeric elements as one ranged
// statement, everything else element by element.
void Writer::arrayValues(Node* n, Attribute* a, const Slot& slot, const std::string& path, std::vector<std::string>& body) {
    // scalar: plain numeric-like elements; packed also admits numeric compounds with flat
    // children. Packed elements go into ranged runs, and every other element is written one by
    // one.
    const bool scalar = !a->isCompound() && (a->kind == AttrKind::Numeric || a->kind == AttrKind::Unit || a->kind == AttrKind::Enum);
    const bool packed = scalar || (a->isCompound() && (a->kind == AttrKind::Numeric || a->kind == AttrKind::Unit) &&
                                   [&] {
                                       for (const AttrPtr& c : a->children)
                                           if (c->array || c->isCompound()) return false;
                                       return true;
                                   }());
    auto it = slot.elements.begin();
    while (it != slot.elements.end()) {
        // Unlike values(), these element values are written even when they equal the default.
        if (!packed) {
            const std::string ep = path + "[" + std::to_string(it->first) + "]";
            if (a->isCompound()) {
                for (std::size_t i = 0; i < a->children.size() && i < it->second.children.size(); ++i)
                    values(n, a->children[i].get(), it->second.children[i], ep + "." + a->children[i]->shortName, body);
            } else if (it->second.hasValue) {
                std::string w, tf;
                bool differs = false;
                if (leafWords(a, it->second, w, differs, tf))
                    body.push_back("\tsetAttr " + melQuote(ep) + (tf.empty() ? "" : " -type " + melQuote(tf)) + " " + w + ";");
            }
            if (it->second.locked) body.push_back("\tsetAttr -l on " + melQuote(ep) + ";");
            ++it;
            continue;
        }
        // A run of consecutive elements that hold values.
        auto first = it;
        unsigned count = 0;
        std::string words;
        while (it != slot.elements.end() && it->first == first->first + count &&
               (it->second.hasValue || anyValue(it->second))) {
            std::string w, tf;
            bool differs = false;
            if (scalar) {
                // An element whose words cannot be made ends the run; the next pass starts at that
                // element, and count == 0 there skips it.
                if (!leafWords(a, it->second, w, differs, tf)) break;
            } else {
                compoundWords(this, a, it->second, w, differs, &Writer::leafWords);
            }
            words += " " + w;
            ++count;
            ++it;
        }
        // Advancing here keeps an element that cannot start a run from stopping the loop for good.
        if (count == 0) {
            ++it;
            continue;
        }
        std::string target = path + "[" + std::to_string(first->first) +
                             (count > 1 ? ":" + std::to_string(first->first + count - 1) : std::string()) + "]";
        std::string s = "\tsetAttr";
        // -s is written only for runs of more than one element.
        if (count > 1) s += " -s " + std::to_string(count);
        s += " " + melQuote(target);
        if (!scalar) s += " -type " + melQuote(a->typeString());
        body.push_back(s + words + ";");
        // Locks of elements in the run follow the ranged value line.
        for (auto e = first; e != it; ++e)
            if (e->second.locked)
                body.push_back("\tsetAttr -l on " + melQuote(path + "[" + std::to_string(e->first) + "]") + ";");
    }
}

// Keyable / channel-box states that differ from the attribute's own.
void Writer::flagLines(Node* n, Attribute* a, const std::string& path, std::vector<std::string>& body) {
    // Arrays and generic attributes are skipped; a path that does not resolve writes nothing.
    if (a->array || a->kind == AttrKind::Generic) return;
    Plug p;
    std::string err;
    // The leading '.' is stripped before parsing the path against the node.
    if (!host::scene::scene().parseAttrPath(n, path.substr(1), p, &err)) return;
    bool k = cmds::plugKeyable(p), cb = cmds::plugChannelBox(p);
    if (k != a->keyable) body.push_back(std::string("\tsetAttr -k ") + (k ? "on " : "off ") + melQuote(path) + ";");
    // Channel-box state is written only for plugs that are not keyable.
    if (cb != a->channelBox && !k) body.push_back(std::string("\tsetAttr -cb ") + (cb ? "on " : "off ") + melQuote(path) + ";");
    if (a->isCompound())
        for (const AttrPtr& c : a->children) flagLines(n, c.get(), path + "." + c->shortName, body);
}

// A plug-in node keeps its internal values itself (nothing is stored in the
// scene's slots), so they are asked of the node. False: not such a value.
bool Writer::internalValue(Node* n, Attribute* a, std::vector<std::string>& body) {
    // Only for non-array, non-compound internal attributes of nodes with a non-null user.
    if (!a->internal || !n->user || a->array || a->isCompound()) return false;
    Plug p;
    std::string err;
    // A connected attribute returns false, and nodeBody then writes its stored slot instead.
    if (!host::scene::scene().parseAttrPath(n, a->shortName, p, &err) || n->inputs.count(p.path)) return false;
    Slot own;
    own.value = host::scene::scene().get(p);
    // Variant index 0 counts as no value.
    own.hasValue = own.value.index() != 0;
    if (const Slot* stored = host::scene::scene().slot(p, false)) own.locked = stored->locked;
    // The lock is taken from the stored slot, since the value itself comes from the node.
    values(n, a, own, "." + a->shortName, body);
    return true;
}

// Everything below the node's createNode line; false when there is nothing.
bool Writer::nodeBody(Node* n, std::vector<std::string>& body) {
    // The node's save hook can name attributes to skip and add its own lines last.
    const NodeSaveHook* hook = findNodeSaveHook(*n);
    std::set<std::string> skip;
    if (hook) skip.insert(hook->skipAttributes.begin(), hook->skipAttributes.end());
    // Dynamic attributes are declared first, so the setAttr lines that follow can name them.
    for (const AttrPtr& a : n->dynamicAttrs) addAttrLines(n, a.get(), std::string(), body);
    for (std::size_t i = 0; i < n->attributeCount(); ++i) {
        Attribute* a = n->attributeAt(i);
        if (!a || skip.count(a->name) || !a->storable) continue;
        // An internal value has already been written; the stored slot is used only otherwise.
        if (internalValue(n, a, body)) {
        } else if (i < n->slots.size()) {
            values(n, a, n->slots[i], "." + a->shortName, body);
        }
        flagLines(n, a, "." + a->shortName, body);
    }
    for (const std::string& s : records::nodeStatements(n)) body.push_back("\t" + s + ";");
    if (hook && hook->write) hook->write(*n, body);
    // A locked node is remembered here and locked at the end of the file.
    if (n->locked) locked_.push_back(n);
    return !body.empty();
}

void Writer::nodes() {
    std::set<const Node*> chosen;
    // A selection-only save takes the selected nodes plus every DAG descendant of the selected DAG
    // nodes.
    if (opt_.selectionOnly) {
        for (const SelectionItem& it : host::scene::scene().activeSelection()) {
            if (!it.node) continue;
            chosen.insert(it.node.get());
            if (it.node->isDag())
                for (Node* d : host::scene::scene().dagDepthFirst(it.node.get())) chosen.insert(d);
        }
    }
    auto wanted = [&](const Node* n) { return !opt_.selectionOnly || chosen.count(n); };

    // Default nodes are named again only when they have body lines or are implicit defaults: DAG
    // ones with createNode -s, others with `select -ne :name`, so that the relative setAttr lines
    // after it apply to that node.
    auto emit = [&](Node* n) {
        std::vector<std::string> body;
        bool content = nodeBody(n, body);
        if (n->isDefault || records::isImplicitDefault(n)) {
            // Stand-ins the file named are named again, so they come back.
            if (!content && !records::isImplicitDefault(n)) return;
            if (n->isDag()) out_ += "createNode " + n->typeName() + " -s -n " + melQuote(n->name) + (n->parent && !n->parent->isWorld() ? " -p " + melQuote(nameOf(n->parent)) : "") + ";\n";
            else out_ += "select -ne :" + n->name + ";\n";
        } else {
            std::string s = "createNode " + n->typeName();
            if (n->isShared) s += " -s";
            s += " -n " + melQuote(n->name);
            // -p is written only when the parent already has a line; in a selection-only save an
            // unchosen parent is left out.
            if (n->isDag() && n->parent && !n->parent->isWorld() && written_.count(n->parent))
                s += " -p " + melQuote(nameOf(n->parent));
            out_ += s + ";\n";
        }
        written_.insert(n);
        for (const std::string& l : body) line(l);
        // Each node's text may go out to the file before the next node starts.
        spill();
    };
    // DAG nodes come first in depth-first order, so parents are written before their children; DG
    // nodes follow after the instances.
    std::vector<Node*> dag = host::scene::scene().dagDepthFirst();
    for (Node* n : dag)
        if (wanted(n)) emit(n);
    // Further instances, once every DAG node exists, in instance order.
    for (Node* n : dag) {
        if (!written_.count(n)) continue;
        for (Node* p : n->instanceParents) {
            // Each further instance parent adds one `parent -add` line, to the world or to a
            // parent that has been written.
            if (p->isWorld()) out_ += "parent -w -s -nc -r -add " + melQuote(n->fullPath()) + ";\n";
            else if (written_.count(p)) out_ += "parent -s -nc -r -add " + melQuote(n->fullPath()) + " " + melQuote(p->fullPath()) + ";\n";
        }
    }
    for (Node* n : host::scene::scene().nodes())
        if (!n->isDag() && !n->isWorld() && wanted(n)) emit(n);

    auto isDefault = [](const Node* n) { return n->isDefault || records::isImplicitDefault(n); };
    // Default nodes are named in the root namespace, as the host writes them.
    auto plugText = [&](const Plug& p) {
        // Non-DAG default nodes are named with a leading ':'.
        return (isDefault(p.node) && !p.node->isDag() ? ":" : "") + p.name(false, true);
    };
    for (const Connection& c : host::scene::scene().allConnections()) {
        // A connection is written when each end was written, or is a default node in a full save.
        if (!written_.count(c.src.node) && !(isDefault(c.src.node) && !opt_.selectionOnly)) continue;
        if (!written_.count(c.dst.node) && !(isDefault(c.dst.node) && !opt_.selectionOnly)) continue;
        out_ += "connectAttr " + melQuote(plugText(c.src)) + " " + melQuote(plugText(c.dst)) + ";\n";
        spill();
    }
    // Kept connections, relationships and statements are written only in full saves.
    if (!opt_.selectionOnly) {
        for (const auto& w : records::keptConnections()) {
            if (w.size() < 2) continue;
            // An optional third word is inserted unquoted as the connectAttr flags.
            out_ += "connectAttr" + std::string(w.size() > 2 && !w[2].empty() ? " " + w[2] : "") + " " + melQuote(w[0]) +
                    " " + melQuote(w[1]) + ";\n";
        }
        for (const auto& r : records::relationships()) {
            std::string s = "relationship";
            for (const std::string& w : r) s += " " + flagOrQuoted(w);
            out_ += s + ";\n";
        }
        for (const std::string& k : records::keptStatements()) out_ += k + ";\n";
    }
    // Locks come after every other statement, so the lines before them can still change those
    // nodes.
    for (const Node* n : locked_) out_ += "lockNode -l 1 " + melQuote(nameOf(n)) + ";\n";
    std::string sel;
    for (const SelectionItem& it : host::scene::scene().activeSelection()) {
        if (!it.node || !written_.count(it.node.get())) continue;
        std::string name = nameOf(it.node.get());
        // Each component of a selection item is written separately; when it formats to nothing,
        // the plug or the node name is used instead.
        if (it.component) {
            std::vector<std::string> items = formatComponent(*it.component);
            for (const std::string& c : items) sel += " " + melQuote(name + "." + c);
            if (!items.empty()) continue;
        }
        if (!it.plug.isNull()) {
            sel += " " + melQuote(it.plug.name(false, true));
            continue;
        }
        sel += " " + melQuote(name);
    }
    // An empty selection is written as `select -cl`.
    out_ += sel.empty() ? "select -cl;\n" : "select -ne" + sel + ";\n";
}

std::string Writer::run() {
    header();
    nodes();
    std::string name = opt_.fileName;
    auto slash = name.rfind('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    out_ += "// End of " + name + "\n";
    // The rest of out_ goes to the file, so with a file the string returned is empty.
    if (file_) flush();
    return std::move(out_);
}

}  // namespace

// Builds the whole text in memory.
std::string mayaAsciiText(const MaWriteOptions& options) {
    Writer w(options);
    return w.run();
}

bool writeMayaAsciiFile(const std::string& path, const MaWriteOptions& options, std::string* error) {
    MaWriteOptions o = options;
    // The file's own path names it in the header when the options give no name.
    if (o.fileName.empty()) o.fileName = path;
    // The temporary file sits beside the target, named with the process id, so the final rename
    // stays in the same directory.
    std::string tmp = path + ".tmp" + std::to_string(static_cast<long>(::getpid()));
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        if (error) *error = "Cannot write the file " + path + ".";
        return false;
    }
    Writer w(o, f);
    // An exception from the writer closes and removes the temporary file before it is rethrown.
    try {
        w.run();
    } catch (...) {
        // No half-written file is left behind.
        std::fclose(f);
        std::remove(tmp.c_str());
        throw;
    }
    bool ok = !w.writeFailed();
    // The close result counts too, because data still buffered can fail when the file is closed.
    ok = (std::fclose(f) == 0) && ok;
    // The target is replaced only on full success; any failure removes the temporary file and
    // reports the same message.
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        if (error) *error = "Cannot write the file " + path + ".";
        return false;
    }
    return true;
}

}  // namespace host::files
