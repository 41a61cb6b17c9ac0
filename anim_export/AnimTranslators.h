#pragma once
// The two translators of the animation writer: "mad" (animation file) and
// "nis" (cinematic file). Export only.
#include <maya/MPxFileTranslator.h>

namespace vl2 {

class MadTranslator : public MPxFileTranslator {
public:
    static void* creator();

    ~MadTranslator() override;
    MStatus reader(const MFileObject& file, const MString& optionsString, FileAccessMode mode) override;
    MStatus writer(const MFileObject& file, const MString& optionsString, FileAccessMode mode) override;
    bool haveReadMethod() const override;
    bool haveWriteMethod() const override;
    MString defaultExtension() const override;
    bool canBeOpened() const override;
    MFileKind identifyFile(const MFileObject& file, const char* buffer, short size) const override;
};

class NisTranslator : public MPxFileTranslator {
public:
    static void* creator();

    ~NisTranslator() override;
    MStatus reader(const MFileObject& file, const MString& optionsString, FileAccessMode mode) override;
    MStatus writer(const MFileObject& file, const MString& optionsString, FileAccessMode mode) override;
    bool haveReadMethod() const override;
    bool haveWriteMethod() const override;
    MString defaultExtension() const override;
    bool canBeOpened() const override;
    MFileKind identifyFile(const MFileObject& file, const char* buffer, short size) const override;
};

// Claims only buffers that begin with the animation magic text; the files
// these translators write begin with "FORM" and are not claimed.
MPxFileTranslator::MFileKind identifyAnimationFile(const char* buffer, short size);

// The chosen name kept when it already ends in the extension (any case),
// else with the extension appended. `extension` includes the dot.
MString animOutputPath(const MFileObject& file, const char* extension);

// Applies the cinematic option string: "verbose=N" switches log channel 0.
void applyCinematicOptions(const MString& options);

// Writes the animation file; false when the file could not be opened or
// written completely.
bool writeAnimationFile(const MString& path);
// Writes the cinematic file; same result.
bool writeCinematicFile(const MString& path);

}  // namespace vl2
