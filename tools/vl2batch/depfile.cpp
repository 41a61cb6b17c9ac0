/*
 * Gives the batch runner whole-file output: depfile text in Make syntax, a single-file write
 * through a temporary name and a rename, and Staging, which redirects each export into a hidden
 * per-process folder beside its destination. stage is called before the export writes. publish is
 * called afterwards and moves each staged file into place unless the destination already holds the
 * same bytes. Both publish and discard then remove every staging folder. holds lets the caller
 * tell staged files apart from real reads.
 */
#include "depfile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace vl2batch {

namespace {
std::string escapeDepPath(const std::string& p) {
    std::string r;
    for (char c : p) {
        if (c == ' ' || c == '#') r += '\\';
        if (c == '$') r += '$';
        r += c;
    }
    return r;
}

bool sameBytes(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    // A missing destination, a size mismatch or any filesystem error counts as different, so the
    // staged file gets moved in.
    if (!fs::is_regular_file(b, ec) || fs::file_size(a, ec) != fs::file_size(b, ec) || ec) return false;
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    char ba[65536], bb[65536];
    while (fa && fb) {
        fa.read(ba, sizeof ba);
        fb.read(bb, sizeof bb);
        if (fa.gcount() != fb.gcount() || std::memcmp(ba, bb, static_cast<size_t>(fa.gcount())) != 0) return false;
    }
    // The files count as equal only when both streams ran to the end without a read error.
    return !fa.bad() && !fb.bad() && fa.eof() && fb.eof();
}
}  // namespace

bool depfileText(const std::string& target, const std::vector<std::string>& deps, std::string* text,
                 std::string* error) {
    std::string t = escapeDepPath(target) + ":";
    for (const std::string& d : deps) {
        if (d.find_first_of("\r\n") != std::string::npos || target.find_first_of("\r\n") != std::string::npos) {
            *error = "a file name with a line break cannot go into a depfile: " + d;
            return false;
        }
        t += " \\\n  " + escapeDepPath(d);
    }
    *text = t + "\n";
    return true;
}

bool writeFileWhole(const std::string& path, const std::string& text, std::string* error) {
    // The temporary file sits beside path, so the rename stays within one folder and replaces path
    // in one step; the process id keeps concurrent runs apart.
    const std::string tmp = path + ".tmp" + std::to_string(::getpid());
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        *error = "cannot write " + tmp + ": " + std::strerror(errno);
        return false;
    }
    const bool wrote = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) != 0 || !wrote || std::rename(tmp.c_str(), path.c_str()) != 0) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        // On any failure the temporary file is removed and path is left as it was.
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

std::string Staging::stage(const std::string& output, std::string* error) {
    fs::path out(output);
    fs::path parent = out.parent_path();
    std::error_code ec;
    // Errors here are ignored; a missing parent then makes create_directory below fail and report.
    if (!parent.empty()) fs::create_directories(parent, ec);
    fs::path dir = parent / ("." + out.filename().string() + ".vl2stage" + std::to_string(::getpid()));
    // Clears a folder left behind by an earlier process with the same id.
    fs::remove_all(dir, ec);
    if (!fs::create_directory(dir, ec)) {
        *error = "cannot make the staging folder " + dir.string() + ": " + ec.message();
        return "";
    }
    // holds() compares paths against the canonical folder; a bare file name has an empty parent,
    // so it publishes into the working folder.
    folders_.push_back({fs::canonical(dir, ec).string(), parent.string()});
    return (dir / out.filename()).string();
}

bool Staging::publish(std::vector<std::string>* written, std::vector<std::string>* unchanged, std::string* error) {
    bool ok = true;
    for (const Folder& f : folders_) {
        std::error_code ec;
        for (const fs::directory_entry& e : fs::directory_iterator(f.dir, ec)) {
            if (!e.is_regular_file()) continue;
            fs::path dest = fs::path(f.target) / e.path().filename();
            // An identical destination is left untouched and keeps its modification time, so a
            // build does not see it as changed.
            if (sameBytes(e.path(), dest)) {
                unchanged->push_back(dest.string());
                continue;
            }
            fs::rename(e.path(), dest, ec);
            if (ec) {
                *error = "cannot move the finished " + dest.string() + " into place: " + ec.message();
                ok = false;
                // A failed move stops this folder, but later folders are still published.
                break;
            }
            written->push_back(dest.string());
        }
        if (ec && ok) {
            *error = "cannot read the staging folder " + f.dir + ": " + ec.message();
            ok = false;
        }
    }
    // Staging folders and any files not moved out of them are removed whether or not publishing
    // succeeded.
    discard();
    return ok;
}

void Staging::discard() {
    for (const Folder& f : folders_) {
        std::error_code ec;
        fs::remove_all(f.dir, ec);
    }
    folders_.clear();
}

bool Staging::holds(const std::string& path) const {
    for (const Folder& f : folders_)
        if (path.size() > f.dir.size() && path.compare(0, f.dir.size(), f.dir) == 0 && path[f.dir.size()] == '/')
            return true;
    return false;
}

}  // namespace vl2batch
