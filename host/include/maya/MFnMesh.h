/*
 * Declares the polygon-mesh function set. It attaches either to a mesh shape or to a mesh data
 * object, then answers counts, points, topology, normals, UVs, colours, shading sets, areas and
 * closest-point queries on that geometry, and edits it. The host reaches the geometry as a shared
 * MeshData through meshData(). The stored DAG path is what lets world-space requests see the
 * transforms above the shape. Several methods share one layout: a count per polygon plus a flat
 * list of per-corner entries.
 */
#pragma once
#include <maya/MColor.h>
#include <maya/MColorArray.h>
#include <maya/MDagPath.h>
#include <maya/MFloatArray.h>
#include <maya/MFloatPointArray.h>
#include <maya/MFloatVectorArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MIntArray.h>
#include <maya/MObjectArray.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <maya/MSpace.h>
#include <maya/MStringArray.h>
#include <maya/MVector.h>
#include <maya/MVectorArray.h>

#include <memory>

// These are only declared: MBoundingBox appears just as boundingBox's return type and MDGModifier
// only as pointer parameters. Code that calls boundingBox needs MBoundingBox's own header.
class MBoundingBox;
class MDGModifier;
namespace host { namespace scene { struct MeshData; } }

// These are fixed-size arrays passed by reference, so getUVAtPoint always writes exactly a u and a
// v, and getEdgeVertices exactly two vertex ids.
typedef float float2[2];
typedef int int2[2];

// Function set of polygon meshes: a mesh shape node (through its DAG path for
// world-space queries) or a mesh data object.
class MFnMesh : public MFnDagNode {
public:
    // Numbered 1, 3 and 4 to match the component count of each representation. The colour setters
    // default to kRGBA.
    enum MColorRepresentation { kAlpha = 1, kRGB = 3, kRGBA = 4 };

    // A default-made set is unattached, and meshData() gives null until setObject is called.
    MFnMesh() = default;
    MFnMesh(const MObject& object, MStatus* status = nullptr);
    // Attaching through a path, rather than through the shape's MObject, keeps the path that
    // kWorld requests need to find the transforms above the shape.
    MFnMesh(const MDagPath& path, MStatus* status = nullptr);
    // Reports kMesh whether or not the set is attached.
    MFn::Type type() const override { return MFn::kMesh; }
    MStatus setObject(const MObject& object) override;
    MStatus setObject(const MDagPath& path);

    // ---- creation. parentOrOwner: null (a new transform is made and returned),
    // a transform (the new shape goes under it and is returned) or a mesh data
    // object (filled and returned).
    MObject create(int numVertices, int numPolygons, const MFloatPointArray& vertexArray,
                   const MIntArray& polygonCounts, const MIntArray& polygonConnects,
                   MObject parentOrOwner = MObject::kNullObj, MStatus* status = nullptr);
    // The overloads differ only in point precision (float or double) and in whether u and v arrays
    // are given. The u and v arrays pair by position, one entry per UV.
    MObject create(int numVertices, int numPolygons, const MFloatPointArray& vertexArray,
                   const MIntArray& polygonCounts, const MIntArray& polygonConnects, const MFloatArray& uArray,
                   const MFloatArray& vArray, MObject parentOrOwner = MObject::kNullObj,
                   MStatus* status = nullptr);
    MObject create(int numVertices, int numPolygons, const MPointArray& vertexArray,
                   const MIntArray& polygonCounts, const MIntArray& polygonConnects,
                   MObject parentOrOwner = MObject::kNullObj, MStatus* status = nullptr);
    MObject create(int numVertices, int numPolygons, const MPointArray& vertexArray,
                   const MIntArray& polygonCounts, const MIntArray& polygonConnects, const MFloatArray& uArray,
                   const MFloatArray& vArray, MObject parentOrOwner = MObject::kNullObj,
                   MStatus* status = nullptr);
    MObject copy(const MObject& source, MObject parentOrOwner = MObject::kNullObj, MStatus* status = nullptr);

    // ---- counts
    int numVertices(MStatus* status = nullptr) const;
    int numEdges(MStatus* status = nullptr) const;
    int numPolygons(MStatus* status = nullptr) const;
    // The number of polygon corners over all faces, which is the length of the flat lists that
    // getVertices and getNormalIds fill.
    int numFaceVertices(MStatus* status = nullptr) const;
    int numNormals(MStatus* status = nullptr) const;
    int numUVs(MStatus* status = nullptr) const;
    // The overloads without a set name answer for the current UV or colour set.
    int numUVs(const MString& uvSet, MStatus* status = nullptr) const;
    int numUVSets(MStatus* status = nullptr) const;
    int numColors(MStatus* status = nullptr) const;
    int numColors(const MString& colorSet, MStatus* status = nullptr) const;
    int numColorSets(MStatus* status = nullptr) const;
    int polygonVertexCount(int polygonId, MStatus* status = nullptr) const;

    // ---- points
    MStatus getPoints(MFloatPointArray& vertexArray, MSpace::Space space = MSpace::kObject) const;
    // Object space is the default. kWorld applies the transforms above the shape, so it needs the
    // set attached through a DAG path.
    MStatus getPoints(MPointArray& vertexArray, MSpace::Space space = MSpace::kObject) const;
    // The setters take non-const arrays, so callers must pass a named array rather than a
    // temporary.
    MStatus setPoints(MFloatPointArray& vertexArray, MSpace::Space space = MSpace::kObject);
    MStatus setPoints(MPointArray& vertexArray, MSpace::Space space = MSpace::kObject);
    MStatus getPoint(int vertexId, MPoint& pos, MSpace::Space space = MSpace::kObject) const;
    MStatus setPoint(int vertexId, const MPoint& pos, MSpace::Space space = MSpace::kObject);

    // ---- topology
    MStatus getPolygonVertices(int polygonId, MIntArray& vertexList) const;
    // Holes of faces: per hole three numbers in holeInfoArray (face, hole
    // vertex count, start in holeVertexArray); returns the number of holes.
    // A face's vertex list holds its outline's vertices, then each hole's.
    int getHoles(MIntArray& holeInfoArray, MIntArray& holeVertexArray, MStatus* status = nullptr) const;
    // vertexCount gets one count per polygon, and vertexList gets every polygon's vertex ids back
    // to back. For two quads the counts are 4, 4, and the second face's ids start at list index 4.
    MStatus getVertices(MIntArray& vertexCount, MIntArray& vertexList) const;
    MStatus getEdgeVertices(int edgeId, int2& vertexList) const;
    // triangleId counts the triangles within that one polygon, starting at 0; a quad has triangles
    // 0 and 1.
    MStatus getPolygonTriangleVertices(int polygonId, int triangleId, int vertexList[3]) const;
    // Uses the same per-polygon layout: triangleCounts holds each polygon's triangle count and
    // triangleVertices holds three vertex ids per triangle. A single quad gives a count of 2 and
    // six ids.
    MStatus getTriangles(MIntArray& triangleCounts, MIntArray& triangleVertices) const;
    bool isEdgeSmooth(int edgeId, MStatus* status = nullptr) const;
    MStatus setEdgeSmoothing(int edgeId, bool smooth = true);
    MStatus cleanupEdgeSmoothing();

    // ---- normals
    MStatus getNormals(MFloatVectorArray& normals, MSpace::Space space = MSpace::kObject) const;
    // normalIdCounts has one entry per polygon and normalIds one normal id per corner, laid out
    // like getVertices.
    MStatus getNormalIds(MIntArray& normalIdCounts, MIntArray& normalIds) const;
    MStatus getFaceNormalIds(int faceIndex, MIntArray& normals) const;
    MStatus getFaceVertexNormal(int faceIndex, int vertexIndex, MVector& normal,
                                MSpace::Space space = MSpace::kObject) const;
    MStatus getFaceVertexNormals(int faceIndex, MFloatVectorArray& normals,
                                 MSpace::Space space = MSpace::kObject) const;
    MStatus getPolygonNormal(int polygonId, MVector& normal, MSpace::Space space = MSpace::kObject) const;
    MStatus getVertexNormal(int vertexId, MVector& normal, MSpace::Space space = MSpace::kObject) const;
    // angleWeighted selects whether the surrounding face normals are weighted by their corner
    // angle.
    MStatus getVertexNormal(int vertexId, bool angleWeighted, MVector& normal,
                            MSpace::Space space = MSpace::kObject) const;
    MStatus getVertexNormals(bool angleWeighted, MFloatVectorArray& normals,
                             MSpace::Space space = MSpace::kObject) const;
    // The normal is taken by non-const reference, and the modifier pointer defaults to null.
    MStatus setFaceVertexNormal(MVector& normal, int faceId, int vertexId, MSpace::Space space = MSpace::kObject,
                                MDGModifier* modifier = nullptr);
    MStatus setVertexNormal(MVector& normal, int vertexId, MSpace::Space space = MSpace::kObject,
                            MDGModifier* modifier = nullptr);
    // faceList and vertexList are read as pairs by position: entry i names the corner of face
    // faceList[i] at vertex vertexList[i].
    MStatus unlockFaceVertexNormals(MIntArray& faceList, MIntArray& vertexList);
    MStatus unlockVertexNormals(MIntArray& vertexList);
    bool isNormalLocked(int normalId, MStatus* status = nullptr) const;

    // ---- UV sets (a null set name means the current set)
    MStatus getUVSetNames(MStringArray& setNames) const;
    MString currentUVSetName(MStatus* status = nullptr, int instance = -1) const;
    MStatus setCurrentUVSetName(const MString& setName, MDGModifier* modifier = nullptr, int instance = -1);
    MString createUVSetWithName(const MString& setName, MDGModifier* modifier = nullptr, MStatus* status = nullptr);
    // Unlike createUVSetWithName, which returns a name, this takes the set's name by non-const
    // reference.
    MStatus createUVSet(MString& setName, MDGModifier* modifier = nullptr, int instance = -1);
    MStatus deleteUVSet(const MString& setName, MDGModifier* modifier = nullptr);
    MStatus renameUVSet(const MString& origName, const MString& newName, MDGModifier* modifier = nullptr);
    // The u and v arrays run in parallel: UV id i is (uArray[i], vArray[i]).
    MStatus getUVs(MFloatArray& uArray, MFloatArray& vArray, const MString* uvSet = nullptr) const;
    MStatus setUVs(const MFloatArray& uArray, const MFloatArray& vArray, const MString* uvSet = nullptr);
    MStatus getUV(int uvId, float& u, float& v, const MString* uvSet = nullptr) const;
    MStatus setUV(int uvId, float u, float v, const MString* uvSet = nullptr);
    MStatus clearUVs(const MString* uvSet = nullptr);
    // vertexIndex counts corners within the polygon from 0; it is not a mesh vertex id. For face
    // 5's third corner, pass 5 and 2.
    MStatus assignUV(int polygonId, int vertexIndex, int uvId, const MString* uvSet = nullptr);
    // uvCounts holds how many corners of each polygon get a UV, and uvIds holds the UV id of each
    // such corner, in the getVertices layout.
    MStatus assignUVs(const MIntArray& uvCounts, const MIntArray& uvIds, const MString* uvSet = nullptr);
    MStatus getAssignedUVs(MIntArray& uvCounts, MIntArray& uvIds, const MString* uvSet = nullptr) const;
    MStatus getPolygonUV(int polygonId, int vertexIndex, float& u, float& v, const MString* uvSet = nullptr) const;
    MStatus getPolygonUVid(int polygonId, int vertexIndex, int& uvId, const MString* uvSet = nullptr) const;

    // ---- colour sets
    MStatus getColorSetNames(MStringArray& setNames) const;
    MString currentColorSetName(int instance = -1, MStatus* status = nullptr) const;
    MStatus setCurrentColorSetName(const MString& setName, MDGModifier* modifier = nullptr, int instance = -1);
    MString createColorSetWithName(const MString& setName, MDGModifier* modifier = nullptr, MStatus* status = nullptr);
    MStatus createColorSet(MString& setName, MDGModifier* modifier = nullptr);
    MStatus deleteColorSet(const MString& setName, MDGModifier* modifier = nullptr);
    // Unassigned corners get defaultUnsetColor, or (-1, -1, -1, -1) as the host reports them.
    MStatus getFaceVertexColors(MColorArray& colors, const MString* colorSet = nullptr,
                                const MColor* defaultUnsetColor = nullptr) const;
    // getColors lists the set's colour entries, while getFaceVertexColors gives one colour per
    // corner.
    MStatus getColors(MColorArray& colors, const MString* colorSet = nullptr,
                      const MColor* defaultUnsetColor = nullptr) const;
    MStatus setColors(const MColorArray& colors, const MString* colorSet = nullptr,
                      MColorRepresentation rep = kRGBA);
    // localVertexIndex is counted within the face, as with assignUV.
    MStatus getFaceVertexColorIndex(int faceIndex, int localVertexIndex, int& colorIndex,
                                    const MString* colorSet = nullptr) const;
    MStatus getColorIndex(int faceId, int localVertexId, int& colorId, const MString* colorSet = nullptr) const;
    MStatus assignColor(int polygonId, int vertexIndex, int colorId, const MString* colorSet = nullptr);
    MStatus setVertexColor(const MColor& color, int vertexId, MDGModifier* modifier = nullptr,
                           MColorRepresentation rep = kRGBA);
    // colors and vertexList pair by position. setFaceVertexColors reads colors, faceList and
    // vertexList the same way, with one corner per index.
    MStatus setVertexColors(const MColorArray& colors, const MIntArray& vertexList, MDGModifier* modifier = nullptr,
                            MColorRepresentation rep = kRGBA);
    MStatus setFaceVertexColor(const MColor& color, int faceId, int vertexId, MDGModifier* modifier = nullptr,
                               MColorRepresentation rep = kRGBA);
    MStatus setFaceVertexColors(const MColorArray& colors, const MIntArray& faceList, const MIntArray& vertexList,
                                MDGModifier* modifier = nullptr, MColorRepresentation rep = kRGBA);

    // ---- shading: sets the instance belongs to, with per-face components
    MStatus getConnectedShaders(unsigned int instanceNumber, MObjectArray& shaders, MIntArray& indices) const;
    // sets and comps come back in step: comps[i] is this instance's face component that belongs to
    // sets[i].
    MStatus getConnectedSetsAndMembers(unsigned int instanceNumber, MObjectArray& sets, MObjectArray& comps,
                                       bool renderableSetsOnly) const;

    // ---- queries
    MStatus getClosestPoint(const MPoint& toThisPoint, MPoint& theClosestPoint,
                            MSpace::Space space = MSpace::kObject, int* closestPolygon = nullptr) const;
    // closestPolygon is an optional out pointer; when given, it receives the id of the polygon the
    // answer came from.
    MStatus getClosestNormal(const MPoint& toThisPoint, MVector& theNormal, MSpace::Space space = MSpace::kObject,
                             int* closestPolygon = nullptr) const;
    MStatus getClosestPointAndNormal(const MPoint& toThisPoint, MPoint& theClosestPoint, MVector& theNormal,
                                     MSpace::Space space = MSpace::kObject, int* closestPolygon = nullptr) const;
    MStatus getUVAtPoint(const MPoint& toThisPoint, float2& uvPoint, MSpace::Space space = MSpace::kObject,
                         const MString* uvSet = nullptr, int* closestPolygon = nullptr) const;
    // Areas depend on space: in kWorld the scaling of the transforms above the shape is included.
    MStatus getPolygonArea(int polygonId, double& area, MSpace::Space space = MSpace::kObject) const;
    double area(MSpace::Space space = MSpace::kObject, MStatus* status = nullptr) const;
    // Object-space bounds of the points (hides MFnDagNode::boundingBox).
    MBoundingBox boundingBox(MStatus* status = nullptr) const;

    // ---- updates
    MStatus updateSurface();
    MStatus syncObject();

    // Host-internal: the geometry this set works on (null when unattached).
    std::shared_ptr<host::scene::MeshData> meshData() const;
    // Returns the stored path by reference, so the reference is valid only while this set lives.
    const MDagPath& path() const { return path_; }

private:
    // Takes double-precision points and takes the UV arrays by pointer, so the UVs can be left
    // out. Its last two parameters mirror create's.
    MObject createFrom(const MPointArray& pts, const MIntArray& counts, const MIntArray& connects,
                       const MFloatArray* u, const MFloatArray* v, MObject parentOrOwner, MStatus* status);
    std::shared_ptr<host::scene::MeshData> editable() const;
    // The path the set was attached through; path() returns it, and world-space answers rely on
    // it.
    MDagPath path_;
    MObject data_;  // set when attached to a mesh data object
};
