#pragma once
#include <maya/MPxFileTranslator.h>

namespace vl2 {

// The "lua" translator: writes the scene's formation ships as a formation
// script. Export only.
class FormationTranslator : public MPxFileTranslator {
public:
    static void* creator();

    ~FormationTranslator() override;
    MStatus reader(const MFileObject& file, const MString& optionsString, FileAccessMode mode) override;
    MStatus writer(const MFileObject& file, const MString& optionsString, FileAccessMode mode) override;
    bool haveReadMethod() const override;
    bool haveWriteMethod() const override;
    MString defaultExtension() const override;
    bool canBeOpened() const override;
    MFileKind identifyFile(const MFileObject& file, const char* buffer, short size) const override;
};

}  // namespace vl2
