#pragma once
// The text of one generated script, kept in memory and put on disk only when
// it is complete: the file appears under its name by a rename of a finished
// temporary file beside it, so a failed export never leaves a half-written
// script behind (nor spoils the one already there).
#include <maya/MString.h>

#include <cstdio>
#include <string>

namespace vl2 {

class ScriptFile {
public:
    ScriptFile() = default;
    ~ScriptFile();
    ScriptFile(const ScriptFile&) = delete;
    ScriptFile& operator=(const ScriptFile&) = delete;

    // Claims the target: creates the temporary file beside it. False (with
    // error() set) when the folder cannot take the file or the target exists
    // and is not writable.
    bool open(const std::string& path);

    // Appends printf-formatted text.
    void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Appends the text, and echoes it to standard output.
    void echo(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void append(const std::string& text) { text_ += text; }

    // Writes the text to the temporary file and renames it to the target.
    // False (with error() set) when any step fails; the temporary file is then
    // removed and the target left as it was.
    bool commit();

    const std::string& text() const { return text_; }
    const std::string& target() const { return target_; }
    const std::string& error() const { return error_; }

private:
    void discard();

    std::string text_;
    std::string target_;
    std::string temp_;
    std::string error_;
    std::FILE* file_ = nullptr;
};

// The text as the body of a double-quoted Lua string: backslashes, quotes and
// control characters escaped, so a name can never end the string early.
std::string luaText(const MString& text);
std::string luaText(const std::string& text);

// The text for a Lua comment line: a line break (or any control character)
// would end the comment and let the rest run as code, so each becomes "?".
std::string luaCommentText(const MString& text);
std::string luaCommentText(const std::string& text);

}  // namespace vl2
