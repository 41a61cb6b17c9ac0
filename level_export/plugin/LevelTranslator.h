#pragma once
#include <maya/MPxFileTranslator.h>

namespace vl2 {

// The "level" translator: writes the scene as a level script. Export only;
// the export's state lives with the writer, so it has no members.
class LevelTranslator : public MPxFileTranslator {
public:
    static void* creator();

    ~LevelTranslator() override;
    MStatus reader(const MFileObject& file, const MString& optionsString, FileAccessMode mode) override;
    MStatus writer(const MFileObject& file, const MString& optionsString, FileAccessMode mode) override;
    bool haveReadMethod() const override;
    bool haveWriteMethod() const override;
    MString defaultExtension() const override;
    bool canBeOpened() const override;
    MFileKind identifyFile(const MFileObject& file, const char* buffer, short size) const override;
};

}  // namespace vl2
