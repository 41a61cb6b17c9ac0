#pragma once
// The "psd" file translator: export writes the selected tile's goblins into a
// layered image the artist picks (layout B); import puts a layered image on
// the selected tile and rebuilds the goblins it holds.
#include <maya/MPxFileTranslator.h>
#include <maya/MString.h>

namespace vl2tile {

class TileTranslator : public MPxFileTranslator {
public:
    static void* creator();

    MStatus reader(const MFileObject& file, const MString& optionsString, FileAccessMode mode) override;
    MStatus writer(const MFileObject& file, const MString& optionsString, FileAccessMode mode) override;
    bool haveReadMethod() const override { return true; }
    bool haveWriteMethod() const override { return true; }
    MString defaultExtension() const override { return "psd"; }
    bool canBeOpened() const override { return false; }
    MFileKind identifyFile(const MFileObject& file, const char* buffer, short size) const override;

private:
    // The layered image of the last import; the export starts from it.
    MString importedPath_;
};

// The name the export writes: ".psd" appended unless the name ends in it
// (in any letter case).
MString tileOutputPath(const MString& fullName);

}  // namespace vl2tile
