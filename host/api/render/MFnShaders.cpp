// Materials: lambert and the reflective kinds built on it.
#include <maya/MFnBlinnShader.h>
#include <maya/MFnLambertShader.h>
#include <maya/MFnPhongShader.h>
#include <maya/MFnReflectShader.h>

#include "api/render/render_access.h"
#include <platform/number_casts.h>

using namespace host::render_api;
using host::scene::scene;

// Each constructor passes setObject's status out through st only when st is non-null.
MFnLambertShader::MFnLambertShader(const MObject& node, MStatus* st) { MStatus s = setObject(node); if (st) *st = s; }
MFnReflectShader::MFnReflectShader(const MObject& node, MStatus* st) { MStatus s = setObject(node); if (st) *st = s; }
MFnPhongShader::MFnPhongShader(const MObject& node, MStatus* st) { MStatus s = setObject(node); if (st) *st = s; }
MFnBlinnShader::MFnBlinnShader(const MObject& node, MStatus* st) { MStatus s = setObject(node); if (st) *st = s; }

// Creates a node of typeName with an empty name and no parent. On failure it returns a null
// MObject and leaves obj_ unchanged; on success the function set is attached to the new node.
MObject MFnLambertShader::createShader(const char* typeName, MStatus* st) {
    std::string err;
    Node* n = scene().createNode(typeName, "", nullptr, &err);
    if (!n) return ret(st, false, MObject());
    obj_ = objOf(n);
    return ret(st, true, obj_);
}
// The bool argument is ignored by all three create methods. MFnReflectShader has no create of its
// own here, so it cannot make a node by itself.
MObject MFnLambertShader::create(bool, MStatus* st) { return createShader("lambert", st); }
MObject MFnPhongShader::create(bool, MStatus* st) { return createShader("phong", st); }
MObject MFnBlinnShader::create(bool, MStatus* st) { return createShader("blinn", st); }

// The color comes from the attribute's first three child values, read as red, green and blue. It
// fails when the node or attribute is missing or has fewer than three children.
MColor MFnLambertShader::colorOf(const char* attr, MStatus* st) const {
    bool ok;
    MColor c = host::render_api::color(obj_, attr, ok);
    return ret(st, ok, c);
}
MStatus MFnLambertShader::setColorOf(const char* attr, const MColor& c) { return host::render_api::setColor(obj_, attr, c); }
// The stored double is narrowed to float through vl2platform::toFloat.
float MFnLambertShader::floatOf(const char* attr, MStatus* st) const {
    bool ok;
    double v = number(obj_, attr, ok);
    return ret(st, ok, vl2platform::toFloat(v));
}
// Float setters widen their argument to double on the way into this helper.
MStatus MFnLambertShader::setFloatOf(const char* attr, double v) { return setNumber(obj_, attr, v); }

// Lambert attributes mostly share their method's name. The exceptions are diffuseCoeff and
// translucenceCoeff, which use "diffuse" and "translucence".
MColor MFnLambertShader::color(MStatus* st) const { return colorOf("color", st); }
MStatus MFnLambertShader::setColor(const MColor& c) { return setColorOf("color", c); }
MColor MFnLambertShader::transparency(MStatus* st) const { return colorOf("transparency", st); }
MStatus MFnLambertShader::setTransparency(const MColor& c) { return setColorOf("transparency", c); }
MColor MFnLambertShader::ambientColor(MStatus* st) const { return colorOf("ambientColor", st); }
MStatus MFnLambertShader::setAmbientColor(const MColor& c) { return setColorOf("ambientColor", c); }
MColor MFnLambertShader::incandescence(MStatus* st) const { return colorOf("incandescence", st); }
MStatus MFnLambertShader::setIncandescence(const MColor& c) { return setColorOf("incandescence", c); }
// Coefficients are written as given; no clamping happens here.
float MFnLambertShader::diffuseCoeff(MStatus* st) const { return floatOf("diffuse", st); }
MStatus MFnLambertShader::setDiffuseCoeff(float d) { return setFloatOf("diffuse", d); }
float MFnLambertShader::translucenceCoeff(MStatus* st) const { return floatOf("translucence", st); }
MStatus MFnLambertShader::setTranslucenceCoeff(float t) { return setFloatOf("translucence", t); }
float MFnLambertShader::glowIntensity(MStatus* st) const { return floatOf("glowIntensity", st); }
MStatus MFnLambertShader::setGlowIntensity(float g) { return setFloatOf("glowIntensity", g); }

// The reflective accessors go through the lambert helpers, which act on obj_, so the same
// attribute lookup and failure rules apply.
MColor MFnReflectShader::specularColor(MStatus* st) const { return colorOf("specularColor", st); }
MStatus MFnReflectShader::setSpecularColor(const MColor& c) { return setColorOf("specularColor", c); }
float MFnReflectShader::reflectivity(MStatus* st) const { return floatOf("reflectivity", st); }
MStatus MFnReflectShader::setReflectivity(float r) { return setFloatOf("reflectivity", r); }
MColor MFnReflectShader::reflectedColor(MStatus* st) const { return colorOf("reflectedColor", st); }
MStatus MFnReflectShader::setReflectedColor(const MColor& c) { return setColorOf("reflectedColor", c); }

// The phong exponent lives in the attribute "cosinePower", not under the method's name.
float MFnPhongShader::cosPower(MStatus* st) const { return floatOf("cosinePower", st); }
MStatus MFnPhongShader::setCosPower(float p) { return setFloatOf("cosinePower", p); }
// Blinn's two values use attributes of the same name as their methods.
float MFnBlinnShader::eccentricity(MStatus* st) const { return floatOf("eccentricity", st); }
MStatus MFnBlinnShader::setEccentricity(float e) { return setFloatOf("eccentricity", e); }
// Roll-off uses the same float path, so a missing attribute gives 0 and a failed status.
float MFnBlinnShader::specularRollOff(MStatus* st) const { return floatOf("specularRollOff", st); }
MStatus MFnBlinnShader::setSpecularRollOff(float r) { return setFloatOf("specularRollOff", r); }
