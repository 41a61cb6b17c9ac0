// File commands of batch scripts: fopen and friends, filetest, getFileList,
// sysFile, path helpers, internalVar and system.
#include <platform/platform.h>
#include "mel/impl.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

namespace host::mel {

namespace {

namespace fs = std::filesystem;

// One line, word or system() output larger than this is refused rather than
// read into memory (a script reading /dev/zero must not take the machine).
constexpr std::size_t kMaxRead = std::size_t(64) << 20;

// Same arity rule as the other builtins: throws the usual error when the count is outside [lo,
// hi].
void argCount(CommandContext& c, std::size_t lo, std::size_t hi) {
    if (c.argCount() < lo || c.argCount() > hi)
        throw CommandError("Wrong number of arguments on call to " + c.name() + ".");
}

// One file a script opened. It owns fp and closes it when destroyed, so erasing it from the table
// closes the file. canRead and canWrite follow the fopen mode and are checked by readable and
// writable.
struct OpenFile {
    std::FILE* fp = nullptr;
    std::string path;
    bool canRead = false, canWrite = false;
    ~OpenFile() {
        if (fp) std::fclose(fp);
    }
};

// Open files by id. Ids are never reused within a process, so a stale id
// held by a script cannot reach a file opened later.
struct FileTable {
    // unique_ptr keeps each OpenFile at a fixed address, so a reference from fileArg stays valid
    // until its entry is erased.
    std::map<int, std::unique_ptr<OpenFile>> files;
    // Ids start at 1, so 0, which fopen returns on failure, never names an open file.
    int nextId = 1;
};

// A function-local static, created on first use and shared by every caller in the process.
FileTable& table() {
    static FileTable t;
    return t;
}

OpenFile& fileArg(CommandContext& c, std::size_t i = 0) {
    const Value& v = c.arg(i);
    // Numbers and strings are converted with asInt. Any other type becomes 0, which is never in
    // the table, so it gets the "not an open file" error.
    int id = v.isNumber() || v.isString() ? v.asInt() : 0;
    auto it = table().files.find(id);
    if (it == table().files.end())
        throw CommandError(c.name() + ": File id " + v.asString() + " is not an open file.");
    return *it->second;
}

OpenFile& readable(CommandContext& c) {
    OpenFile& f = fileArg(c);
    // A file opened write-only is refused by every read command that goes through here.
    if (!f.canRead) throw CommandError(c.name() + ": File \"" + f.path + "\" is not open for reading.");
    return f;
}

OpenFile& writable(CommandContext& c) {
    OpenFile& f = fileArg(c);
    // A file opened with plain "r" is refused by fprint and fwrite.
    if (!f.canWrite) throw CommandError(c.name() + ": File \"" + f.path + "\" is not open for writing.");
    return f;
}

void writeBytes(CommandContext& c, OpenFile& f, const void* data, std::size_t n) {
    // A zero-length write skips fwrite. A short write throws, with strerror's text for errno.
    if (n && std::fwrite(data, 1, n, f.fp) != n)
        throw CommandError(c.name() + ": Could not write to \"" + f.path + "\": " + std::strerror(errno) + ".");
}

// Always throws. The limit is reported in whole MB.
void tooLong(CommandContext& c, const OpenFile& f) {
    throw CommandError(c.name() + ": Text in \"" + f.path + "\" is longer than " +
                       std::to_string(kMaxRead >> 20) + " MB without a break.");
}

// True only when all n bytes arrive, so a partial record at end of file counts as a failed read.
bool readExact(OpenFile& f, void* out, std::size_t n) { return std::fread(out, 1, n, f.fp) == n; }

// Adds a '/' unless the string is empty or already ends with one.
std::string withSlash(std::string p) {
    if (!p.empty() && p.back() != '/') p += '/';
    return p;
}

// Where the per-user folders of a headless host live: $MAYA_APP_DIR when set,
// else ~/.vl2batch, else a per-user folder under the temp dir.
std::string tmpDir() {
    // Uses TMPDIR when it is set and not empty, else /tmp. The result always ends with '/'.
    const char* t = std::getenv("TMPDIR");
    return withSlash(t && *t ? t : "/tmp");
}

// The fallback when neither variable is set is "vl2batch-<uid>/" under the temp folder, which
// keeps each user's folder apart.
std::string appDir() {
    if (const char* a = std::getenv("MAYA_APP_DIR"); a && *a) return withSlash(a);
    if (const char* h = std::getenv("HOME"); h && *h) return withSlash(std::string(h) + "/.vl2batch");
    return tmpDir() + "vl2batch-" + std::to_string(::getuid()) + "/";
}

}  // namespace

// Called from registerBuiltins before the scene-free commands are registered.
void registerFileBuiltins(Interpreter& in) {
    auto reg = [&in](const char* name, CommandFn fn) { in.registerCommand(name, std::move(fn)); };

    // ---- open files
    reg("fopen", [](CommandContext& c) {
        argCount(c, 1, 2);
        std::string path = c.arg(0).asString();
        // With no mode given, the file is opened for writing.
        std::string mode = c.argCount() == 2 ? c.arg(1).asString() : std::string("w");
        std::string m;
        // Every 'b' is removed, so "rb" and "br" both become "r". 'b' is added back at the fopen
        // call, so every file opens in binary.
        for (char ch : mode)
            if (ch != 'b') m += ch;
        if (m != "r" && m != "w" && m != "a" && m != "r+" && m != "w+" && m != "a+")
            throw CommandError("fopen: Invalid mode \"" + mode + "\". Use \"r\", \"w\" or \"a\".");
        if (path.empty()) {
            c.warning("fopen: No file name given.");
            return Value(0);
        }
        std::error_code ec;
        // Checking for a folder first gives a clear warning instead of a confusing fopen failure.
        if (fs::is_directory(path, ec)) {
            c.warning("fopen: \"" + path + "\" is a directory.");
            return Value(0);
        }
        // Failures warn and return 0 instead of throwing, so scripts can test the id.
        std::FILE* fp = std::fopen(path.c_str(), (m + "b").c_str());
        if (!fp) {
            const char* why = std::strerror(errno);
            c.warning("fopen: Cannot open file \"" + path + "\" for " +
                      (m[0] == 'r' && m.size() == 1 ? "reading" : "writing") + ": " + why + ".");
            return Value(0);
        }
        // Only read modes are recorded as dependencies. The path goes to std::fopen and noteRead
        // exactly as the script spelled it.
        if (m[0] == 'r') vl2platform::noteRead(path);
        auto f = std::make_unique<OpenFile>();
        f->fp = fp;
        f->path = path;
        // The two-character modes r+, w+ and a+ allow both reading and writing. "r" allows reading
        // only; "w" and "a" allow writing only.
        f->canRead = m[0] == 'r' || m.size() == 2;
        f->canWrite = m[0] != 'r' || m.size() == 2;
        FileTable& t = table();
        // nextId only grows, so no id is ever handed out twice in a process.
        int id = t.nextId++;
        t.files.emplace(id, std::move(f));
        return Value(id);
    });
    reg("fclose", [](CommandContext& c) {
        argCount(c, 1, 1);
        OpenFile& f = fileArg(c);
        // fp is detached before erase, so the destructor does not close it. It is closed here
        // instead, so a failed final flush can be reported.
        std::FILE* fp = f.fp;
        f.fp = nullptr;
        std::string path = f.path;
        // Erases by asInt of the same argument fileArg just resolved.
        table().files.erase(c.arg(0).asInt());
        if (std::fclose(fp) != 0)
            throw CommandError("fclose: Could not finish writing \"" + path + "\": " + std::strerror(errno) + ".");
        return Value();
    });
    reg("fflush", [](CommandContext& c) {
        argCount(c, 1, 1);
        OpenFile& f = fileArg(c);
        if (std::fflush(f.fp) != 0)
            throw CommandError("fflush: Could not write to \"" + f.path + "\": " + std::strerror(errno) + ".");
        return Value();
    });
    reg("fprint", [](CommandContext& c) {
        argCount(c, 2, 2);
        OpenFile& f = writable(c);
        // Arrays are written in their printText form and scalars as asString. No newline is added.
        std::string s = c.arg(1).isArray() ? c.arg(1).printText() : c.arg(1).asString();
        writeBytes(c, f, s.data(), s.size());
        return Value();
    });
    // Binary: int as 4 bytes, float as 8, vector as 3 floats, string with a
    // terminating zero byte; arrays element by element.
    reg("fwrite", [](CommandContext& c) {
        argCount(c, 2, 2);
        OpenFile& f = writable(c);
        const Value& v = c.arg(1);
        auto one = [&](const Value& e) {
            switch (e.type()) {
            case Type::Int: {
                // An int is narrowed to 32 bits and written in native byte order. A float is
                // written as an 8-byte double.
                std::int32_t i = e.asInt();
                writeBytes(c, f, &i, sizeof i);
                break;
            }
            case Type::Float: {
                double d = e.asFloat();
                writeBytes(c, f, &d, sizeof d);
                break;
            }
            case Type::Vector: {
                Vec3 x = e.asVector();
                double d[3] = {x.x, x.y, x.z};
                writeBytes(c, f, d, sizeof d);
                break;
            }
            default: {
                std::string s = e.asString();
                // The string is written with its terminating zero byte, which is where fread of a
                // string stops.
                writeBytes(c, f, s.c_str(), s.size() + 1);
            }
            }
        };
        if (v.isArray())
            for (std::size_t i = 0; i < v.size(); ++i) one(v.element(i));
        else
            one(v);
        return Value();
    });
    // fread $id $like: one value of $like's type; the type's zero at end of file.
    reg("fread", [](CommandContext& c) {
        argCount(c, 2, 2);
        OpenFile& f = readable(c);
        const Value& like = c.arg(1);
        switch (like.type()) {
        case Type::Int: {
            std::int32_t i = 0;
            // A short read gives the type's zero value, even though the partial bytes have already
            // been consumed.
            return readExact(f, &i, sizeof i) ? Value(static_cast<int>(i)) : Value(0);
        }
        case Type::Float: {
            double d = 0;
            return readExact(f, &d, sizeof d) ? Value(d) : Value(0.0);
        }
        case Type::Vector: {
            double d[3] = {0, 0, 0};
            return readExact(f, d, sizeof d) ? Value(Vec3{d[0], d[1], d[2]}) : Value(Vec3{});
        }
        case Type::String: {
            std::string s;
            // Reads up to a zero byte or end of file. The zero byte is consumed but not returned.
            for (int ch; (ch = std::fgetc(f.fp)) != EOF && ch != 0;) {
                if (s.size() >= kMaxRead) tooLong(c, f);
                s += static_cast<char>(ch);
            }
            return Value(s);
        }
        default:
            throw CommandError("fread: The second argument must be an int, float, vector or string.");
        }
    });
    // The next line with its newline; "" at end of file.
    reg("fgetline", [](CommandContext& c) {
        argCount(c, 1, 1);
        OpenFile& f = readable(c);
        std::string s;
        // The newline is kept in the result. A last line without one is returned as it is.
        for (int ch; (ch = std::fgetc(f.fp)) != EOF;) {
            if (s.size() >= kMaxRead) tooLong(c, f);
            s += static_cast<char>(ch);
            if (ch == '\n') break;
        }
        return Value(s);
    });
    // The next word between separators (default: space, tab, newline); "" at end of file.
    reg("fgetword", [](CommandContext& c) {
        argCount(c, 1, 2);
        OpenFile& f = readable(c);
        std::string seps = c.argCount() == 2 ? c.arg(1).asString() : std::string(" \t\n\r");
        auto isSep = [&](int ch) { return seps.find(static_cast<char>(ch)) != std::string::npos; };
        int ch;
        // Skips leading separators. The separator that ends a word is consumed as well.
        while ((ch = std::fgetc(f.fp)) != EOF && isSep(ch)) {
        }
        std::string s;
        for (; ch != EOF && !isSep(ch); ch = std::fgetc(f.fp)) {
            if (s.size() >= kMaxRead) tooLong(c, f);
            s += static_cast<char>(ch);
        }
        return Value(s);
    });
    // True when nothing is left to read, so `while (!feof($f))` loops stop
    // before an empty last read.
    reg("feof", [](CommandContext& c) {
        argCount(c, 1, 1);
        OpenFile& f = fileArg(c);
        // A write-only file always reports end of file.
        if (!f.canRead) return Value(1);
        int ch = std::fgetc(f.fp);
        if (ch == EOF) return Value(1);
        // Reads one character ahead and pushes it back, so the read position is unchanged.
        std::ungetc(ch, f.fp);
        return Value(0);
    });

    // ---- file system
    reg("filetest", [](CommandContext& c) {
        ArgParser p("filetest");
        p.flag("f", "file").flag("d", "directory").flag("r", "readable").flag("w", "writable")
            .flag("s", "size").flag("e", "exists").flag("l", "link").flag("x", "executable").objects(1, 1);
        ParsedArgs a = p.parse(c);
        std::string path = a.objects()[0].asString();
        int set = 0;
        // Exactly one test flag must be given. None, or two or more, throw.
        for (const char* f : {"f", "d", "r", "w", "s", "e", "l", "x"}) set += a.isSet(f) ? 1 : 0;
        if (set != 1) throw CommandError("filetest: Use exactly one of -f -d -r -w -s -e -l -x.");
        struct stat st;
        // -l uses lstat so the link itself is examined. The other tests follow links through stat.
        if (a.isSet("l")) return Value(::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode));
        // An empty path counts as missing without calling stat.
        bool there = !path.empty() && ::stat(path.c_str(), &st) == 0;
        if (a.isSet("e")) return Value(there);
        if (a.isSet("f")) return Value(there && S_ISREG(st.st_mode));
        if (a.isSet("d")) return Value(there && S_ISDIR(st.st_mode));
        // -s is true only for an existing entry whose size is above zero.
        if (a.isSet("s")) return Value(there && st.st_size > 0);
        if (a.isSet("r")) return Value(there && ::access(path.c_str(), R_OK) == 0);
        if (a.isSet("w")) return Value(there && ::access(path.c_str(), W_OK) == 0);
        return Value(there && ::access(path.c_str(), X_OK) == 0);
    });
    // Names (not paths) of the entries of a folder, sorted; none when the folder is missing.
    reg("getFileList", [](CommandContext& c) {
        ArgParser p("getFileList");
        p.flag("fld", "folder", {ArgType::String}).flag("fs", "filespec", {ArgType::String}).objects(0, 0);
        ParsedArgs a = p.parse(c);
        std::string folder = a.flagStringOr("folder", "");
        std::string spec = a.flagStringOr("filespec", "*");
        if (!a.isSet("folder")) {
            if (!a.isSet("filespec")) throw CommandError("getFileList: Use -folder or -filespec.");
            std::size_t slash = spec.rfind('/');
            if (slash != std::string::npos) {
                folder = spec.substr(0, slash + 1);
                spec = spec.substr(slash + 1);
            }
        }
        // With no folder named, the current directory is listed.
        if (folder.empty()) folder = ".";
        std::vector<std::string> names;
        std::error_code ec;
        fs::directory_iterator it(folder, ec);
        // A missing or unreadable folder gives an empty array, not an error.
        if (ec) return Value(std::move(names));
        // An error during iteration stops the listing but keeps the names already found.
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) break;
            std::string n = it->path().filename().string();
            // Names are matched with globMatch, case-sensitively. directory_iterator never yields
            // "." or "..".
            if (globMatch(spec.c_str(), n.c_str())) names.push_back(n);
        }
        std::sort(names.begin(), names.end());
        return Value(std::move(names));
    });
    // sysFile -md dir | -del file | -rmd dir | -ren new old | -cp dest src: 1 on success, 0 on failure.
    reg("sysFile", [](CommandContext& c) {
        ArgParser p("sysFile");
        p.flag("md", "makeDir").flag("del", "delete").flag("rmd", "removeEmptyDir")
            .flag("ren", "rename", {ArgType::String}).flag("cp", "copy", {ArgType::String})
            .flag("mov", "move", {ArgType::String}).objects(1, 1);
        ParsedArgs a = p.parse(c);
        std::string path = a.objects()[0].asString();
        int set = 0;
        for (const char* f : {"md", "del", "rmd", "ren", "cp", "mov"}) set += a.isSet(f) ? 1 : 0;
        // Exactly one action flag is required.
        if (set != 1) throw CommandError("sysFile: Use exactly one of -makeDir -delete -removeEmptyDir -rename -copy -move.");
        if (path.empty()) throw CommandError("sysFile: No file name given.");
        std::error_code ec;
        if (a.isSet("md")) {
            // Missing parent folders are created too. It succeeds when a folder is there
            // afterwards, including one that already existed.
            fs::create_directories(path, ec);
            return Value(!ec && fs::is_directory(path, ec));
        }
        if (a.isSet("del")) {
            // Files only: a folder goes with -removeEmptyDir, never recursively.
            if (fs::is_directory(fs::symlink_status(path, ec))) return Value(0);
            return Value(fs::remove(path, ec) && !ec);
        }
        if (a.isSet("rmd")) {
            if (!fs::is_directory(fs::symlink_status(path, ec))) return Value(0);
            // rmdir fails on a folder that is not empty, which gives 0.
            return Value(::rmdir(path.c_str()) == 0);
        }
        // The destination is the flag's own value, and the object argument is the source.
        std::string target = a.flagString(a.isSet("ren") ? "ren" : a.isSet("cp") ? "cp" : "mov");
        if (target.empty()) throw CommandError("sysFile: No destination given.");
        if (a.isSet("cp")) {
            if (!fs::is_regular_file(path, ec)) return Value(0);
            fs::path dest = target;
            // Copying into a folder keeps the source's file name. An existing destination file is
            // overwritten.
            if (fs::is_directory(dest, ec)) dest /= fs::path(path).filename();
            fs::copy_file(path, dest, fs::copy_options::overwrite_existing, ec);
            return Value(!ec);
        }
        // -rename and -move both use fs::rename. A missing source gives 0.
        if (!fs::exists(fs::symlink_status(path, ec))) return Value(0);
        fs::rename(path, target, ec);
        return Value(!ec);
    });
    reg("basename", [](CommandContext& c) {
        argCount(c, 2, 2);
        std::string p = c.arg(0).asString(), suffix = c.arg(1).asString();
        while (p.size() > 1 && p.back() == '/') p.pop_back();
        std::size_t slash = p.rfind('/');
        if (slash != std::string::npos && p.size() > 1) p = p.substr(slash + 1);
        // The suffix is cut only when the name is longer than it: "a/b.txt" with ".txt" gives "b",
        // but ".txt" with ".txt" stays ".txt".
        if (!suffix.empty() && p.size() > suffix.size() && p.compare(p.size() - suffix.size(), suffix.size(), suffix) == 0)
            p.resize(p.size() - suffix.size());
        return Value(p);
    });
    reg("dirname", [](CommandContext& c) {
        argCount(c, 1, 1);
        std::string p = c.arg(0).asString();
        while (p.size() > 1 && p.back() == '/') p.pop_back();
        std::size_t slash = p.rfind('/');
        // A path with no slash gives "", and one whose only slash is at the start gives "/", e.g.
        // "/x".
        if (slash == std::string::npos) return Value(std::string());
        if (slash == 0) return Value(std::string("/"));
        return Value(p.substr(0, slash));
    });
    reg("fileExtension", [](CommandContext& c) {
        argCount(c, 1, 1);
        std::string p = c.arg(0).asString();
        std::size_t slash = p.rfind('/');
        std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
        std::size_t dot = name.rfind('.');
        // Uses the last dot of the last component: "a.tar.gz" gives "gz". A name starting with its
        // only dot, like ".bashrc", has no extension.
        if (dot == std::string::npos || dot == 0) return Value(std::string());
        return Value(name.substr(dot + 1));
    });
    reg("internalVar", [](CommandContext& c) {
        ArgParser p("internalVar");
        p.flag("utd", "userTmpDir").flag("usd", "userScriptDir").flag("uad", "userAppDir")
            .flag("upd", "userPrefDir").flag("uwd", "userWorkspaceDir").objects(0, 0);
        ParsedArgs a = p.parse(c);
        std::string dir;
        // The temp folder is returned without being created.
        if (a.isSet("utd")) return Value(tmpDir());
        if (a.isSet("uad")) dir = appDir();
        else if (a.isSet("usd")) dir = appDir() + "scripts/";
        else if (a.isSet("upd")) dir = appDir() + "prefs/";
        else if (a.isSet("uwd")) dir = appDir() + "projects/";
        else throw CommandError("internalVar: No flag given.");
        // Scripts write into these folders straight away, as the host has them ready.
        std::error_code ec;
        // Creation errors are ignored, and the path is returned even when creating it failed.
        fs::create_directories(dir, ec);
        return Value(dir);
    });
    // Runs a shell command and returns what it printed. The script owns the text.
    reg("system", [](CommandContext& c) {
        argCount(c, 1, 1);
        std::string cmd = c.arg(0).asString();
        // Flushing every output stream first keeps buffered text ordered before anything the child
        // writes.
        std::fflush(nullptr);
        std::FILE* p = ::popen(cmd.c_str(), "r");
        if (!p) throw CommandError("system: Could not run the command: " + std::string(std::strerror(errno)) + ".");
        std::string out;
        char buf[4096];
        bool overflow = false;
        // The limit is checked before appending, so out never grows past kMaxRead.
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) {
            if (out.size() + n > kMaxRead) {
                overflow = true;
                break;
            }
            out.append(buf, n);
        }
        if (overflow) {
            // Stop the child instead of waiting on a command that never ends.
            ::pclose(p);
            throw CommandError("system: The command printed more than " + std::to_string(kMaxRead >> 20) + " MB.");
        }
        ::pclose(p);
        // The output is returned exactly as printed, trailing newline included. The command's exit
        // status is not reported.
        return Value(out);
    });
}

}  // namespace host::mel
