/*
 * Builds a text fingerprint of the whole scene from the scene graph, and a gtest fixture that
 * saves the scene as an ASCII scene file, opens it again and compares the fingerprints taken
 * before and after. fingerprint walks every node, printing its header, instance parents, dynamic
 * attributes and non-default stored values through dumpSlot, isDefaultValue and dumpValue. It then
 * adds mesh sizes, connections, kept connections, relationships and the selection. Node blocks,
 * mesh sizes and connections are sorted, so a change of creation order on saving is not counted as
 * a difference. MaFixture resets the scene in SetUp and TearDown and deletes every temporary path
 * it handed out through temp.
 */
#pragma once
// What the scene file tests compare: a text description of the whole scene
// taken from the scene graph itself (not from the writer), and helpers to
// save and reopen.
#include "mel/interpreter.h"
#include "plugins/host_init.h"
#include "scene/commands/file_records.h"
#include "scene/core/scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace matest {

using namespace host::scene;

// Runs MEL text through the shared interpreter and returns its result, whose ok flag, value and
// error the helpers below read.
inline host::mel::ExecResult mel(const std::string& text) { return host::mel::interpreter().execute(text, "", false); }

// Prints at most nine significant digits, so values that differ only beyond that compare equal;
// for example 0.1+0.2 prints as 0.3.
inline std::string num(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.9g", v);
    return b;
}

// Writes one value in a tagged form. Numbers are bare and strings are quoted. Matrices print as
// "matrix" and then each entry, row by row. Data objects print as their type name, a colon and
// their contents. A data class not listed prints " (opaque)", so it still appears without its
// contents.
inline void dumpValue(std::ostream& o, const Value& v) {
    if (auto d = std::get_if<double>(&v)) o << num(*d);
    else if (auto s = std::get_if<std::string>(&v)) o << '"' << *s << '"';
    else if (auto m = matrixIf(v)) {
        o << "matrix";
        for (auto& r : m->m)
            for (double x : r) o << ' ' << num(x);
    } else if (auto dp = std::get_if<DataPtr>(&v)) {
        const DataPtr& d = *dp;
        // An empty data pointer prints "null" and is never dereferenced.
        if (!d) {
            o << "null";
            return;
        }
        o << d->typeName() << ':';
        if (auto x = dynamic_cast<StringData*>(d.get())) o << '"' << x->value << '"';
        else if (auto x = dynamic_cast<StringArrayData*>(d.get())) for (auto& s : x->values) o << " \"" << s << '"';
        else if (auto x = dynamic_cast<ComponentListData*>(d.get())) for (auto& s : x->items) o << ' ' << s;
        else if (auto x = dynamic_cast<DoubleArrayData*>(d.get())) for (double e : x->values) o << ' ' << num(e);
        else if (auto x = dynamic_cast<Int32ArrayData*>(d.get())) for (int e : x->values) o << ' ' << e;
        else if (auto x = dynamic_cast<PointArrayData*>(d.get())) for (auto& p : x->values) for (double e : p) o << ' ' << num(e);
        else if (auto x = dynamic_cast<VectorArrayData*>(d.get())) for (auto& p : x->values) for (double e : p) o << ' ' << num(e);
        else if (auto x = dynamic_cast<MatrixData*>(d.get())) for (auto& r : x->value.m) for (double e : r) o << ' ' << num(e);
        else if (auto x = dynamic_cast<GenericData*>(d.get())) for (auto& s : x->tokens) o << ' ' << s;
        else o << " (opaque)";
    }
}

// A stored value equal to the attribute's default says nothing a file must keep.
inline bool isDefaultValue(const Attribute* a, const Value& v) {
    // Generic attributes never count as default, so any value they store is printed.
    if (a->kind == AttrKind::Generic) return false;
    // A number counts as default only on an attribute without children; on a compound, a number
    // equal to defaultNumber is still printed.
    if (auto d = std::get_if<double>(&v)) return a->children.empty() && *d == a->defaultNumber;
    if (auto s = std::get_if<std::string>(&v)) return *s == a->defaultString;
    if (auto m = matrixIf(v)) return *m == a->defaultMatrix;
    // Of the data kinds, only string data is compared with the default; every other data value
    // counts as non-default.
    if (auto dp = std::get_if<DataPtr>(&v))
        if (auto x = dynamic_cast<StringData*>(dp->get())) return x->value == a->defaultString;
    return false;
}

// Prints the slot's own value and lock, then each array element under path[index] with its value,
// lock and children, then the slot's own children under path.child. Each child loop stops at the
// shorter of the slot's and the attribute's child counts.
inline void dumpSlot(std::ostream& o, const std::string& path, const Attribute* a, const Slot& s) {
    if (s.hasValue && !isDefaultValue(a, s.value)) {
        o << "  " << path << " = ";
        dumpValue(o, s.value);
        o << '\n';
    }
    if (s.locked) o << "  " << path << " locked\n";
    for (const auto& e : s.elements) {
        const std::string ep = path + "[" + std::to_string(e.first) + "]";
        const Slot& es = e.second;
        // Elements are compared with the array attribute's own default, since they share its
        // Attribute.
        if (es.hasValue && !isDefaultValue(a, es.value)) {
            o << "  " << ep << " = ";
            dumpValue(o, es.value);
            o << '\n';
        }
        if (es.locked) o << "  " << ep << " locked\n";
        for (std::size_t i = 0; i < es.children.size() && i < a->children.size(); ++i)
            dumpSlot(o, ep + "." + a->children[i]->name, a->children[i].get(), es.children[i]);
    }
    // For array attributes the slot's own children are skipped; only the per-element children
    // above are printed.
    if (!a->array)
        for (std::size_t i = 0; i < s.children.size() && i < a->children.size(); ++i)
            dumpSlot(o, path + "." + a->children[i]->name, a->children[i].get(), s.children[i]);
}

// Nodes (type, parent, lock), dynamic attributes, stored values, kept
// statements, connections, selection, relationships.
inline std::string fingerprint() {
    // Shapes fold the geometry a file gives them into their mesh when first
    // evaluated: compare evaluated shapes.
    mel("for ($m in `ls -type mesh`) polyEvaluate -v $m;");
    Scene& S = scene();
    std::ostringstream o;
    // Creation order may change on saving (DAG nodes first): nodes sorted.
    std::vector<std::string> blocks;
    for (Node* n : S.nodes()) {
        std::ostringstream o;
        // Each block begins with the full DAG path or plain name, so sorting whole blocks below
        // orders them by node.
        o << (n->isDag() ? n->fullPath() : n->name) << " : " << n->typeName() << (n->locked ? " locked" : "") << '\n';
        for (const Node* p : n->instanceParents) o << "  +instance under " << (p->isWorld() ? "|" : p->fullPath()) << '\n';
        std::vector<std::string> generic;
        for (const AttrPtr& a : n->dynamicAttrs)
            if (a->kind == AttrKind::Generic) generic.push_back("  +attr " + a->name + " generic" + (a->array ? " multi" : "") + "\n");
        // Kept attributes come into being in statement order, which saving may change.
        std::sort(generic.begin(), generic.end());
        for (const std::string& g : generic) o << g;
        // Non-generic dynamic attributes print in stored order with long and short name, type
        // string, multi and keyable flags and child count.
        for (const AttrPtr& a : n->dynamicAttrs)
            if (a->kind != AttrKind::Generic) o << "  +attr " << a->name << '/' << a->shortName << ' ' << a->typeString() << (a->array ? " multi" : "")
              << (a->keyable ? " k" : "") << " children=" << a->children.size() << '\n';
        // Generic values are gathered and sorted apart, like their declarations above; every other
        // attribute prints in attribute index order.
        std::vector<std::string> genericValues;
        // Both bounds are checked because the attribute count and the slot count may differ.
        // Attributes that are not storable are skipped.
        for (std::size_t i = 0; i < n->attributeCount() && i < n->slots.size(); ++i) {
            Attribute* a = n->attributeAt(i);
            if (!a || !a->storable) continue;
            if (a->kind != AttrKind::Generic) {
                dumpSlot(o, a->name, a, n->slots[i]);
                continue;
            }
            std::ostringstream g;
            dumpSlot(g, a->name, a, n->slots[i]);
            genericValues.push_back(g.str());
        }
        std::sort(genericValues.begin(), genericValues.end());
        for (const std::string& g : genericValues) o << g;
        // Statements kept by the file records for this node appear in the order the records return
        // them.
        for (const std::string& s : records::nodeStatements(n)) o << "  kept " << s << '\n';
        blocks.push_back(o.str());
    }
    std::sort(blocks.begin(), blocks.end());
    for (const std::string& b : blocks) o << b;
    // Each mesh's evaluated size (the mesh data itself is opaque above).
    std::vector<std::string> sizes;
    for (Node* n : S.nodes()) {
        if (n->typeName() != "mesh") continue;
        // Vertex and face counts come from MEL; a failed query prints "?" so the mesh line still
        // appears.
        host::mel::ExecResult v = mel("polyEvaluate -v \"" + n->fullPath() + "\";");
        host::mel::ExecResult f = mel("polyEvaluate -f \"" + n->fullPath() + "\";");
        sizes.push_back("mesh " + n->fullPath() + " v=" + (v.ok ? v.value.asString() : "?") + " f=" + (f.ok ? f.value.asString() : "?") + "\n");
    }
    std::sort(sizes.begin(), sizes.end());
    for (const std::string& m : sizes) o << m;
    std::vector<std::string> cons;
    // Connections print by full plug names and are sorted below, so their order after reading does
    // not matter.
    for (const Connection& c : S.allConnections()) cons.push_back(c.src.name(true, true) + " -> " + c.dst.name(true, true));
    std::sort(cons.begin(), cons.end());
    for (const std::string& c : cons) o << "connect " << c << '\n';
    // Kept connections and relationships print in the order the records return them, unsorted.
    for (const auto& c : records::keptConnections()) o << "kept connect " << c[0] << " -> " << c[1] << '\n';
    for (const auto& r : records::relationships()) {
        o << "relationship";
        for (const auto& w : r) o << ' ' << w;
        o << '\n';
    }
    o << "selection";
    // The selection keeps its active order; items without a node are skipped.
    for (const SelectionItem& it : S.activeSelection())
        if (it.node) o << ' ' << (it.node->isDag() ? it.node->fullPath() : it.node->name);
    o << '\n';
    return o.str();
}

inline std::string tempPath(const std::string& name) {
    // The process id keeps the files of tests running in separate processes apart.
    return "/tmp/vl2_ma_" + std::to_string(::getpid()) + "_" + name;
}

// Reads the whole file as bytes; a file that cannot be opened yields an empty string.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Line by line difference, for failure messages.
inline std::string firstDifference(const std::string& a, const std::string& b) {
    std::istringstream x(a), y(b);
    std::string lx, ly;
    int line = 1;
    while (true) {
        bool gx = static_cast<bool>(std::getline(x, lx)), gy = static_cast<bool>(std::getline(y, ly));
        if (!gx && !gy) return "(same)";
        if (!gx || !gy || lx != ly)
            return "line " + std::to_string(line) + ":\n  before: " + (gx ? lx : "<end>") + "\n  after:  " + (gy ? ly : "<end>");
        ++line;
    }
}

class MaFixture : public ::testing::Test {
protected:
    void SetUp() override {
        host::initialize();
        // A fresh scene with fixed linear, angular and time units gives every test the same start,
        // and the test stops if that fails.
        ASSERT_TRUE(mel("file -f -new; currentUnit -l centimeter -a degree -t film;").ok);
    }
    void TearDown() override {
        // Deletes every path handed out by temp, then resets the scene so nothing carries into the
        // next test.
        for (const std::string& f : files_) std::remove(f.c_str());
        mel("file -f -new; currentUnit -l centimeter -a degree -t film;");
    }
    std::string temp(const std::string& name) {
        files_.push_back(tempPath(name));
        return files_.back();
    }
    // Saves, opens the file again and checks the scene did not change.
    void expectRoundTrip(const std::string& name) {
        const std::string before = fingerprint();
        const std::string path = temp(name);
        // Renaming first makes -save write to the temporary path.
        host::mel::ExecResult s = mel("file -rename \"" + path + "\"; file -f -save -type \"mayaAscii\";");
        ASSERT_TRUE(s.ok) << s.error;
        // The new scene before opening means the second fingerprint comes only from the file.
        host::mel::ExecResult r = mel("file -f -new; file -f -o \"" + path + "\";");
        // On failure the first 4000 characters of the saved file are shown.
        ASSERT_TRUE(r.ok) << r.error << "\n--- file:\n" << readFile(path).substr(0, 4000);
        // Every statement of a saved scene reads again.
        host::mel::ExecResult errors = mel("file -q -errorStatus;");
        EXPECT_TRUE(errors.ok && errors.value.asString() == "0")
            << errors.value.asString() << " errors\n--- file:\n" << readFile(path).substr(0, 4000);
        const std::string after = fingerprint();
        // Not EXPECT_EQ: gtest's diff of two large texts takes memory quadratic in their lines.
        EXPECT_TRUE(before == after) << firstDifference(before, after);
    }
    // Paths given out by temp, deleted in TearDown.
    std::vector<std::string> files_;
};

}  // namespace matest
