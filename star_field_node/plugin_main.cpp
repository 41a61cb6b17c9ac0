// The StarFieldNode plug-in: registers the star-field shape node and its data
// type, both defined in the ModelExporter library this module links against,
// and the UI that draws the stars in the viewport.
#include "StarFieldMayaObj.h"
#include "StarFieldUI.h"

#include <maya/MFnPlugin.h>

namespace {
const char* const kNodeName = "StarFieldMayaObj";
}

MStatus initializePlugin(MObject obj) {
    MFnPlugin plugin(obj, "Brightmoor", "1.0", "Any");
    // The data type first: the node's "starList" attribute is of that type.
    MStatus st = plugin.registerData(StarFieldData::s_typeName, StarFieldData::s_id, StarFieldData::creator);
    if (st.error()) {
        st.perror("registerData StarFieldData");
        return st;
    }
    st = plugin.registerShape(kNodeName, StarFieldMayaObj::s_id, StarFieldMayaObj::creator,
                              StarFieldMayaObj::initialize, StarFieldUI::creator);
    if (st.error()) {
        st.perror("registerShape StarFieldMayaObj");
        plugin.deregisterData(StarFieldData::s_id);
        return st;
    }
    return MStatus::kSuccess;
}

MStatus uninitializePlugin(MObject obj) {
    MFnPlugin plugin(obj, "Unknown", "Unknown", "Any");
    MStatus st = plugin.deregisterNode(StarFieldMayaObj::s_id);
    if (st.error()) {
        st.perror("deregisterNode StarFieldMayaObj");
        return st;
    }
    st = plugin.deregisterData(StarFieldData::s_id);
    if (st.error()) st.perror("deregisterData StarFieldData");
    return st;
}
