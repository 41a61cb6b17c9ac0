/*
 * Implements the two export-only translators and their shared helpers. Each writer builds the
 * output path with animOutputPath, runs the matching file writer, calls releaseLog and turns the
 * writer's bool into the status it returns to the host. The nis writer also applies its option
 * string before writing. identifyFile in both classes defers to identifyAnimationFile, and reader
 * does nothing and reports success because haveReadMethod returns false.
 */
#include "AnimTranslators.h"

#include <runlog/RunLog.h>

#include <maya/MStringArray.h>

#include <cstdio>
#include <cstring>

namespace vl2 {

MPxFileTranslator::MFileKind identifyAnimationFile(const char* buffer, short size) {
    static const char kMagic[] = "VL2_ANIMATION_FILE";
    const short magicLength = static_cast<short>(sizeof kMagic - 1);
    // A null buffer or one shorter than the magic text is rejected before the compare, so memcmp
    // never reads past size bytes.
    if (!buffer || size < magicLength) return MPxFileTranslator::kNotMyFileType;
    return std::memcmp(buffer, kMagic, static_cast<size_t>(magicLength)) == 0 ? MPxFileTranslator::kIsMyFileType
                                                                               : MPxFileTranslator::kNotMyFileType;
}

MString animOutputPath(const MFileObject& file, const char* extension) {
    const MString shortName = file.name();
    // The substring from the last dot includes the dot and is lowercased before it is compared, so
    // "shot.NIS" is kept as it is for ".nis", while "shot.mad" becomes "shot.mad.nis". dot > 0
    // also sends a name such as ".nis" down the append path.
    const int dot = shortName.rindex('.');
    if (dot > 0 && shortName.substring(dot, static_cast<int>(shortName.length()) - 1).toLowerCase() == extension)
        return file.fullName();
    MString path = file.fullName();
    path += extension;
    return path;
}

// ------------------------------------------------------------------ mad

void* MadTranslator::creator() { return new MadTranslator; }
MadTranslator::~MadTranslator() = default;
MStatus MadTranslator::reader(const MFileObject&, const MString&, FileAccessMode) { return MStatus::kSuccess; }
bool MadTranslator::haveReadMethod() const { return false; }
bool MadTranslator::haveWriteMethod() const { return true; }
MString MadTranslator::defaultExtension() const { return "mad"; }
bool MadTranslator::canBeOpened() const { return true; }
MPxFileTranslator::MFileKind MadTranslator::identifyFile(const MFileObject&, const char* buffer, short size) const {
    return identifyAnimationFile(buffer, size);
}

// A file that could not be written is a failed export: the host (and a
// batch run) must not take a missing or cut-off file for a finished one.
MStatus MadTranslator::writer(const MFileObject& file, const MString&, FileAccessMode) {
    // The extension is lowercase, which the case-folded comparison in animOutputPath relies on.
    const bool ok = writeAnimationFile(animOutputPath(file, ".mad"));
    // The log is released whether or not the write succeeded, and only after the writer has
    // finished logging.
    releaseLog();
    return ok ? MStatus::kSuccess : MStatus::kFailure;
}

// ------------------------------------------------------------------ nis

void* NisTranslator::creator() { return new NisTranslator; }
NisTranslator::~NisTranslator() = default;
MStatus NisTranslator::reader(const MFileObject&, const MString&, FileAccessMode) { return MStatus::kSuccess; }
bool NisTranslator::haveReadMethod() const { return false; }
bool NisTranslator::haveWriteMethod() const { return true; }
MString NisTranslator::defaultExtension() const { return "nis"; }
bool NisTranslator::canBeOpened() const { return true; }
MPxFileTranslator::MFileKind NisTranslator::identifyFile(const MFileObject&, const char* buffer, short size) const {
    return identifyAnimationFile(buffer, size);
}

MStatus NisTranslator::writer(const MFileObject& file, const MString& optionsString, FileAccessMode) {
    const MString path = animOutputPath(file, ".nis");
    std::printf("\n\n---  Animation exporter v%s.  Exporting to %s.  ---\n", "1.00", path.asChar());
    // Options are applied before the file is written, so the verbose setting covers every message
    // of this export.
    applyCinematicOptions(optionsString);
    const bool ok = writeCinematicFile(path);
    std::printf("\n\n---  Exporting %s Done!  ---\n", path.asChar());
    std::fflush(stdout);
    releaseLog();
    return ok ? MStatus::kSuccess : MStatus::kFailure;
}

void applyCinematicOptions(const MString& options) {
    MStringArray pieces;
    options.split(';', pieces);
    for (unsigned int i = 0; i < pieces.length(); ++i) {
        MStringArray parts;
        pieces[i].split('=', parts);
        // Pieces without an '=' and keys other than verbose are ignored. "verbose=0" turns channel
        // 0 off and any other integer turns it on.
        if (parts.length() >= 2 && parts[0] == "verbose") setChannelEnabled(0, parts[1].asInt() != 0);
    }
}

}  // namespace vl2
