// UV sets and colour sets.
#include "scene/mesh/mesh.h"

#include <algorithm>

namespace host::scene {

using meshgeom::Rgba;
using meshgeom::Vec3;
using meshgeom::Vec3f;

namespace {

// Stores msg in err when the caller passed one and returns false, so each check can fail and
// report in a single return statement.
bool fail(std::string* err, const std::string& msg) {
    if (err) *err = msg;
    return false;
}

}  // namespace

// --- UV sets ----------------------------------------------------------------------

int Mesh::findUVSet(const std::string& name) const {
    // Linear scan with exact name match; returns the lowest index holding the name, or -1 when
    // none does.
    for (int i = 0; i < numUVSets(); ++i)
        if (uvSets_[i].name == name) return i;
    return -1;
}

// Find-or-create: an existing set of that name is returned as it is. A new set starts with empty u
// and v tables and one id per face-vertex, all -1, so no corner has a UV yet. The current UV set
// is not changed.
int Mesh::createUVSet(const std::string& name) {
    int s = findUVSet(name);
    if (s >= 0) return s;
    uvSets_.push_back(MeshUVSet{name, {}, {}, std::vector<int>(fvVerts_.size(), -1)});
    return numUVSets() - 1;
}

// Refuses an empty name or one held by another set, which keeps set names unique; renaming a set
// to its own name succeeds.
bool Mesh::renameUVSet(int s, const std::string& name) {
    if (s < 0 || s >= numUVSets() || name.empty()) return false;
    int other = findUVSet(name);
    if (other >= 0 && other != s) return false;
    uvSets_[s].name = name;
    return true;
}

// Later sets shift down one index. The current index is pulled back only when it now lies past the
// end: with three sets, current 2, deleting 0 gives current 1. With no sets left it becomes 0, not
// -1.
bool Mesh::deleteUVSet(int s) {
    if (s < 0 || s >= numUVSets()) return false;
    uvSets_.erase(uvSets_.begin() + s);
    if (currentUV_ >= numUVSets()) currentUV_ = std::max(0, numUVSets() - 1);
    return true;
}

bool Mesh::setCurrentUVSet(int s) {
    if (s < 0 || s >= numUVSets()) return false;
    currentUV_ = s;
    return true;
}

// u and v must be the same length because one id indexes both. Replacing four UVs with one keeps
// id 0 and turns ids 1 to 3 into -1, so faceHasUVs then reports those faces as unassigned.
bool Mesh::setUVs(int s, const std::vector<float>& u, const std::vector<float>& v) {
    if (s < 0 || s >= numUVSets() || u.size() != v.size()) return false;
    MeshUVSet& set = uvSets_[s];
    // Shrinking the table drops assignments that would dangle.
    for (int& id : set.fvIds)
        if (id >= int(u.size())) id = -1;
    set.u = u;
    set.v = v;
    return true;
}

// Same checks and clearing as the copying overload; u.size() is read before the move, while the
// argument still holds the new table.
bool Mesh::setUVs(int s, std::vector<float>&& u, std::vector<float>&& v) {
    if (s < 0 || s >= numUVSets() || u.size() != v.size()) return false;
    MeshUVSet& set = uvSets_[s];
    for (int& id : set.fvIds)
        if (id >= int(u.size())) id = -1;
    set.u = std::move(u);
    set.v = std::move(v);
    return true;
}

bool Mesh::setFaceUVIds(int s, int f, const std::vector<int>& ids, std::string* err) {
    return setFaceUVIds(s, f, ids.data(), ids.size(), err);
}

// Every id is checked before anything is written, so a refused call leaves the face as it was. -1
// is refused here, unlike in setFaceColorIds. offsets_[f] is the face's first slot in fvIds.
bool Mesh::setFaceUVIds(int s, int f, const int* ids, std::size_t count, std::string* err) {
    if (s < 0 || s >= numUVSets()) return fail(err, "no UV set " + std::to_string(s));
    if (!validFace(f)) return fail(err, "no face " + std::to_string(f));
    if (count != std::size_t(counts_[f]))
        return fail(err, "face " + std::to_string(f) + " has " + std::to_string(counts_[f]) + " corners, " +
                             std::to_string(count) + " UV ids given");
    MeshUVSet& set = uvSets_[s];
    for (std::size_t i = 0; i < count; ++i)
        if (ids[i] < 0 || ids[i] >= int(set.u.size()))
            return fail(err, "UV id " + std::to_string(ids[i]) + " out of range (" + std::to_string(set.u.size()) + " UVs)");
    std::copy(ids, ids + count, set.fvIds.begin() + offsets_[f]);
    return true;
}

// counts holds one entry per face: either 0, which clears that face, or the face's exact corner
// count. ids is the listed faces' ids run together. With counts {4,4,0,0,0,0} and eight ids, face
// 0 takes ids[0..3], face 1 takes ids[4..7], and faces 2 to 5 get -1.
bool Mesh::assignUVs(int s, const std::vector<int>& counts, const std::vector<int>& ids, std::string* err) {
    if (s < 0 || s >= numUVSets()) return fail(err, "no UV set " + std::to_string(s));
    if (int(counts.size()) != numFaces())
        return fail(err, "UV counts for " + std::to_string(counts.size()) + " faces, mesh has " + std::to_string(numFaces()));
    size_t pos = 0;
    for (int f = 0; f < numFaces(); ++f) {
        if (counts[f] != 0 && counts[f] != counts_[f])
            return fail(err, "face " + std::to_string(f) + " has " + std::to_string(counts_[f]) + " corners, UV count " +
                                 std::to_string(counts[f]));
        pos += size_t(counts[f]);
    }
    // The summed counts must match the id list exactly, so neither leftover nor missing ids pass;
    // nothing has been written yet.
    if (pos != ids.size()) return fail(err, "UV id list has " + std::to_string(ids.size()) + " entries, counts need " + std::to_string(pos));
    for (int id : ids)
        if (id < 0 || id >= int(uvSets_[s].u.size()))
            return fail(err, "UV id " + std::to_string(id) + " out of range (" + std::to_string(uvSets_[s].u.size()) + " UVs)");
    // pos restarts and advances by counts[f], so a zero-count face uses up no ids while its
    // corners are set to -1.
    pos = 0;
    for (int f = 0; f < numFaces(); ++f) {
        for (int i = 0; i < counts_[f]; ++i) uvSets_[s].fvIds[offsets_[f] + i] = counts[f] ? ids[pos + size_t(i)] : -1;
        pos += size_t(counts[f]);
    }
    return true;
}

// Sets one face-vertex slot; -1 is accepted here and clears the corner.
bool Mesh::setCornerUV(int s, int fv, int id) {
    if (s < 0 || s >= numUVSets() || fv < 0 || fv >= numFaceVertices() || id < -1 || id >= int(uvSets_[s].u.size()))
        return false;
    uvSets_[s].fvIds[fv] = id;
    return true;
}

// True only when every corner of the face has an id; a bad set or face index also gives false.
bool Mesh::faceHasUVs(int s, int f) const {
    if (s < 0 || s >= numUVSets() || !validFace(f)) return false;
    for (int i = 0; i < counts_[f]; ++i)
        if (uvSets_[s].fvIds[offsets_[f] + i] < 0) return false;
    return true;
}

// --- Colour sets ------------------------------------------------------------------

int Mesh::findColorSet(const std::string& name) const {
    for (int i = 0; i < numColorSets(); ++i)
        if (colorSets_[i].name == name) return i;
    return -1;
}

// Find-or-create like createUVSet, but the new set also becomes current when no colour set was
// current, so the first one created is current at once.
int Mesh::createColorSet(const std::string& name) {
    int s = findColorSet(name);
    if (s >= 0) return s;
    MeshColorSet set;
    set.name = name;
    set.fvIds.assign(fvVerts_.size(), -1);
    colorSets_.push_back(std::move(set));
    if (currentColor_ < 0) currentColor_ = numColorSets() - 1;
    return numColorSets() - 1;
}

// Only a current index past the end is pulled back; deleting the last remaining set leaves it at
// -1.
bool Mesh::deleteColorSet(int s) {
    if (s < 0 || s >= numColorSets()) return false;
    colorSets_.erase(colorSets_.begin() + s);
    if (currentColor_ >= numColorSets()) currentColor_ = numColorSets() - 1;
    return true;
}

bool Mesh::renameColorSet(int s, const std::string& name) {
    if (s < 0 || s >= numColorSets() || name.empty()) return false;
    int other = findColorSet(name);
    if (other >= 0 && other != s) return false;
    colorSets_[s].name = name;
    return true;
}

// Only the values 1, 3 and 4 are accepted; any other value is refused and the set is unchanged.
bool Mesh::setColorRepresentation(int s, int representation) {
    if (s < 0 || s >= numColorSets() || (representation != 1 && representation != 3 && representation != 4)) return false;
    colorSets_[s].representation = representation;
    return true;
}

bool Mesh::setCurrentColorSet(int s) {
    if (s < 0 || s >= numColorSets()) return false;
    currentColor_ = s;
    return true;
}

// A table of any size is accepted. Ids at or past the new size become -1: replacing two colours
// with one clears every id 1.
bool Mesh::setColors(int s, const std::vector<Rgba>& colors) {
    if (s < 0 || s >= numColorSets()) return false;
    for (int& id : colorSets_[s].fvIds)
        if (id >= int(colors.size())) id = -1;
    colorSets_[s].colors = colors;
    return true;
}

bool Mesh::setFaceColorIds(int s, int f, const std::vector<int>& ids, std::string* err) {
    return setFaceColorIds(s, f, ids.data(), ids.size(), err);
}

bool Mesh::setFaceColorIds(int s, int f, const int* ids, std::size_t count, std::string* err) {
    if (s < 0 || s >= numColorSets()) return fail(err, "no colour set " + std::to_string(s));
    if (!validFace(f)) return fail(err, "no face " + std::to_string(f));
    if (count != std::size_t(counts_[f]))
        return fail(err, "face " + std::to_string(f) + " has " + std::to_string(counts_[f]) + " corners, " +
                             std::to_string(count) + " colour ids given");
    MeshColorSet& set = colorSets_[s];
    // -1 leaves a corner without colour, as scene files allow.
    for (std::size_t i = 0; i < count; ++i)
        if (ids[i] < -1 || ids[i] >= int(set.colors.size()))
            return fail(err, "colour id " + std::to_string(ids[i]) + " out of range (" + std::to_string(set.colors.size()) + " colours)");
    std::copy(ids, ids + count, set.fvIds.begin() + offsets_[f]);
    return true;
}

// Appends a new colour on every call and points the corner at it, never reusing an equal entry, so
// the table grows by one each time.
bool Mesh::setFaceVertexColor(int s, int fv, const Rgba& c) {
    if (s < 0 || s >= numColorSets() || fv < 0 || fv >= numFaceVertices()) return false;
    MeshColorSet& set = colorSets_[s];
    set.colors.push_back(c);
    set.fvIds[fv] = int(set.colors.size()) - 1;
    return true;
}

// One new colour entry is shared by every corner of vertex v. Each face around v is scanned for
// the corners whose vertex is v, and corners of other vertices keep their ids.
bool Mesh::setVertexColor(int s, int v, const Rgba& c) {
    if (s < 0 || s >= numColorSets() || v < 0 || v >= numVertices()) return false;
    MeshColorSet& set = colorSets_[s];
    int id = int(set.colors.size());
    set.colors.push_back(c);
    for (int f : vertexFaces(v))
        for (int i = 0; i < counts_[f]; ++i)
            if (fvVerts_[offsets_[f] + i] == v) set.fvIds[offsets_[f] + i] = id;
    return true;
}

}  // namespace host::scene
