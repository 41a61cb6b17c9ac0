/*
 * Registers with Maya as an export-only translator for formation scripts: haveReadMethod is false,
 * and the writer hands the file to exportFormation, ignoring both the options and the access mode.
 * identifyFile claims a file only when its first bytes match kFormationSignature.
 */
#include "FormationTranslator.h"

#include <FormationWriter.h>

#include <cstring>

namespace vl2 {

void* FormationTranslator::creator() { return new FormationTranslator; }

FormationTranslator::~FormationTranslator() = default;

// Maya calls reader only when haveReadMethod is true, so this returns success without reading
// anything.
MStatus FormationTranslator::reader(const MFileObject&, const MString&, FileAccessMode) { return MStatus::kSuccess; }
bool FormationTranslator::haveReadMethod() const { return false; }
bool FormationTranslator::haveWriteMethod() const { return true; }
MString FormationTranslator::defaultExtension() const { return "lua"; }
bool FormationTranslator::canBeOpened() const { return true; }

MPxFileTranslator::MFileKind FormationTranslator::identifyFile(const MFileObject&, const char* buffer,
                                                               short size) const {
    const short length = static_cast<short>(std::strlen(kFormationSignature));
    // A missing buffer, or one shorter than the signature, cannot match. Checking this first keeps
    // memcmp within the bytes Maya supplied.
    if (!buffer || size < length) return kNotMyFileType;
    return std::memcmp(buffer, kFormationSignature, static_cast<size_t>(length)) == 0 ? kIsMyFileType
                                                                                       : kNotMyFileType;
}

// Options and access mode make no difference: a formation is every tagged ship.
MStatus FormationTranslator::writer(const MFileObject& file, const MString&, FileAccessMode) {
    return exportFormation(file);
}

}  // namespace vl2
