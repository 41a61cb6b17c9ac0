/*
 * Provides POSIX helpers for user and date text, huge-page advice, and opening files whose paths
 * may use backslashes or a case that differs from the disk. resolvePath converts separators, then
 * walks the path one component at a time, swapping a missing component for a directory entry that
 * matches it ignoring case. openFile resolves the whole path for reading but only the folder for
 * writing. Once recording is switched on, opened and probed paths are collected as canonical paths
 * in a mutex-guarded set that recordedReads returns.
 */
#include <platform/platform.h>
#include <platform/huge_pages.h>

#include <dirent.h>
#include <pwd.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <set>
#include <vector>

namespace vl2platform {

// The first non-empty value among USER, LOGNAME and USERNAME wins. The password database is
// consulted only when all three are unset or empty, and the result is an empty string if that
// lookup fails too.
std::string userName() {
    for (const char* var : {"USER", "LOGNAME", "USERNAME"}) {
        const char* v = std::getenv(var);
        if (v && *v) return v;
    }
    if (const passwd* pw = getpwuid(geteuid())) {
        if (pw->pw_name) return pw->pw_name;
    }
    return "";
}

// The weekday and month indexes are taken modulo 7 and 12 before use as table indexes.
std::string longDate(std::time_t when) {
    std::tm tm{};
    localtime_r(&when, &tm);
    static const char* const days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    static const char* const months[] = {"January", "February", "March", "April", "May", "June",
                                         "July", "August", "September", "October", "November", "December"};
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s, %s %d, %d", days[tm.tm_wday % 7], months[tm.tm_mon % 12], tm.tm_mday,
                  tm.tm_year + 1900);
    return buf;
}

// Rounds the start up and the end down to multiples of kHugePageSize, so only whole huge pages
// inside the range are advised. With H for that size, a range from H+100 of length 2H advises only
// [2H, 3H). The result of madvise is not checked.
void adviseHugePages(void* p, std::size_t bytes) {
#if defined(MADV_HUGEPAGE)
    const std::uintptr_t b = (reinterpret_cast<std::uintptr_t>(p) + kHugePageSize - 1) & ~(kHugePageSize - 1);
    const std::uintptr_t e = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(kHugePageSize - 1);
    if (e > b) madvise(reinterpret_cast<void*>(b), e - b, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

std::string longDateToday() { return longDate(std::time(nullptr)); }

// Only backslashes change; nothing else is normalised, so "a\b//c" becomes "a/b//c".
std::string toNativeSeparators(const std::string& path) {
    std::string r = path;
    for (char& c : r)
        if (c == '\\') c = '/';
    return r;
}

bool fileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

namespace {
// Empty components from repeated, leading or trailing slashes are dropped, so "/a//b/" gives {a,
// b}.
std::vector<std::string> splitComponents(const std::string& p) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : p) {
        if (c == '/') {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

// The entry of `dir` whose name equals `name` ignoring case; exact match wins.
bool findEntry(const std::string& dir, const std::string& name, std::string* found) {
    // An empty dir means the current directory.
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return false;
    bool ok = false;
    while (dirent* e = ::readdir(d)) {
        if (name == e->d_name) {
            *found = e->d_name;
            ok = true;
            break;
        }
        // The first case-insensitive match is kept while the scan continues; only an exact match
        // can replace it and stop the scan.
        if (!ok && ::strcasecmp(name.c_str(), e->d_name) == 0) {
            *found = e->d_name;
            ok = true;  // keep looking for an exact match
        }
    }
    ::closedir(d);
    return ok;
}
}  // namespace

// An empty path or one that already exists is returned unchanged. Otherwise each component is kept
// as written if it exists or is "." or "..". If not, it is replaced by the directory entry that
// matches it ignoring case. When no entry matches, the whole native path is returned, so the
// missing part keeps the caller's spelling.
std::string resolvePath(const std::string& path) {
    std::string native = toNativeSeparators(path);
    if (native.empty() || fileExists(native)) return native;
    const bool absolute = native[0] == '/';
    std::string cur = absolute ? "/" : "";
    for (const std::string& comp : splitComponents(native)) {
        std::string next = cur.empty() || cur == "/" ? cur + comp : cur + "/" + comp;
        if (comp == "." || comp == ".." || fileExists(next)) {
            cur = next;
            continue;
        }
        std::string entry;
        if (!findEntry(cur.empty() ? "." : cur, comp, &entry)) return native;
        cur = cur.empty() || cur == "/" ? cur + entry : cur + "/" + entry;
    }
    return cur;
}

// Reading resolves the full path and records it once the open succeeds. Writing or appending
// resolves only the folder, because the file may not exist yet, and keeps the file name as given.
std::FILE* openFile(const std::string& path, const char* mode) {
    std::string native = toNativeSeparators(path);
    const bool writing = mode && (mode[0] == 'w' || mode[0] == 'a');
    if (!writing) {
        std::string resolved = resolvePath(native);
        std::FILE* f = std::fopen(resolved.c_str(), mode);
        if (f) noteRead(resolved);
        return f;
    }
    auto slash = native.rfind('/');
    if (slash == std::string::npos) return std::fopen(native.c_str(), mode);
    std::string dir = slash == 0 ? "/" : resolvePath(native.substr(0, slash));
    std::string full = (dir == "/" ? dir : dir + "/") + native.substr(slash + 1);
    return std::fopen(full.c_str(), mode);
}

namespace {
// on decides whether noteRead and noteProbe record anything; paths is a set, so each file is kept
// once and listed in sorted order.
struct ReadRecorder {
    std::mutex lock;
    bool on = false;
    std::set<std::string> paths;
};
ReadRecorder& recorder() {
    static ReadRecorder r;
    return r;
}
}  // namespace

void startRecordingReads() {
    std::lock_guard<std::mutex> g(recorder().lock);
    recorder().on = true;
}

bool recordingReads() {
    std::lock_guard<std::mutex> g(recorder().lock);
    return recorder().on;
}

// The lock is dropped while the path is resolved and checked with stat and realpath, then taken
// again for the insert. Only existing regular files are recorded, under their realpath.
void noteRead(const std::string& path) {
    ReadRecorder& r = recorder();
    {
        std::lock_guard<std::mutex> g(r.lock);
        if (!r.on) return;
    }
    std::string native = resolvePath(path);
    struct stat st;
    if (native.empty() || ::stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    char full[PATH_MAX];
    if (!::realpath(native.c_str(), full)) return;
    std::lock_guard<std::mutex> g(r.lock);
    r.paths.insert(full);
}

// When the probed path is not a regular file, walks up one component at a time and records the
// first ancestor that is an existing directory. If the walk reaches "." or "/" and that is not a
// directory either, nothing is recorded.
void noteProbe(const std::string& path) {
    if (!recordingReads() || path.empty()) return;
    std::string native = resolvePath(path);
    struct stat st;
    if (::stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        noteRead(native);
        return;
    }
    char full[PATH_MAX];
    for (;;) {
        auto slash = native.find_last_of('/');
        native = slash == std::string::npos ? "." : slash == 0 ? "/" : native.substr(0, slash);
        if (::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) break;
        if (native == "." || native == "/") return;
    }
    if (!::realpath(native.c_str(), full)) return;
    std::lock_guard<std::mutex> g(recorder().lock);
    recorder().paths.insert(full);
}

// Copies the set under the lock, so the list comes out sorted.
std::vector<std::string> recordedReads() {
    std::lock_guard<std::mutex> g(recorder().lock);
    return std::vector<std::string>(recorder().paths.begin(), recorder().paths.end());
}

}  // namespace vl2platform
