/*
 * Defines a Maya surface shape whose five numeric attributes are internal: initialize creates
 * them, getInternalValue and setInternalValue map each plug to a field of geom_, and compute does
 * nothing. Setting showMesh also schedules a MEL procedure on the node's parent transform, with
 * the parent's name escaped for two levels of string quoting. boundingBox reads the three sizes
 * back through their plugs and returns a box centred on the origin.
 */
#include "ShipProxy.h"

#include <maya/MDataHandle.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MStringArray.h>

#include <cstdio>

namespace vl2::proxy {

const MTypeId ShipProxy::id(0x33333);
MObject ShipProxy::width, ShipProxy::height, ShipProxy::depth, ShipProxy::showMesh, ShipProxy::displayText;

void* ShipProxy::creator() { return new ShipProxy; }

MStatus ShipProxy::initialize() {
    struct AttrDef {
        MObject* attr;
        const char* longName;
        const char* shortName;
        MFnNumericData::Type type;
        double value;
        bool hidden;
        bool keyable;
    };
    // The three sizes are hidden and not keyable with a default of 1; the two flags are visible
    // and keyable, their defaults given as 0 or 1.
    const AttrDef defs[] = {
        {&width, "width", "wd", MFnNumericData::kDouble, 1.0, true, false},
        {&height, "height", "hi", MFnNumericData::kDouble, 1.0, true, false},
        {&depth, "depth", "dp", MFnNumericData::kDouble, 1.0, true, false},
        {&showMesh, "showMesh", "sm", MFnNumericData::kBoolean, 0.0, false, true},
        {&displayText, "displayText", "dt", MFnNumericData::kBoolean, 1.0, false, true},
    };
    MFnNumericAttribute fn;
    for (const AttrDef& s : defs) {
        MStatus st;
        *s.attr = fn.create(s.longName, s.shortName, s.type, s.value, &st);
        if (st.error()) {
            std::fprintf(stderr, "numeric attr create error\n");
            return st;
        }
        // Internal attributes send reads and writes to getInternalValue and setInternalValue
        // instead of the data block.
        fn.setInternal(true);
        fn.setHidden(s.hidden);
        fn.setKeyable(s.keyable);
        st = addAttribute(*s.attr);
        if (st.error()) {
            std::fprintf(stderr, "addAttribute error\n");
            return st;
        }
    }
    return MStatus::kSuccess;
}

void ShipProxy::postConstructor() {
    MFnDependencyNode(thisMObject()).setName("ShipProxyShape#");
    setRenderable(true);
}

// Every attribute is internal, so there is nothing to compute from the data block.
MStatus ShipProxy::compute(const MPlug&, MDataBlock&) { return MStatus::kUnknownParameter; }

bool ShipProxy::getInternalValue(const MPlug& plug, MDataHandle& handle) {
    if (plug == width) handle.set(geom_.width);
    else if (plug == height) handle.set(geom_.height);
    else if (plug == depth) handle.set(geom_.depth);
    else if (plug == showMesh) handle.set(geom_.showMesh);
    else if (plug == displayText) handle.set(geom_.displayText);
    else return MPxSurfaceShape::getInternalValue(plug, handle);
    return true;
}

namespace {

// Text inside a MEL string literal that is itself inside one: each level of
// quoting escapes the quotes and backslashes of the level below.
std::string melQuoted(const std::string& s) {
    std::string r;
    for (char c : s) {
        if (c == '"' || c == '\\') r += '\\';
        r += c;
    }
    return r;
}

// The real geometry under the proxy's transform follows showMesh; the game
// library's procedure does that, after the current command.
void updateVisibility(const MObject& self) {
    MStringArray parents;
    const MString name = MFnDagNode(self).partialPathName();
    MGlobal::executeCommand("listRelatives -p " + name, parents, false, false);
    if (parents.length() == 0) return;
    const std::string call = "vl2UpdateObjVisibility( \"" + melQuoted(parents[0].asChar()) + "\")";
    // The parent name is escaped once for the procedure's string argument, then the whole call
    // again for evalDeferred's argument, so a quote in the name ends up preceded by three
    // backslashes.
    MGlobal::executeCommand(MString(("evalDeferred \"" + melQuoted(call) + "\";").c_str()), false, false);
}

}  // namespace

bool ShipProxy::setInternalValue(const MPlug& plug, const MDataHandle& handle) {
    if (plug == width || plug == height || plug == depth) {
        double v = handle.asDouble();
        if (v <= 0) v = 0.1;  // a box must keep some size to be seen and picked
        (plug == width ? geom_.width : plug == height ? geom_.height : geom_.depth) = v;
    } else if (plug == displayText) {
        geom_.displayText = handle.asBool();
    } else if (plug == showMesh) {
        geom_.showMesh = handle.asBool();
        updateVisibility(thisMObject());
    } else {
        return MPxSurfaceShape::setInternalValue(plug, handle);
    }
    return true;
}

MBoundingBox ShipProxy::boundingBox() const {
    const MObject self = thisMObject();
    // geom_ is mutable, so this const method can store the sizes read from the plugs.
    MPlug(self, width).getValue(geom_.width);
    MPlug(self, height).getValue(geom_.height);
    MPlug(self, depth).getValue(geom_.depth);
    // Half of each size lies on either side of the origin: a width of 4 spans x from -2 to 2.
    const double w = geom_.width / 2, h = geom_.height / 2, d = geom_.depth / 2;
    return MBoundingBox(MPoint(-w, -h, -d), MPoint(w, h, d));
}

}  // namespace vl2::proxy
