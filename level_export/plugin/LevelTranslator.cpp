/*
 * Gives level scripts the same export-only translator shape. The writer passes the file and the
 * option string through to exportLevel, so options such as noSource reach the writer. identifyFile
 * compares the start of the buffer with kLevelSignature.
 */
#include "LevelTranslator.h"

#include <LevelWriter.h>

#include <cstring>

namespace vl2 {

void* LevelTranslator::creator() { return new LevelTranslator; }

LevelTranslator::~LevelTranslator() = default;

MStatus LevelTranslator::reader(const MFileObject&, const MString&, FileAccessMode) { return MStatus::kSuccess; }
bool LevelTranslator::haveReadMethod() const { return false; }
bool LevelTranslator::haveWriteMethod() const { return true; }
MString LevelTranslator::defaultExtension() const { return "level"; }
bool LevelTranslator::canBeOpened() const { return true; }

MPxFileTranslator::MFileKind LevelTranslator::identifyFile(const MFileObject&, const char* buffer, short size) const {
    // strlen leaves out the terminator, so only the signature's characters are compared; a buffer
    // exactly that long is enough.
    const short length = static_cast<short>(std::strlen(kLevelSignature));
    if (!buffer || size < length) return kNotMyFileType;
    return std::memcmp(buffer, kLevelSignature, static_cast<size_t>(length)) == 0 ? kIsMyFileType : kNotMyFileType;
}

// The access mode (everything or the selection) makes no difference: a level
// is always the whole scene.
MStatus LevelTranslator::writer(const MFileObject& file, const MString& optionsString, FileAccessMode) {
    return exportLevel(file, optionsString);
}

}  // namespace vl2
