#include "ModelListFile.h"

namespace vl2 {

ModelListRead readModelListLines(std::FILE* f, std::vector<std::string>& lines, std::size_t& badLine) {
    lines.clear();
    badLine = 0;
    ModelListRead result = ModelListRead::Ok;
    std::string line;
    bool open = false;
    auto finish = [&] {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > kMaxModelListLine && result == ModelListRead::Ok) {
            result = ModelListRead::Overlong;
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
    if (std::ferror(f) && result == ModelListRead::Ok) result = ModelListRead::Unreadable;
    return result;
}

}  // namespace vl2
