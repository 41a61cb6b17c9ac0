// The designers' model lists: a text file of model names, one a line, kept
// beside the folders the script library's procedures name.
#include "DerivedObjects.h"
#include "ModelListFile.h"

#include <LevelState.h>
#include <platform/platform.h>

#include <maya/MGlobal.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace vl2 {

namespace {
MString folderFrom(const char* proc) {
    MString result;
    if (MGlobal::executeCommand(proc, result, false, false).error()) return MString();
    return result;
}

bool isFile(const std::string& path) {
    struct stat st;
    vl2platform::noteProbe(path);  // a model added later changes the level
    return ::stat(vl2platform::resolvePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::vector<MString> resolveModelList(const char* listDirProc, const char* modelDirProc, const MString& listName) {
    if (levelSession().scriptSourcing) MGlobal::sourceFile("vl2objects.mel");
    const std::string listFile = std::string(folderFrom(listDirProc).asChar()) + "/" + listName.asChar();
    const std::string modelDir = folderFrom(modelDirProc).asChar();

    std::vector<MString> names;
    std::vector<std::string> lines;
    size_t badLine = 0;
    std::FILE* f = vl2platform::openFile(listFile, "r");
    if (!f) {
        std::printf("Warning: the model list %s could not be opened.\n", listFile.c_str());
        return names;
    }
    const ModelListRead read = readModelListLines(f, lines, badLine);
    std::fclose(f);
    switch (read) {
    case ModelListRead::Unreadable:
        std::printf("Warning: the model list %s could not be read.\n", listFile.c_str());
        return names;
    case ModelListRead::Overlong:
        // Not a list the designers wrote; no line of it is trusted.
        std::printf("Warning: line %zu of the model list %s is longer than %zu characters; the list is not used.\n",
                    badLine, listFile.c_str(), kMaxModelListLine);
        return names;
    case ModelListRead::Ok:
        break;
    }
    if (lines.empty()) std::printf("Warning: the model list %s is empty.\n", listFile.c_str());
    for (const std::string& l : lines) {
        // A name with a NUL in it could only match a shorter one's file.
        if (l.empty() || l.find('\0') != std::string::npos) continue;
        if (isFile(modelDir + "/" + l + "/" + l + ".vlm")) names.emplace_back(l.c_str());
    }
    return names;
}

}  // namespace vl2
