// MFnMesh: UV sets and colour sets, their values and assignments.
#include "api/mesh/fn_mesh_common.h"

#include <cstdio>

using namespace host;
using namespace host::api::meshapi;
using scene::Mesh;
using scene::meshgeom::Rgba;

namespace {

// Unassigned face-vertex colours read back as this, as the host reports them.
const MColor kUnsetColor(-1.0f, -1.0f, -1.0f, -1.0f);

// kRGB forces alpha to 1, kAlpha forces the colour channels to 1, and any other representation
// keeps all four channels as given.
Rgba withRepresentation(const MColor& c, MFnMesh::MColorRepresentation rep) {
    Rgba r = toRgba(c);
    if (rep == MFnMesh::kRGB) r.a = 1.0f;
    if (rep == MFnMesh::kAlpha) r.r = r.g = r.b = 1.0f;
    return r;
}

}  // namespace

// ------------------------------------------------------------------ UV sets

MStatus MFnMesh::getUVSetNames(MStringArray& setNames) const {
    MESH_OR_RETURN()
    setNames.clear();
    // Names come out in set-index order.
    for (int s = 0; s < m.numUVSets(); ++s) setNames.append(MString(m.uvSet(s).name));
    return MStatus::kSuccess;
}

MString MFnMesh::currentUVSetName(MStatus* status, int) const {
    MESH_OR_FAIL(MString())
    setStatus(status, MStatus::kSuccess);
    // With no UV sets the name is empty, still with success; the int argument is ignored.
    return m.numUVSets() ? MString(m.uvSet(m.currentUVSet()).name) : MString();
}

// findUVSet's result goes straight to setCurrentUVSet, and a false result becomes
// kInvalidParameter; the modifier and int arguments are ignored.
MStatus MFnMesh::setCurrentUVSetName(const MString& setName, MDGModifier*, int) {
    EDIT_OR_RETURN()
    return m.setCurrentUVSet(m.findUVSet(setName.str())) ? MStatus::kSuccess : MStatus::kInvalidParameter;
}

// Uses its own guard so it can return a name: with no editable geometry it returns an empty name
// and kInvalidParameter.
MString MFnMesh::createUVSetWithName(const MString& setName, MDGModifier*, MStatus* status) {
    auto edit_ = editable();
    if (!edit_) { setStatus(status, MStatus::kInvalidParameter); return MString(); }
    Mesh& m = edit_->mesh;
    // A taken name gets a number appended, as the host does.
    std::string base = setName.length() ? setName.str() : "uvSet";
    std::string name = base;
    // Suffixes are tried from 1 upward on the base, not stacked: with "map" and "map1" taken,
    // "map" becomes "map2".
    for (int k = 1; m.findUVSet(name) >= 0; ++k) name = base + std::to_string(k);
    m.createUVSet(name);
    DONE_EDIT();
    setStatus(status, MStatus::kSuccess);
    return MString(name);
}

// The final, possibly suffixed, name is written back into setName; on failure setName becomes
// empty.
MStatus MFnMesh::createUVSet(MString& setName, MDGModifier* modifier, int) {
    MStatus st;
    setName = createUVSetWithName(setName, modifier, &st);
    return st;
}

// The one-set check comes before the name lookup, so with a single set even an unknown name gives
// kFailure.
MStatus MFnMesh::deleteUVSet(const MString& setName, MDGModifier*) {
    EDIT_OR_RETURN()
    // The last UV set cannot go.
    if (m.numUVSets() <= 1) return MStatus::kFailure;
    // The index from findUVSet is passed on unchecked; deleteUVSet's false result becomes
    // kInvalidParameter.
    if (!m.deleteUVSet(m.findUVSet(setName.str()))) return MStatus::kInvalidParameter;
    DONE_EDIT();
    return MStatus::kSuccess;
}

MStatus MFnMesh::renameUVSet(const MString& origName, const MString& newName, MDGModifier*) {
    EDIT_OR_RETURN()
    return m.renameUVSet(m.findUVSet(origName.str()), newName.str()) ? MStatus::kSuccess : MStatus::kInvalidParameter;
}

MStatus MFnMesh::getUVs(MFloatArray& uArray, MFloatArray& vArray, const MString* uvSet) const {
    MESH_OR_RETURN()
    int s = uvSetIndex(m, uvSet);
    // A negative set index is a parameter error and leaves both arrays unchanged.
    if (s < 0) return MStatus::kInvalidParameter;
    uArray = MFloatArray(m.uvSet(s).u);
    vArray = MFloatArray(m.uvSet(s).v);
    return MStatus::kSuccess;
}

MStatus MFnMesh::setUVs(const MFloatArray& uArray, const MFloatArray& vArray, const MString* uvSet) {
    EDIT_OR_RETURN()
    int s = uvSetIndex(m, uvSet);
    // The two arrays go to the mesh as a pair; if it rejects them, the call returns
    // kInvalidParameter.
    if (s < 0 || !m.setUVs(s, uArray.vec(), vArray.vec())) return MStatus::kInvalidParameter;
    DONE_EDIT();
    return MStatus::kSuccess;
}

MStatus MFnMesh::getUV(int uvId, float& u, float& v, const MString* uvSet) const {
    MESH_OR_RETURN()
    int s = uvSetIndex(m, uvSet);
    // uvId is checked against the u table, and u and v are read at the same index.
    if (s < 0 || uvId < 0 || uvId >= int(m.uvSet(s).u.size())) return MStatus::kInvalidParameter;
    u = m.uvSet(s).u[size_t(uvId)];
    v = m.uvSet(s).v[size_t(uvId)];
    return MStatus::kSuccess;
}

MStatus MFnMesh::setUV(int uvId, float u, float v, const MString* uvSet) {
    EDIT_OR_RETURN()
    int s = uvSetIndex(m, uvSet);
    if (s < 0 || uvId < 0) return MStatus::kInvalidParameter;
    // Both tables are copied, patched, and written back whole through setUVs, so growth and the
    // new value arrive in one call.
    std::vector<float> us = m.uvSet(s).u, vs = m.uvSet(s).v;
    // Setting past the end grows the table, as the host does.
    if (size_t(uvId) >= us.size()) { us.resize(size_t(uvId) + 1, 0.0f); vs.resize(size_t(uvId) + 1, 0.0f); }
    // E.g. uvId 5 on a 3-entry table grows both tables to 6, leaving ids 3 and 4 at (0, 0).
    us[size_t(uvId)] = u;
    vs[size_t(uvId)] = v;
    m.setUVs(s, us, vs);
    DONE_EDIT();
    return MStatus::kSuccess;
}

MStatus MFnMesh::clearUVs(const MString* uvSet) {
    EDIT_OR_RETURN()
    int s = uvSetIndex(m, uvSet);
    if (s < 0) return MStatus::kInvalidParameter;
    // Empties both tables of the set; the set itself remains.
    m.setUVs(s, {}, {});
    DONE_EDIT();
    return MStatus::kSuccess;
}

MStatus MFnMesh::assignUV(int polygonId, int vertexIndex, int uvId, const MString* uvSet) {
    EDIT_OR_RETURN()
    int s = uvSetIndex(m, uvSet);
    // vertexIndex is local to the face and uvId must already exist in the set, so UVs must be
    // added before they are assigned.
    if (s < 0 || !m.validFace(polygonId) || vertexIndex < 0 || vertexIndex >= m.faceCount(polygonId) || uvId < 0 ||
        uvId >= int(m.uvSet(s).u.size()))
        return MStatus::kInvalidParameter;
    m.setCornerUV(s, m.faceOffset(polygonId) + vertexIndex, uvId);
    DONE_EDIT();
    return MStatus::kSuccess;
}

MStatus MFnMesh::assignUVs(const MIntArray& uvCounts, const MIntArray& uvIds, const MString* uvSet) {
    EDIT_OR_RETURN()
    int s = uvSetIndex(m, uvSet);
    if (s < 0) return MStatus::kInvalidParameter;
    std::string err;
    // Counts and ids go to assignUVs as given; its error text is printed before the call fails.
    if (!m.assignUVs(s, uvCounts.vec(), uvIds.vec(), &err)) {
        fprintf(stderr, "// Error: MFnMesh::assignUVs: %s //\n", err.c_str());
        return MStatus::kInvalidParameter;
    }
    DONE_EDIT();
    return MStatus::kSuccess;
}

MStatus MFnMesh::getAssignedUVs(MIntArray& uvCounts, MIntArray& uvIds, const MString* uvSet) const {
    MESH_OR_RETURN()
    int s = uvSetIndex(m, uvSet);
    if (s < 0) return MStatus::kInvalidParameter;
    uvCounts.clear();
    uvIds.clear();
    for (int f = 0; f < m.numFaces(); ++f) {
        bool has = m.faceHasUVs(s, f);
        // Faces without UVs in this set get a count of 0 and add no ids, so uvIds holds only
        // mapped corners.
        uvCounts.append(has ? m.faceCount(f) : 0);
        if (has)
            for (int i = 0; i < m.faceCount(f); ++i) uvIds.append(m.uvId(s, m.faceOffset(f) + i));
    }
    return MStatus::kSuccess;
}

MStatus MFnMesh::getPolygonUVid(int polygonId, int vertexIndex, int& uvId, const MString* uvSet) const {
    MESH_OR_RETURN()
    int s = uvSetIndex(m, uvSet);
    // vertexIndex is a corner position within the face, not a mesh vertex id.
    if (s < 0 || !m.validFace(polygonId) || vertexIndex < 0 || vertexIndex >= m.faceCount(polygonId))
        return MStatus::kInvalidParameter;
    int id = m.uvId(s, m.faceOffset(polygonId) + vertexIndex);
    if (id < 0) return MStatus::kFailure;  // the face has no UV there
    uvId = id;
    return MStatus::kSuccess;
}

MStatus MFnMesh::getPolygonUV(int polygonId, int vertexIndex, float& u, float& v, const MString* uvSet) const {
    int id = -1;
    MStatus st = getPolygonUVid(polygonId, vertexIndex, id, uvSet);
    if (st.error()) return st;
    // getUV reads from the same set and checks the id again.
    return getUV(id, u, v, uvSet);
}

// ------------------------------------------------------------------ colour sets

MStatus MFnMesh::getColorSetNames(MStringArray& setNames) const {
    MESH_OR_RETURN()
    setNames.clear();
    // Names come out in set-index order.
    for (int s = 0; s < m.numColorSets(); ++s) setNames.append(MString(m.colorSet(s).name));
    return MStatus::kSuccess;
}

MString MFnMesh::currentColorSetName(int, MStatus* status) const {
    MESH_OR_FAIL(MString())
    setStatus(status, MStatus::kSuccess);
    int s = m.currentColorSet();
    // An empty name is returned when currentColorSet is negative, still with success.
    return s < 0 ? MString() : MString(m.colorSet(s).name);
}

MStatus MFnMesh::setCurrentColorSetName(const MString& setName, MDGModifier*, int) {
    EDIT_OR_RETURN()
    return m.setCurrentColorSet(m.findColorSet(setName.str())) ? MStatus::kSuccess : MStatus::kInvalidParameter;
}

// Same guard and suffix numbering as createUVSetWithName, with "colorSet" as the default base.
MString MFnMesh::createColorSetWithName(const MString& setName, MDGModifier*, MStatus* status) {
    auto edit_ = editable();
    if (!edit_) { setStatus(status, MStatus::kInvalidParameter); return MString(); }
    Mesh& m = edit_->mesh;
    std::string base = setName.length() ? setName.str() : "colorSet";
    std::string name = base;
    for (int k = 1; m.findColorSet(name) >= 0; ++k) name = base + std::to_string(k);
    m.createColorSet(name);
    DONE_EDIT();
    setStatus(status, MStatus::kSuccess);
    return MString(name);
}

MStatus MFnMesh::createColorSet(MString& setName, MDGModifier* modifier) {
    MStatus st;
    // The final, possibly suffixed, name is written back into setName.
    setName = createColorSetWithName(setName, modifier, &st);
    return st;
}

MStatus MFnMesh::deleteColorSet(const MString& setName, MDGModifier*) {
    EDIT_OR_RETURN()
    if (!m.deleteColorSet(m.findColorSet(setName.str()))) return MStatus::kInvalidParameter;
    DONE_EDIT();
    return MStatus::kSuccess;
}

MStatus MFnMesh::getFaceVertexColors(MColorArray& colors, const MString* colorSet, const MColor* unset) const {
    MESH_OR_RETURN()
    colors.clear();
    int s = colorSetIndex(m, colorSet);
    // A missing named set is an error, but with no name and no set every corner gets the fallback.
    if (s < 0 && colorSet && colorSet->length()) return MStatus::kInvalidParameter;
    MColor fallback = unset ? *unset : kUnsetColor;
    for (int fv = 0; fv < m.numFaceVertices(); ++fv) {
        // When s is negative the colour table is never read.
        int id = s < 0 ? -1 : m.colorId(s, fv);
        colors.append(id < 0 ? fallback : toColor(m.colorSet(s).colors[size_t(id)]));
    }
    return MStatus::kSuccess;
}

MStatus MFnMesh::getColors(MColorArray& colors, const MString* colorSet, const MColor*) const {
    MESH_OR_RETURN()
    colors.clear();
    int s = colorSetIndex(m, colorSet);
    // With no name and no set the result is an empty array with success; the third argument is
    // ignored.
    if (s < 0) return colorSet && colorSet->length() ? MStatus::kInvalidParameter : MStatus::kSuccess;
    for (const Rgba& c : m.colorSet(s).colors) colors.append(toColor(c));
    return MStatus::kSuccess;
}

MStatus MFnMesh::setColors(const MColorArray& colors, const MString* colorSet, MColorRepresentation rep) {
    EDIT_OR_RETURN()
    int s = colorSetIndex(m, colorSet);
    if (s < 0) {
        if (colorSet && colorSet->length()) return MStatus::kInvalidParameter;
        // With no name and no set, "colorSet1" is made first and receives the colours.
        s = m.createColorSet("colorSet1");
    }
    std::vector<Rgba> c;
    // Each colour is adjusted by the chosen representation before storing.
    for (const MColor& x : colors) c.push_back(withRepresentation(x, rep));
    m.setColors(s, c);
    DONE_EDIT();
    return MStatus::kSuccess;
}

// An index into what getFaceVertexColors returns (one entry per face corner,
// whether or not a colour is assigned), not a colour id of the set.
MStatus MFnMesh::getFaceVertexColorIndex(int faceIndex, int localVertexIndex, int& colorIndex,
                                         const MString* colorSet) const {
    MESH_OR_RETURN()
    int s = colorSetIndex(m, colorSet);
    if (s < 0 && colorSet && colorSet->length()) return MStatus::kInvalidParameter;
    if (!m.validFace(faceIndex) || localVertexIndex < 0 || localVertexIndex >= m.faceCount(faceIndex))
        return MStatus::kInvalidParameter;
    // E.g. face 2 starting at face-vertex 7 with local index 1 gives 8; colorSet is only checked
    // for existence.
    colorIndex = m.faceOffset(faceIndex) + localVertexIndex;
    return MStatus::kSuccess;
}

// The colour id of a corner: an index into getColors, -1 when unassigned.
MStatus MFnMesh::getColorIndex(int faceId, int localVertexId, int& colorId, const MString* colorSet) const {
    MESH_OR_RETURN()
    int s = colorSetIndex(m, colorSet);
    if (s < 0 || !m.validFace(faceId) || localVertexId < 0 || localVertexId >= m.faceCount(faceId))
        return MStatus::kInvalidParameter;
    // An unassigned corner reports -1 and the call still succeeds.
    colorId = m.colorId(s, m.faceOffset(faceId) + localVertexId);
    return MStatus::kSuccess;
}

MStatus MFnMesh::assignColor(int polygonId, int vertexIndex, int colorId, const MString* colorSet) {
    EDIT_OR_RETURN()
    int s = colorSetIndex(m, colorSet);
    if (s < 0 || !m.validFace(polygonId) || vertexIndex < 0 || vertexIndex >= m.faceCount(polygonId))
        return MStatus::kInvalidParameter;
    std::vector<int> ids;
    // setFaceColorIds takes a whole face, so every corner id is read, one is replaced, and the row
    // is written back; colorId is not range-checked here.
    for (int i = 0; i < m.faceCount(polygonId); ++i) ids.push_back(m.colorId(s, m.faceOffset(polygonId) + i));
    ids[size_t(vertexIndex)] = colorId;
    if (!m.setFaceColorIds(s, polygonId, ids)) return MStatus::kInvalidParameter;
    DONE_EDIT();
    return MStatus::kSuccess;
}

namespace {
// Colour edits go to the current set, made ("colorSet1") when the mesh has none.
int colorSetForEdit(Mesh& m) {
    int s = m.currentColorSet();
    return s >= 0 ? s : m.createColorSet("colorSet1");
}
}  // namespace

MStatus MFnMesh::setVertexColor(const MColor& color, int vertexId, MDGModifier*, MColorRepresentation rep) {
    EDIT_OR_RETURN()
    if (vertexId < 0 || vertexId >= m.numVertices()) return MStatus::kInvalidParameter;
    m.setVertexColor(colorSetForEdit(m), vertexId, withRepresentation(color, rep));
    DONE_EDIT();
    return MStatus::kSuccess;
}

MStatus MFnMesh::setVertexColors(const MColorArray& colors, const MIntArray& vertexList, MDGModifier*,
                                 MColorRepresentation rep) {
    EDIT_OR_RETURN()
    if (colors.length() != vertexList.length()) return MStatus::kInvalidParameter;
    // All ids are checked before colorSetForEdit runs, so a rejected call neither creates a set
    // nor changes colours.
    for (int v : vertexList)
        if (v < 0 || v >= m.numVertices()) return MStatus::kInvalidParameter;
    int s = colorSetForEdit(m);
    // colors[i] goes to vertexList[i], each adjusted by the representation.
    for (unsigned i = 0; i < colors.length(); ++i) m.setVertexColor(s, vertexList[i], withRepresentation(colors[i], rep));
    DONE_EDIT();
    return MStatus::kSuccess;
}

MStatus MFnMesh::setFaceVertexColor(const MColor& color, int faceId, int vertexId, MDGModifier*,
                                    MColorRepresentation rep) {
    EDIT_OR_RETURN()
    int fv = m.findCorner(faceId, vertexId);
    if (fv < 0) return MStatus::kInvalidParameter;
    m.setFaceVertexColor(colorSetForEdit(m), fv, withRepresentation(color, rep));
    DONE_EDIT();
    return MStatus::kSuccess;
}

MStatus MFnMesh::setFaceVertexColors(const MColorArray& colors, const MIntArray& faceList, const MIntArray& vertexList,
                                     MDGModifier*, MColorRepresentation rep) {
    EDIT_OR_RETURN()
    if (colors.length() != faceList.length() || faceList.length() != vertexList.length()) return MStatus::kInvalidParameter;
    // Every pair is validated before a set is chosen or created, so one bad pair changes nothing.
    for (unsigned i = 0; i < faceList.length(); ++i)
        if (m.findCorner(faceList[i], vertexList[i]) < 0) return MStatus::kInvalidParameter;
    int s = colorSetForEdit(m);
    // findCorner is called again per pair rather than keeping the first pass's results.
    for (unsigned i = 0; i < faceList.length(); ++i)
        m.setFaceVertexColor(s, m.findCorner(faceList[i], vertexList[i]), withRepresentation(colors[i], rep));
    DONE_EDIT();
    return MStatus::kSuccess;
}
