/*
 * Collects what a build run produced into a BuildReport and renders it as a one-line summary, as
 * JSON and as JUnit XML. gatherReport walks the plan's exports in order and takes each status from
 * the RunResult. It checks the output file on disk, then fills warnings and errors from the WARN
 * and ERRR chunks inside the output or, failing that, by scanning the export's text log. The
 * renderers only read a finished report, so gatherReport must run first. The HTML page in
 * report_html.cpp shares xmlEscape and the counts.
 */
#include "report.h"

#include "chunkread/ChunkReader.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace vl2build {

namespace {
// Splits text into lines, cuts trailing carriage returns and spaces, and drops lines that end up
// empty: "a \r\n\r\nb" gives {"a", "b"}. Leading spaces are kept.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) {
        while (!l.empty() && (l.back() == '\r' || l.back() == ' ')) l.pop_back();
        if (!l.empty()) out.push_back(l);
    }
    return out;
}

// Case-sensitive substring test, so callers check both capitalisations themselves.
bool contains(const std::string& s, const char* what) { return s.find(what) != std::string::npos; }

// The run log a chunk file carries: its WARN and ERRR chunks.
bool messagesOfChunkFile(const std::string& path, AssetReport* a) {
    vl2::chunkread::ChunkFile f = vl2::chunkread::readChunkFile(path);
    // A read that stopped part way but still returned chunks is used as it is; only a file that
    // yielded nothing sends the caller back to the text log.
    if (!f.ok() && f.chunks.empty()) return false;
    // A chunk's text may hold several lines, and each non-empty line becomes one message. The
    // first letter of the id decides whether it goes to warnings (WARN) or errors (ERRR).
    for (const char* id : {"WARN", "ERRR"})
        for (const vl2::chunkread::Chunk* c : f.findDeep(id))
            if (const vl2::chunkread::Value* v = c->field("text"))
                for (const std::string& l : lines(v->asString()))
                    (id[0] == 'W' ? a->warnings : a->errors).push_back(l);
    return true;
}

void messagesOfLog(const std::string& log, AssetReport* a, bool failed) {
    std::ifstream in(log);
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<std::string> all = lines(text.str());
    for (const std::string& l : all) {
        // Any line mentioning a warning is a warning, even if it also says error, because that
        // test comes first. A line starting with vl2build's own error prefix is put at the front,
        // so it becomes the first error, which junitReport uses as the failure message.
        if (contains(l, "Warning") || contains(l, "warning")) a->warnings.push_back(l);
        else if (l.rfind("vl2build: error: ", 0) == 0) a->errors.insert(a->errors.begin(), l);  // why it ended
        else if (contains(l, "Error") || contains(l, "error")) a->errors.push_back(l);
    }
    if (failed && a->errors.empty()) {
        for (size_t i = all.size() > 5 ? all.size() - 5 : 0; i < all.size(); ++i) a->errors.push_back(all[i]);
        if (all.empty()) a->errors.push_back("the export failed without a message (see " + log + ")");
    }
}

// vl2build's own warnings in an export's log (a run on a cluster that had to
// be repeated), which the file's run log cannot know.
void notesOfBuild(const std::string& log, AssetReport* a) {
    std::ifstream in(log);
    std::string l;
    while (std::getline(in, l))
        if (l.rfind("vl2build: warning: ", 0) == 0) a->warnings.push_back(l);
}

// Purely lexical, with no file system access: with buildDir "build", the path "build/thumbs/a.png"
// becomes "../thumbs/a.png".
std::string relativeToReport(const Manifest& m, const std::string& p) {
    return fs::path(p).lexically_relative(fs::path(m.buildDir) / "report").generic_string();
}

std::string jsonString(const std::string& s) {
    std::string r = "\"";
    for (unsigned char c : s) {
        switch (c) {
        case '"': r += "\\\""; break;
        case '\\': r += "\\\\"; break;
        case '\n': r += "\\n"; break;
        case '\t': r += "\\t"; break;
        case '\r': r += "\\r"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                r += buf;
            } else {
                r += static_cast<char>(c);
            }
        }
    }
    return r + "\"";
}

// {"a", "b"} gives ["a", "b"]; an empty vector gives [].
std::string jsonList(const std::vector<std::string>& v) {
    std::string r = "[";
    for (size_t i = 0; i < v.size(); ++i) r += (i ? ", " : "") + jsonString(v[i]);
    return r + "]";
}
}  // namespace

// Replaces characters rather than encoding them: a carriage return, or any control byte other than
// newline and tab, becomes "?".
std::string xmlEscape(const std::string& s) {
    std::string r;
    for (unsigned char c : s) {
        switch (c) {
        case '&': r += "&amp;"; break;
        case '<': r += "&lt;"; break;
        case '>': r += "&gt;"; break;
        case '"': r += "&quot;"; break;
        case '\'': r += "&#39;"; break;
        default:
            // Control characters are not allowed in XML 1.0 text.
            if (c < 0x20 && c != '\n' && c != '\t') r += "?";
            else r += static_cast<char>(c);
        }
    }
    return r;
}

// Each asset adds its comparison result as 0 or 1.
int BuildReport::count(Status s) const {
    int n = 0;
    for (const AssetReport& a : assets) n += a.status == s;
    return n;
}

int BuildReport::warningCount() const {
    int n = 0;
    for (const AssetReport& a : assets) n += static_cast<int>(a.warnings.size());
    return n;
}

BuildReport gatherReport(const Manifest& m, const Plan& p, const Tools& t, const RunResult& r) {
    BuildReport b;
    b.root = m.root;
    b.manifest = m.path;
    for (const Export& e : p.exports) {
        AssetReport a;
        a.exp = e;
        auto it = r.status.find(e.id);
        // An export the run never reported on counts as not built.
        a.status = it == r.status.end() ? Status::NotBuilt : it->second;
        const fs::path out = fs::path(m.root) / e.output;
        std::error_code ec;
        // A failed export counts as having no output even when an older file sits at the path, so
        // its size, messages and pictures never come from an earlier build. The error code keeps a
        // missing path from throwing.
        a.hasOutput = a.status != Status::Failed && fs::is_regular_file(out, ec);
        if (a.hasOutput) a.size = fs::file_size(out, ec);
        // Only these translators write chunk files that carry their own run log; for the others,
        // or when there is no output, the text log is the only source.
        const bool chunk = a.hasOutput && (e.translator == "vlm" || e.translator == "mad" || e.translator == "nis");
        // When the chunk file supplies the messages, the log is still read, but only for
        // vl2build's own warning lines. Otherwise the whole log is scanned and, for a failed
        // export, its tail is used if it named no error.
        if (!(chunk && messagesOfChunkFile(out.string(), &a)))
            messagesOfLog(m.root + "/" + e.log, &a, a.status == Status::Failed);
        else
            notesOfBuild(m.root + "/" + e.log, &a);
        // The thumbnail and the glTF file pass the same test: a path was given, the asset has
        // output, and the file is larger than zero bytes. On error, file_size returns the largest
        // value, so the !ec check is what rejects a missing file.
        for (auto [path, dest] : {std::pair{thumbnailPath(m, e, t), &a.thumbnail}, {gltfPath(m, e, t), &a.gltf}})
            if (a.hasOutput && !path.empty() && fs::file_size(fs::path(m.root) / path, ec) > 0 && !ec)
                *dest = relativeToReport(m, path);
        b.assets.push_back(std::move(a));
    }
    return b;
}

std::string summaryLine(const BuildReport& b) {
    std::ostringstream s;
    s << b.count(Status::Exported) << " exported, " << b.count(Status::Unchanged) << " unchanged, "
      << b.count(Status::UpToDate) << " up to date, " << b.count(Status::Failed) << " failed";
    // Not-built exports are mentioned only when there are some. The warning word is singular only
    // for exactly one, as in "1 warning".
    if (int n = b.count(Status::NotBuilt)) s << ", " << n << " not built";
    s << ", " << b.warningCount() << " warning" << (b.warningCount() == 1 ? "" : "s");
    return s.str();
}

// Exports appear in plan order. Size and the picture paths are JSON null when there is nothing to
// show, while empty message lists stay [].
std::string jsonReport(const BuildReport& b) {
    std::ostringstream j;
    j << "{\n  \"root\": " << jsonString(b.root) << ",\n  \"manifest\": " << jsonString(b.manifest)
      << ",\n  \"summary\": {\"exports\": " << b.assets.size() << ", \"exported\": " << b.count(Status::Exported)
      << ", \"unchanged\": " << b.count(Status::Unchanged) << ", \"up_to_date\": " << b.count(Status::UpToDate)
      << ", \"failed\": " << b.count(Status::Failed) << ", \"not_built\": " << b.count(Status::NotBuilt)
      << ", \"warnings\": " << b.warningCount() << "},\n  \"exports\": [";
    for (size_t i = 0; i < b.assets.size(); ++i) {
        const AssetReport& a = b.assets[i];
        j << (i ? "," : "") << "\n    {\"id\": " << jsonString(a.exp.id) << ", \"scene\": " << jsonString(a.exp.scene)
          << ", \"rule\": " << jsonString(a.exp.rule) << ", \"translator\": " << jsonString(a.exp.translator)
          << ", \"output\": " << jsonString(a.exp.output) << ", \"status\": " << jsonString(statusName(a.status))
          << ", \"size\": " << (a.hasOutput ? std::to_string(a.size) : "null") << ", \"log\": " << jsonString(a.exp.log)
          << ", \"warnings\": " << jsonList(a.warnings) << ", \"errors\": " << jsonList(a.errors)
          << ", \"thumbnail\": " << (a.thumbnail.empty() ? "null" : jsonString(a.thumbnail))
          << ", \"gltf\": " << (a.gltf.empty() ? "null" : jsonString(a.gltf)) << "}";
    }
    j << "\n  ]\n}\n";
    return j.str();
}

// Each export is one test case named "scene -> output" under its rule. Failed exports become
// failures and not-built ones skipped; errors is always 0.
std::string junitReport(const BuildReport& b) {
    std::ostringstream x;
    const int failures = b.count(Status::Failed), skipped = b.count(Status::NotBuilt);
    x << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<testsuites name=\"vl2build\" tests=\"" << b.assets.size() << "\" failures=\"" << failures << "\">\n"
      << "  <testsuite name=\"vl2build\" tests=\"" << b.assets.size() << "\" failures=\"" << failures
      << "\" errors=\"0\" skipped=\"" << skipped << "\">\n";
    for (const AssetReport& a : b.assets) {
        x << "    <testcase classname=\"" << xmlEscape(a.exp.rule) << "\" name=\"" << xmlEscape(a.exp.scene + " -> " + a.exp.output)
          << "\">\n";
        if (a.status == Status::Failed) {
            std::string text;
            for (const std::string& e : a.errors) text += e + "\n";
            // The first error becomes the failure message; it is the vl2build error line whenever
            // the log had one, because messagesOfLog puts that line first. The body lists every
            // error, then the log path.
            x << "      <failure message=\"" << xmlEscape(a.errors.empty() ? "export failed" : a.errors.front())
              << "\">" << xmlEscape(text + "log: " + a.exp.log) << "</failure>\n";
        } else if (a.status == Status::NotBuilt) {
            x << "      <skipped message=\"not built\"/>\n";
        }
        // Every test case, passing or not, carries its status and warnings in system-out.
        std::string out = std::string("status: ") + statusName(a.status) + "\n";
        for (const std::string& w : a.warnings) out += "warning: " + w + "\n";
        x << "      <system-out>" << xmlEscape(out) << "</system-out>\n    </testcase>\n";
    }
    x << "  </testsuite>\n</testsuites>\n";
    return x.str();
}

}  // namespace vl2build
