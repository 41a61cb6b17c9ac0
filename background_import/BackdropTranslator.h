#pragma once
#include "BackdropMesh.h"

#include <maya/MPxFileTranslator.h>


namespace vl2::backdrop {

// The "BTG" translator: imports a background file as one vertex-coloured
// mesh. Import only; it writes nothing.
class BackdropTranslator : public MPxFileTranslator {
public:
    static void* creator();

    MStatus reader(const MFileObject& file, const MString& optionsString, FileAccessMode mode) override;
    bool haveReadMethod() const override { return true; }
    bool haveWriteMethod() const override { return false; }
    MString defaultExtension() const override { return "btg"; }
    bool canBeOpened() const override { return true; }
    // The layout has no magic number: a ".btg" name (any case) is the only sign.
    MFileKind identifyFile(const MFileObject& file, const char* buffer, short size) const override;
};



}  // namespace vl2::backdrop
