/*
 * Carries one plug's value through compute(). The host builds a handle from a scene plug and a
 * flag that says whether the value is read or written. Everything else sits behind a shared
 * pointer to Impl, so the class layout stays the same whatever the value is. Typed readers return
 * the value in the type asked for, and typed setters store one.
 */
#pragma once
#include <maya/MFnNumericData.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MString.h>
#include <maya/MVector.h>
#include <maya/MFloatVector.h>

#include <memory>

// These are only declared because they appear here as return types and parameters. Callers of
// asTime, asAngle, asDistance or asFloatMatrix need the full headers.
class MTime;
class MAngle;
class MDistance;
class MFloatMatrix;

namespace host { namespace scene { struct Plug; } }

// One plug's value inside compute(): input handles read the evaluated
// value, output handles write the computed one.
class MDataHandle {
public:
    MDataHandle();
    MDataHandle(const MDataHandle&);
    MDataHandle& operator=(const MDataHandle&);
    ~MDataHandle();

    bool isNumeric() const;
    MFnNumericData::Type numericType() const;
    MObject attribute();

    bool asBool() const;
    char asChar() const;
    unsigned char asUChar() const;
    short asShort() const;
    int asInt() const;
    // asLong only forwards to asInt, so both give the same int.
    int asLong() const { return asInt(); }
    float asFloat() const;
    double asDouble() const;
    MString asString() const;
    MMatrix asMatrix() const;
    MFloatMatrix asFloatMatrix() const;
    MVector asVector() const;
    MFloatVector asFloatVector() const;
    MTime asTime() const;
    MAngle asAngle() const;
    MDistance asDistance() const;
    MObject data() const;
    // The mesh, curve and surface readers all return data() unchanged. The caller chooses which
    // function set to attach to the result.
    MObject asMesh() const { return data(); }
    MObject asNurbsCurve() const { return data(); }
    MObject asNurbsSurface() const { return data(); }
    MDataHandle child(const MObject& attr);

    void set(bool v);
    void set(char v);
    void set(short v);
    void set(int v);
    void set(float v);
    void set(double v);
    void set(const MString& v);
    void set(const MMatrix& v);
    void set(const MVector& v);
    void set(const MFloatVector& v);
    void set(const MTime& v);
    void set(const MAngle& v);
    void set(const MDistance& v);
    // Only the MObject setter reports a status; setMObject is the same call under another name.
    MStatus set(const MObject& data);
    MStatus setMObject(const MObject& data) { return set(data); }
    void set2Double(double a, double b);
    void set3Double(double a, double b, double c);
    void set2Float(float a, float b);
    void set3Float(float a, float b, float c);
    void set3Int(int a, int b, int c);
    void setClean();

    // Host-internal.
    MDataHandle(const host::scene::Plug& p, bool output);
    host::scene::Plug plug() const;
    bool isOutput() const;

private:
    friend struct MDataHandleAccess;
    void setNumber(double v);
    void setNumbers(std::initializer_list<double> v);
    struct Impl;
    std::shared_ptr<Impl> d_;
};
