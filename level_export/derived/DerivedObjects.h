#pragma once
// The kinds drawn as geometry and expanded into many script lines: AI paths
// and nebula branches from NURBS curves, and the cloud meshes whose every
// vertex becomes one cloud with a model picked from a designers' list.
#include <LevelObject.h>

#include <maya/MDagPath.h>
#include <maya/MPoint.h>

#include <vector>

namespace vl2 {

// AI path: kind 5. Each control point becomes a named path point.
class AIPathObject : public LevelObject {
public:
    MStatus read(MObject node) override;
    void write(ScriptFile& file) override;
    MString name() const override { return objectName; }

    MString objectName;
    int reverseOrder = 0;
    std::vector<MPoint> points;
};

// Nebula branch: kind 16, a curve between two nebula nexuses.
class NebulaBranchObject : public LevelObject {
public:
    MStatus read(MObject node) override;
    void write(ScriptFile& file) override;
    MString name() const override { return nodeName; }

    MString nodeName, startNexus, endNexus;
    int degree = 0;
    std::vector<MPoint> points;
    std::vector<double> knots;
    // A curve without control points places nothing.
    bool placeable = true;
};

// One cloud of a cloud mesh: a vertex of the mesh.
struct LevelCloud {
    MString model;
    double position[4] = {0, 0, 0, 1};
    float colour[4] = {1, 1, 1, 1};
    float size = 0;   // to the farthest vertex joined by an edge
    float angle = 0;  // degrees
};

// What tells the three cloud-mesh kinds apart.
struct CloudMeshKind {
    int kind;
    const char* listDirProc;   // MEL procedure: the folder of model lists
    const char* modelDirProc;  // MEL procedure: the folder of model folders
    const char* call;          // the game function, "addDustCloud" ...
    const char* nameSpace;     // what goes before each quoted name
    const char* messageName;   // the word in the "no valid filenames" message
};
extern const CloudMeshKind kDustCloudMesh;         // kind 14
extern const CloudMeshKind kNonDetDustCloudMesh;   // kind 20
extern const CloudMeshKind kNebulaMesh;            // kind 17

// Dust-cloud, non-deterministic dust-cloud and nebula meshes.
class CloudMeshObject : public LevelObject {
public:
    MStatus read(MObject node) override;
    void write(ScriptFile& file) override;
    MString name() const override { return objectName; }
    // Dust-cloud meshes add their clouds to the dust-cloud count; a nebula
    // mesh's count becomes its number of points.
    void addToCounts(LevelCounts& counts, int kind) const override;

    MString nodeName, objectName;
    MString meshName;  // the mesh's unique name, for the designer
    std::vector<LevelCloud> clouds;

protected:
    explicit CloudMeshObject(const CloudMeshKind& kind) : kind_(kind) {}

private:
    const CloudMeshKind& kind_;
};
class DustCloudMeshObject : public CloudMeshObject {
public:
    DustCloudMeshObject() : CloudMeshObject(kDustCloudMesh) {}
};
class NonDetDustCloudMeshObject : public CloudMeshObject {
public:
    NonDetDustCloudMeshObject() : CloudMeshObject(kNonDetDustCloudMesh) {}
};
class NebulaMeshObject : public CloudMeshObject {
public:
    NebulaMeshObject() : CloudMeshObject(kNebulaMesh) {}
};

// The models a designers' list names that exist as model files: the list is
// listDir/listName, a model L counts when modelDir/L/L.vlm is a file. Both
// folders come from the script library's procedures. Empty (with a message)
// when the list is missing, unreadable, empty or has an overlong line.
std::vector<MString> resolveModelList(const char* listDirProc, const char* modelDirProc, const MString& listName);

// One cloud per vertex of the mesh at the path, models picked at random from
// names (not empty). Fails, with a message and no clouds, when the mesh cannot
// be read. A mesh over the level's cloud limit still places every cloud; the
// level's end tells the designer.
MStatus buildClouds(const MDagPath& meshPath, const std::vector<MString>& names, std::vector<LevelCloud>& clouds);

// A whole number from 0 to 32767 from the C library's generator, which the
// writer never seeds.
int cloudRandom();

}  // namespace vl2
