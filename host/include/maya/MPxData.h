#pragma once
#include <maya/MArgList.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

#include <iosfwd>

// Base of plug-in data types (registered with MFnPlugin::registerData). The
// host creates one through the registered creator whenever a value of the
// type is needed, copies values with copy() and saves them in scene files
// through writeASCII / readASCII.
class MPxData {
public:
    enum Type { kData, kGeometryData, kLast };

    MPxData() = default;
    virtual ~MPxData() = default;

    // Reads the words of a scene file statement from argList; on success
    // endOfTheLastParsedElement is the index of the last word used.
    virtual MStatus readASCII(const MArgList& argList, unsigned& endOfTheLastParsedElement);
    virtual MStatus readBinary(std::istream& in, unsigned length);
    virtual MStatus writeASCII(std::ostream& out);
    virtual MStatus writeBinary(std::ostream& out);
    virtual void copy(const MPxData& src) = 0;
    virtual MTypeId typeId() const = 0;
    virtual MString name() const = 0;
};
