#pragma once
// The star-field shape node: generates its stars from a triangulated guide
// mesh whose red vertex colour is the density map, and keeps them in its
// "starList" attribute (data type "StarFieldData") so they are saved with
// the scene. The node and the data type are registered by the StarFieldNode
// plug-in; this library only defines them.
#include "StarField.h"

#include <maya/MColor.h>
#include <maya/MDagPath.h>
#include <maya/MPxData.h>
#include <maya/MPxSurfaceShape.h>
#include <maya/MTypeId.h>

class MArgList;

// The plug-in data type holding one StarField.
class STARFIELD_API StarFieldData : public MPxData {
public:
    StarFieldData();
    ~StarFieldData() override;

    static void* creator();
    static const MTypeId s_id;      // 0x80777
    static const char* const s_typeName;  // "StarFieldData"

    // Text form: the input mesh name (quoted), the star count, then seven
    // numbers per star (position, colour, size).
    MStatus readASCII(const MArgList& args, unsigned& endOfTheLastParsedElement) override;
    MStatus writeASCII(std::ostream& out) override;
    void copy(const MPxData& src) override;
    MTypeId typeId() const override;
    MString name() const override;

    StarField& starField() { return field_; }
    const StarField& starField() const { return field_; }

private:
    StarField field_;
};

class STARFIELD_API StarFieldMayaObj : public MPxSurfaceShape {
public:
    StarFieldMayaObj();
    StarFieldMayaObj(const StarFieldMayaObj& o);
    StarFieldMayaObj& operator=(const StarFieldMayaObj& o);
    ~StarFieldMayaObj() override;

    static void* creator();
    static MStatus initialize();
    // The node object behind a dependency node, or null when it is none.
    static StarFieldMayaObj* asStarFieldMayaObj(const MObject& node);

    void postConstructor() override;
    MStatus compute(const MPlug& plug, MDataBlock& data) override;
    bool getInternalValue(const MPlug& plug, MDataHandle& handle) override;
    bool setInternalValue(const MPlug& plug, const MDataHandle& handle) override;
    MStatus connectionMade(const MPlug& plug, const MPlug& otherPlug, bool asSrc) override;
    bool isBounded() const override;
    MBoundingBox boundingBox() const override;

    StarField& geometry() { return geometry_; }

    static const MTypeId s_id;  // 0x33334
    static MObject s_inputMesh;
    static MObject s_density;
    static MObject s_color[4];
    static MObject s_colorWeight[4];
    static MObject s_sizeWeight[3];
    static MObject s_starList;

private:
    MStatus buildStarField(const MDagPath& path, int& count);
    MStatus generate(const MString& meshName);
    void normalizeWeights();
    void updateColorWeight(int index, float value);
    void updateSizeWeight(int index, float value);
    bool isTriangulatedMesh(const MDagPath& path);

    StarField geometry_;
    float density_ = 25.0f;
    MColor colors_[4];
    float colorWeights_[4] = {0.4f, 0.2f, 0.1f, 0.2f};
    float sizeWeights_[3] = {0.6f, 0.3f, 0.1f};
};
