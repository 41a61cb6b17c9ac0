/*
 * Lists the host's object and function-set kinds once, as the X-macro VL2_MFN_TYPES, and turns
 * that list into the MFn::Type enumeration by expanding each entry to its own name plus a comma.
 * Because the list is a macro that takes the per-entry macro X, the same names in the same order
 * can be expanded again to build other tables. typeName maps a value back to its spelled name. The
 * order of the list is the order of the enumeration.
 */
#pragma once
#include <maya/MTypes.h>

// Function-set compatibility types: what an MObject is and which function sets attach to it.
#define VL2_MFN_TYPES(X) \
    X(kInvalid) X(kBase) X(kNamedObject) X(kModel) X(kDependencyNode) \
    X(kAddDoubleLinear) X(kMultiplyDivide) X(kPlusMinusAverage) X(kCurveInfo) X(kUnitConversion) \
    X(kExpression) X(kScript) X(kTime) X(kMotionPath) X(kGroupId) X(kGroupParts) \
    X(kGeometryFilt) X(kTweak) X(kSkinClusterFilter) X(kSubCurve) X(kDisplayLayer) X(kDisplayLayerManager) \
    X(kRenderLayer) X(kRenderLayerManager) X(kPartition) X(kUnknown) X(kPluginDependNode) \
    X(kAnimCurve) X(kAnimCurveTimeToAngular) X(kAnimCurveTimeToDistance) X(kAnimCurveTimeToTime) \
    X(kAnimCurveTimeToUnitless) X(kAnimCurveUnitlessToAngular) X(kAnimCurveUnitlessToDistance) \
    X(kAnimCurveUnitlessToTime) X(kAnimCurveUnitlessToUnitless) \
    X(kPolyCreator) X(kPolyPrimitive) X(kPolyCube) X(kPolyPlane) X(kPolySphere) X(kPolyCylinder) \
    X(kPolyModifier) X(kPolyTweak) X(kDeleteComponent) X(kPolyColorPerVertex) \
    X(kSet) X(kShadingEngine) X(kMaterialInfo) \
    X(kLambert) X(kReflect) X(kPhong) X(kBlinn) X(kSurfaceShader) X(kTexture2d) X(kFileTexture) \
    X(kPlace2dTexture) \
    X(kDagNode) X(kWorld) X(kTransform) X(kJoint) X(kConstraint) X(kAimConstraint) X(kLookAt) \
    X(kUnknownDag) X(kUnknownTransform) X(kPluginTransformNode) \
    X(kShape) X(kSurface) X(kMesh) X(kNurbsSurface) X(kCurve) X(kNurbsCurve) X(kLocator) \
    X(kPluginLocatorNode) X(kPluginShape) X(kCamera) X(kLight) X(kAmbientLight) X(kNonAmbientLight) \
    X(kNonExtendedLight) X(kPointLight) X(kDirectionalLight) X(kSpotLight) X(kAreaLight) \
    X(kComponent) X(kSingleIndexedComponent) X(kDoubleIndexedComponent) X(kMeshComponent) \
    X(kMeshPolygonComponent) X(kMeshEdgeComponent) X(kMeshVertComponent) X(kMeshVtxFaceComponent) \
    X(kMeshMapComponent) X(kCurveCVComponent) X(kCurveParamComponent) X(kSurfaceCVComponent) \
    X(kAttribute) X(kNumericAttribute) X(kAttribute2Double) X(kAttribute2Float) X(kAttribute2Int) \
    X(kAttribute2Short) X(kAttribute3Double) X(kAttribute3Float) X(kAttribute3Int) X(kAttribute3Short) \
    X(kAttribute4Double) X(kCompoundAttribute) X(kTypedAttribute) X(kEnumAttribute) X(kUnitAttribute) \
    X(kDoubleLinearAttribute) X(kDoubleAngleAttribute) X(kTimeAttribute) X(kMessageAttribute) \
    X(kMatrixAttribute) X(kFloatMatrixAttribute) X(kGenericAttribute) \
    X(kData) X(kNumericData) X(kStringData) X(kMatrixData) X(kStringArrayData) X(kDoubleArrayData) \
    X(kIntArrayData) X(kPointArrayData) X(kVectorArrayData) X(kComponentListData) X(kMeshData) \
    X(kNurbsCurveData) X(kNurbsSurfaceData) X(kPluginData) X(kGeometryData) X(kMeshGeom) \
    X(kPolyUnite) X(kPolySeparate) X(kPolyTriangulate) X(kPolyMergeVert) X(kPolyNormal) X(kPolySoftEdge) \
    X(kPolyTweakUV) X(kPolyMapDel) X(kPolyFlipUV) X(kPolyPlanProj) X(kPolyMapCut) X(kPolyMapSewMove) \
    X(kPolyMapSew) X(kPolyAutoProj) X(kPolyCylProj) X(kPolySphProj) X(kPolyLayoutUV) X(kPolyCloseBorder) \
    X(kPolyBridgeEdge) X(kPolySmoothFacet) X(kPolySubdFacet) X(kPolyTorus) X(kPolyPrimitiveMisc) \
    X(kCreateColorSet) X(kTransformGeometry) X(kPolyCone) X(kWeightGeometryFilt) X(kNonLinear) X(kFFD) \
    X(kLattice) X(kBaseLattice) X(kDeformFunc) X(kDeformBend) X(kDeformFlare) X(kDeformSine) \
    X(kDeformSquash) X(kDeformTwist) X(kDeformWave) X(kLatticeData) \
    X(kPolyExtrudeFacet) X(kPolyExtrudeEdge) X(kPolyChipOff) X(kPolyBevel) X(kPolyBevel2) X(kPolyBevel3) \
    X(kPolyMirror) \
    X(kPolySplitRing) X(kPolySplit) X(kPolySplitEdge) X(kPolySplitVert) X(kPolyDelEdge) \
    X(kLast)

// Holds only the enumeration and the name lookup. Function sets report one of these values from
// type(), for example kMesh for the mesh set.
class MFn {
public:
    // Values come from list position, starting at zero: kInvalid is 0, kBase is 1, kNamedObject is
    // 2. kLast equals the number of names before it, so it can bound an array indexed by type.
    // Adding a name anywhere but just before kLast renumbers every later entry, which changes any
    // value stored or compared as a number.
    enum Type {
// Each entry n becomes the enumerator n followed by a comma. The macro is undefined right after
// the expansion, so the name stays free for other expansions.
#define VL2_MFN_ENUM(n) n,
        VL2_MFN_TYPES(VL2_MFN_ENUM)
#undef VL2_MFN_ENUM
    };
    // Host-internal: "kTransform" for kTransform, as MObject::apiTypeStr answers.
    static const char* typeName(Type t);
};
