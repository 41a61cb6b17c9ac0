#pragma once
#include <maya/MPxFileTranslator.h>

#include <string>

namespace vl2 {

// The "FlightManeuvers" translator: every mesh tagged "FlightManeuver" becomes
// one entry of a Lua table, with one block per key of its transform.
class ManeuverTranslator : public MPxFileTranslator {
public:
    static void* creator();

    ~ManeuverTranslator() override;
    MStatus reader(const MFileObject& file, const MString& optionsString, FileAccessMode mode) override;
    MStatus writer(const MFileObject& file, const MString& optionsString, FileAccessMode mode) override;
    bool haveReadMethod() const override;
    bool haveWriteMethod() const override;
    MString defaultExtension() const override;
    bool canBeOpened() const override;
    MFileKind identifyFile(const MFileObject& file, const char* buffer, short size) const override;
};

// The path written: the full name, with ".lua" appended unless the short name
// already ends in it (any case) after a first character.
MString maneuverPath(const MString& fullName, const MString& shortName);

// Text for the inside of a Lua double-quoted string.
std::string luaEscaped(const std::string& text);

}  // namespace vl2
