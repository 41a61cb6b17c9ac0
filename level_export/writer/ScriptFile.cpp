/*
 * Builds a generated script in memory and writes it in one go. open checks the target and creates
 * a temporary file beside it, printf and echo only append to the text, and commit writes, closes
 * and renames the temporary file onto the target. discard, also run by the destructor, closes and
 * removes whatever temporary file is still held. The helpers at the end escape text for Lua
 * strings and comments.
 */
#include "ScriptFile.h"

#include <platform/platform.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <vector>

namespace vl2 {

namespace {
void appendFormatted(std::string& out, const char* format, va_list args) {
    char small[512];
    va_list again;
    va_copy(again, args);
    // vsnprintf consumes args, so the copy serves the second pass when the text outgrows 512
    // bytes: a 600-character result is measured here, then formatted again into a 601-byte buffer.
    const int n = std::vsnprintf(small, sizeof small, format, args);
    if (n < 0) {
        va_end(again);
        return;
    }
    if (static_cast<size_t>(n) < sizeof small) {
        out.append(small, static_cast<size_t>(n));
    } else {
        std::vector<char> big(static_cast<size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), format, again);
        out.append(big.data(), static_cast<size_t>(n));
    }
    va_end(again);
}

// The file a write lands in: the folder found as the platform finds it (any
// case), the file name kept as given.
std::string writeTarget(const std::string& path) {
    const std::string native = vl2platform::toNativeSeparators(path);
    const size_t slash = native.rfind('/');
    // A name without a slash is used as given; "/x" keeps the root, and otherwise only the folder
    // part is resolved.
    if (slash == std::string::npos) return native;
    const std::string folder = slash == 0 ? "/" : vl2platform::resolvePath(native.substr(0, slash));
    return (folder == "/" ? folder : folder + "/") + native.substr(slash + 1);
}
}  // namespace

ScriptFile::~ScriptFile() { discard(); }

void ScriptFile::discard() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temp_.empty()) {
        std::remove(temp_.c_str());
        temp_.clear();
    }
}

bool ScriptFile::open(const std::string& path) {
    discard();
    text_.clear();
    error_.clear();
    target_ = writeTarget(path);
    struct stat st;
    if (::stat(target_.c_str(), &st) == 0) {
        // Replacing by rename would get past a write-protected file.
        if (S_ISDIR(st.st_mode) || ::access(target_.c_str(), W_OK) != 0) {
            error_ = target_ + (S_ISDIR(st.st_mode) ? " is a folder" : " is write-protected");
            return false;
        }
    }
    // The temporary name adds ".part" and the process id to the target, so it sits in the same
    // folder as the file it will be renamed onto.
    temp_ = target_ + ".part" + std::to_string(static_cast<long>(::getpid()));
    file_ = std::fopen(temp_.c_str(), "w");
    if (!file_) {
        error_ = target_ + ": " + std::strerror(errno);
        temp_.clear();
        return false;
    }
    return true;
}

void ScriptFile::printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    appendFormatted(text_, format, args);
    va_end(args);
}

void ScriptFile::echo(const char* format, ...) {
    std::string piece;
    va_list args;
    va_start(args, format);
    appendFormatted(piece, format, args);
    va_end(args);
    text_ += piece;
    std::fputs(piece.c_str(), stdout);
}

bool ScriptFile::commit() {
    if (!file_) {
        error_ = "the file was not opened";
        return false;
    }
    bool ok = std::fwrite(text_.data(), 1, text_.size(), file_) == text_.size();
    // fflush is placed before the && so it runs even after a short fwrite; the first error met is
    // the one kept in error_, as the later checks test ok first.
    ok = std::fflush(file_) == 0 && ok;
    if (!ok) error_ = target_ + ": " + std::strerror(errno);
    const int closed = std::fclose(file_);
    file_ = nullptr;
    if (ok && closed != 0) {
        error_ = target_ + ": " + std::strerror(errno);
        ok = false;
    }
    if (ok && std::rename(temp_.c_str(), target_.c_str()) != 0) {
        error_ = target_ + ": " + std::strerror(errno);
        ok = false;
    }
    // After a successful rename the temporary name is cleared, so discard only has to close; on
    // any failure discard removes the temporary file.
    if (ok) temp_.clear();
    discard();
    return ok;
}

std::string luaText(const std::string& text) {
    std::string r;
    r.reserve(text.size());
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        switch (c) {
        case '\\': r += "\\\\"; break;
        case '"': r += "\\\""; break;
        case '\n': r += "\\n"; break;
        case '\r': r += "\\r"; break;
        case '\t': r += "\\t"; break;
        default:
            if (u < 0x20 || u == 0x7f) {
                // Three digits, so a digit that follows cannot join the escape.
                char esc[5];
                // Byte 1 followed by the digit 5 gives "\0015".
                std::snprintf(esc, sizeof esc, "\\%03u", static_cast<unsigned>(u));
                r += esc;
            } else {
                r += c;
            }
        }
    }
    return r;
}

std::string luaCommentText(const std::string& text) {
    std::string r = text;
    for (char& c : r)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return r;
}

std::string luaCommentText(const MString& text) { return luaCommentText(std::string(text.asChar(), text.length())); }

std::string luaText(const MString& text) { return luaText(std::string(text.asChar(), text.length())); }

}  // namespace vl2
