// The HTML report: one page for the whole build, readable without a server
// (pictures and the 3D viewer's script sit beside it in the report folder).
#include "report.h"

#include <sstream>

namespace vl2build {

namespace {
std::string humanSize(std::uint64_t n) {
    char buf[32];
    if (n < 1024) std::snprintf(buf, sizeof buf, "%llu B", static_cast<unsigned long long>(n));
    else if (n < 1024 * 1024) std::snprintf(buf, sizeof buf, "%.1f KB", n / 1024.0);
    else std::snprintf(buf, sizeof buf, "%.1f MB", n / (1024.0 * 1024.0));
    return buf;
}

// CSS class of a status badge, matching the rules in kStyle. It differs from statusName for up to
// date and not built, because a value with spaces would be read as several classes.
std::string statusClass(Status s) {
    switch (s) {
    case Status::Exported: return "exported";
    case Status::Unchanged: return "unchanged";
    case Status::UpToDate: return "current";
    case Status::Failed: return "failed";
    case Status::NotBuilt: return "notbuilt";
    }
    return "";
}

// An empty list gives no markup at all, so the cell can show "none" instead of an empty list; cls
// picks the err or warn colours from kStyle.
std::string messageList(const std::vector<std::string>& v, const char* cls) {
    if (v.empty()) return "";
    std::string r = "<ul class=\"" + std::string(cls) + "\">";
    for (const std::string& m : v) r += "<li>" + xmlEscape(m) + "</li>";
    return r + "</ul>";
}

// Inline stylesheet for the page head. The status classes colour both the badges and the summary
// pills, and failed-row tints a whole table row.
const char* kStyle = R"(
body { font: 14px/1.4 system-ui, sans-serif; margin: 1.5em; color: #1d2330; background: #f7f8fa; }
h1 { font-size: 1.5em; margin: 0 0 .2em; }
.where { color: #5a6272; margin-bottom: 1em; }
.summary span { display: inline-block; margin-right: .6em; padding: .25em .7em; border-radius: 1em; background: #e6e9ef; }
table { border-collapse: collapse; width: 100%; background: #fff; margin-top: 1em; }
th, td { border-bottom: 1px solid #dde1e8; padding: .45em .6em; text-align: left; vertical-align: top; }
th { background: #eef1f5; position: sticky; top: 0; }
.badge { padding: .15em .55em; border-radius: .8em; font-weight: 600; white-space: nowrap; }
.exported { background: #d7f2dc; color: #17602a; } .unchanged { background: #e3ecfa; color: #23477d; }
.current { background: #eceff3; color: #4a5261; } .failed { background: #fbd9d7; color: #8c1d18; }
.notbuilt { background: #fff0c8; color: #6b5000; }
tr.failed-row { background: #fff6f5; }
ul { margin: 0; padding-left: 1.1em; } ul.warn li { color: #7a5a00; } ul.err li { color: #a0211b; }
img.thumb { width: 192px; height: 144px; object-fit: contain; background: #20242c; border-radius: 4px; }
model-viewer { width: 240px; height: 180px; background: #20242c; border-radius: 4px; }
.none { color: #9aa1ad; } .size { white-space: nowrap; text-align: right; } code { font-size: 12px; }
)";
}  // namespace

std::string htmlReport(const BuildReport& b) {
    std::ostringstream h;
    bool anyModel = false;
    // One asset with a glTF file is enough to add the 3D view column to every row.
    for (const AssetReport& a : b.assets) anyModel = anyModel || !a.gltf.empty();
    h << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n<title>vl2build report</title>\n"
      << "<style>" << kStyle << "</style>\n";
    // The viewer script is loaded only when some asset has a model and the report has a script
    // path.
    if (anyModel && !b.modelViewer.empty())
        h << "<script type=\"module\" src=\"" << xmlEscape(b.modelViewer) << "\"></script>\n";
    h << "</head><body>\n<h1>Game data build</h1>\n<div class=\"where\">" << xmlEscape(b.root) << " &middot; "
      << xmlEscape(b.manifest) << "</div>\n<div class=\"summary\">"
      << "<span>" << b.assets.size() << " exports</span>"
      << "<span class=\"exported\">" << b.count(Status::Exported) << " exported</span>"
      << "<span class=\"unchanged\">" << b.count(Status::Unchanged) << " unchanged</span>"
      << "<span class=\"current\">" << b.count(Status::UpToDate) << " up to date</span>"
      << "<span class=\"failed\">" << b.count(Status::Failed) << " failed</span>";
    // As in summaryLine, the not-built pill appears only when the count is above zero. This pill
    // always reads "warnings", whatever the number.
    if (int n = b.count(Status::NotBuilt)) h << "<span class=\"notbuilt\">" << n << " not built</span>";
    h << "<span>" << b.warningCount() << " warnings</span></div>\n"
      << "<table id=\"assets\">\n<thead><tr><th>Picture</th><th>Asset</th><th>Status</th><th>Size</th>"
      << "<th>Warnings and errors</th>" << (anyModel ? "<th>3D view</th>" : "") << "</tr></thead>\n<tbody>\n";
    for (const AssetReport& a : b.assets) {
        // Each row carries the export id in data-id; failed rows get the failed-row tint.
        h << "<tr" << (a.status == Status::Failed ? " class=\"failed-row\"" : "") << " data-id=\"" << xmlEscape(a.exp.id)
          << "\">\n<td>";
        if (!a.thumbnail.empty())
            h << "<img class=\"thumb\" alt=\"" << xmlEscape(a.exp.output) << "\" src=\"" << xmlEscape(a.thumbnail)
              << "\">";
        else
            h << "<span class=\"none\">no picture</span>";
        // The log link is built from the export id as ../logs/ID.log, relative to the report
        // folder. A dash stands in for the size when there is no output, which covers every failed
        // export. Errors are listed before warnings.
        h << "</td>\n<td><b>" << xmlEscape(a.exp.output) << "</b><br><code>" << xmlEscape(a.exp.scene) << "</code> &middot; "
          << xmlEscape(a.exp.translator) << (a.exp.options.empty() ? "" : " <code>" + xmlEscape(a.exp.options) + "</code>")
          << "<br><a href=\"" << xmlEscape("../logs/" + a.exp.id + ".log") << "\">log</a></td>\n"
          << "<td><span class=\"badge " << statusClass(a.status) << "\">" << statusName(a.status) << "</span></td>\n"
          << "<td class=\"size\">" << (a.hasOutput ? humanSize(a.size) : "&ndash;") << "</td>\n<td>"
          << messageList(a.errors, "err") << messageList(a.warnings, "warn")
          << (a.errors.empty() && a.warnings.empty() ? "<span class=\"none\">none</span>" : "") << "</td>\n";
        // Rows without a model still get an empty cell, so every row has as many cells as the
        // header.
        if (anyModel) {
            h << "<td>";
            if (!a.gltf.empty())
                h << "<model-viewer src=\"" << xmlEscape(a.gltf) << "\" alt=\"" << xmlEscape(a.exp.output)
                  << "\" camera-controls auto-rotate></model-viewer>";
            h << "</td>\n";
        }
        h << "</tr>\n";
    }
    h << "</tbody></table>\n</body></html>\n";
    return h.str();
}

}  // namespace vl2build
