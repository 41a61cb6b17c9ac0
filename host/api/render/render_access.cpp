/*
 * Reads and writes numeric and color attributes of nodes held by MObject handles, and creates
 * shapes, for the render function sets. Each accessor first resolves the node and its named plug.
 * A missing node or attribute gives a null plug, which becomes ok false or kFailure without
 * touching the scene.
 */
#include "api/render/render_access.h"
#include <platform/number_casts.h>

namespace host::render_api {

using host::scene::Plug;
using host::scene::scene;

double number(const MObject& o, const char* attr, bool& ok) {
    Node* n = nodeOf(o);
    Plug p = n ? n->plug(attr) : Plug();
    ok = !p.isNull();
    // A missing node or attribute returns 0.0 with ok set to false.
    return ok ? scene().getDouble(p) : 0.0;
}

MStatus setNumber(const MObject& o, const char* attr, double v) {
    Node* n = nodeOf(o);
    Plug p = n ? n->plug(attr) : Plug();
    if (p.isNull()) return MStatus::kFailure;
    return scene().setDouble(p, v);
}

MColor color(const MObject& o, const char* attr, bool& ok) {
    Node* n = nodeOf(o);
    Plug p = n ? n->plug(attr) : Plug();
    // At least three children are required, and only the first three values are used, so an RGBA
    // compound yields its RGB part.
    ok = !p.isNull() && p.attr()->children.size() >= 3;
    if (!ok) return MColor();
    std::vector<double> v = scene().getNumbers(p);
    return MColor(vl2platform::toFloat(v[0]), vl2platform::toFloat(v[1]), vl2platform::toFloat(v[2]));
}

MStatus setColor(const MObject& o, const char* attr, const MColor& c) {
    Node* n = nodeOf(o);
    Plug p = n ? n->plug(attr) : Plug();
    if (p.isNull() || p.attr()->children.size() < 3) return MStatus::kFailure;
    return scene().setNumbers(p, {c.r, c.g, c.b});
}

MObject createShape(const char* typeName, const MObject& parent, MStatus* st) {
    Node* p = nodeOf(parent);
    // A non-null parent must resolve to a live DAG node; a null parent lets the host place the
    // shape itself.
    if (!parent.isNull() && (!p || !p->isDag())) return ret(st, false, MObject());
    std::string err;
    Node* n = scene().createNode(typeName, "", p, &err);
    if (!n) return ret(st, false, MObject());
    // Without a parent the host makes a transform for the shape and returns that.
    if (!p && n->parent) return ret(st, true, objOf(n->parent));
    return ret(st, true, objOf(n));
}

// Returns the shape's parent, or null for a null shape.
Node* transformOf(Node* shape) { return shape ? shape->parent : nullptr; }

}  // namespace host::render_api
