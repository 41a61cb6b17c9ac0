/*
 * Turns plug text into a Plug. parsePlug splits off the node name at the first '.', finds the
 * node, and passes the rest to parseAttrPath. That walks the text segment by segment: each segment
 * names an attribute, optionally followed by a bracketed logical index. On any error out becomes a
 * null plug and the message goes to error.
 */
#include "scene/core/scene.h"

namespace host::scene {

bool Scene::parseAttrPath(Node* n, const std::string& text, Plug& out, std::string* error) const {
    out = Plug();
    if (!n) return false;
    out.node = n;
    size_t i = 0;
    Attribute* cur = nullptr;
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        out = Plug();
        return false;
    };
    // i is the start of the next segment; the loop ends at the end of the text or after the last
    // index.
    while (i <= text.size()) {
        size_t e = text.find_first_of(".[", i);
        std::string part = text.substr(i, e == std::string::npos ? std::string::npos : e - i);
        // Empty segments fail, as for empty text, "a..b" or a trailing '.'.
        if (part.empty()) return fail("Invalid attribute name: " + text);
        Attribute* a = nullptr;
        if (!cur) {
            a = n->attribute(part);
            if (a) {
                // A child named directly ("tx"): fill in its parents.
                Plug p = n->plug(a);
                // A nested attribute below an array cannot be named on its own, because that
                // array's index would be missing, so this branch always fails.
                if (p.path.size() > 1 && a->parent->inArray()) {
                    // Children of arrays need their parents' indices.
                    bool ok = true;
                    for (size_t k = 0; k + 1 < p.path.size(); ++k)
                        if (p.path[k].attr->array) ok = false;
                    if (!ok) return fail("No attribute '" + part + "' on " + n->name + " without an index");
                }
                out.path = std::move(p.path);
            }
        } else {
            // Each later segment must be a child of the previous attribute, or a grandchild
            // reached through a non-array compound child.
            a = cur->child(part);
            if (a) {
                out.path.push_back(PlugElem{a, -1});
            } else {
                // A grandchild named past its non-array parent, as in
                // "target[0].targetTranslateX".
                for (const auto& c : cur->children) {
                    if (c->array) continue;
                    if (Attribute* g = c->child(part)) {
                        out.path.push_back(PlugElem{c.get(), -1});
                        out.path.push_back(PlugElem{g, -1});
                        a = g;
                        break;
                    }
                }
            }
        }
        if (!a) return fail("No object matches name: " + n->name + "." + text);
        cur = a;
        if (e == std::string::npos) break;
        i = e;
        if (text[i] == '[') {
            size_t close = text.find(']', i);
            if (close == std::string::npos) return fail("Invalid attribute index: " + text);
            std::string idx = text.substr(i + 1, close - i - 1);
            // Only array attributes take an index; at most nine digits keeps stoi within an int.
            if (!cur->array) return fail("Attribute '" + part + "' is not an array");
            if (idx.empty() || idx.size() > 9 || idx.find_first_not_of("0123456789") != std::string::npos)
                return fail("Invalid attribute index: " + text);
            // The index goes on the last path element, which is the attribute just named.
            out.path.back().index = std::stoi(idx);
            i = close + 1;
            if (i == text.size()) break;
            // After ']' only the end or a '.' may follow, so "a[1]b" fails.
            if (text[i] != '.') return fail("Invalid attribute name: " + text);
        }
        ++i;  // skip '.'
        if (i > text.size()) break;
    }
    return !out.path.empty();
}

bool Scene::parsePlug(const std::string& text, Plug& out, std::string* error) const {
    out = Plug();
    size_t dot = text.find('.');
    // A missing or leading dot means no plug; node paths such as "|a|b" hold no dot, so the first
    // dot ends the node name.
    if (dot == std::string::npos || dot == 0) {
        if (error) *error = "Invalid plug name: " + text;
        return false;
    }
    Node* n = find(text.substr(0, dot), error);
    if (!n) return false;
    return parseAttrPath(n, text.substr(dot + 1), out, error);
}

}  // namespace host::scene
