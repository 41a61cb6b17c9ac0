// The designers' model lists: a text file of model names, one a line, kept
// beside the folders the script library's procedures name.
#include "DerivedObjects.h"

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
    return ::stat(vl2platform::resolvePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

enum class ListRead { Ok, Missing, Unreadable, Overlong };

// The lines of the list, each without its line end. Lists written on Windows
// end their lines in "\r\n", which the game's text-mode reading takes as one
// line end, so the "\r" goes as well.
ListRead readLines(const std::string& path, std::vector<std::string>& lines, size_t& badLine) {
    std::FILE* f = vl2platform::openFile(path, "r");
    if (!f) return ListRead::Missing;
    ListRead result = ListRead::Ok;
    std::string line;
    bool open = false;
    auto finish = [&] {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > kMaxModelListLine && result == ListRead::Ok) {
            result = ListRead::Overlong;
            badLine = lines.size() + 1;
        }
        lines.push_back(line);
        line.clear();
        open = false;
    };
    for (int c; (c = std::fgetc(f)) != EOF;) {
        if (c == '\n') {
            finish();
            continue;
        }
        open = true;
        // Past the limit nothing more of the line is kept: the list is
        // refused anyway, and a huge line must not take the memory with it.
        if (line.size() <= kMaxModelListLine + 1) line += static_cast<char>(c);
    }
    if (open) finish();
    if (std::ferror(f) && result == ListRead::Ok) result = ListRead::Unreadable;
    std::fclose(f);
    return result;
}
}  // namespace

std::vector<MString> resolveModelList(const char* listDirProc, const char* modelDirProc, const MString& listName) {
    if (levelSession().scriptSourcing) MGlobal::sourceFile("vl2objects.mel");
    const std::string listFile = std::string(folderFrom(listDirProc).asChar()) + "/" + listName.asChar();
    const std::string modelDir = folderFrom(modelDirProc).asChar();

    std::vector<MString> names;
    std::vector<std::string> lines;
    size_t badLine = 0;
    switch (readLines(listFile, lines, badLine)) {
    case ListRead::Missing:
        std::printf("Warning: the model list %s could not be opened.\n", listFile.c_str());
        return names;
    case ListRead::Unreadable:
        std::printf("Warning: the model list %s could not be read.\n", listFile.c_str());
        return names;
    case ListRead::Overlong:
        // Not a list the designers wrote; no line of it is trusted.
        std::printf("Warning: line %zu of the model list %s is longer than %zu characters; the list is not used.\n",
                    badLine, listFile.c_str(), kMaxModelListLine);
        return names;
    case ListRead::Ok:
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
