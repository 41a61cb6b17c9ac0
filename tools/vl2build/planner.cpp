/*
 * Turns the tree's files and the manifest's rules into the export list. treeFiles walks the tree
 * and returns sorted relative paths; plan tries each file against each rule, in manifest order,
 * with globMatch, applies the matching [[scene]] overrides, expands the output template, and gives
 * every export a unique id that also names its log and depfile. Because files come sorted and
 * rules keep their order, the export order and any ~n id suffix repeat from run to run. A conflict
 * stops planning with *error set, leaving out partly filled.
 */
#include "planner.h"

#include <fnmatch.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace vl2build {

namespace {
// Empty parts are dropped: "/a//b/" gives [a, b].
std::vector<std::string> splitPath(const std::string& p) {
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

bool matchParts(const std::vector<std::string>& g, size_t gi, const std::vector<std::string>& p, size_t pi) {
    while (gi < g.size()) {
        if (g[gi] == "**") {
            // Any number of folders; try the shortest first.
            for (size_t k = pi; k <= p.size(); ++k)
                if (matchParts(g, gi + 1, p, k)) return true;
            return false;
        }
        if (pi >= p.size() || ::fnmatch(g[gi].c_str(), p[pi].c_str(), FNM_PERIOD) != 0) return false;
        ++gi;
        ++pi;
    }
    // The glob is used up, so the path must be too; "*.ma" does not match "a/b.ma".
    return pi == p.size();
}

// Fills {dir} {stem} {name} {ext} {translator}; unknown fields are errors.
bool expand(const std::string& tmpl, const std::string& scene, const std::string& ext, const std::string& translator,
            std::string* out, std::string* error) {
    // For "ships/scout.ma", dir is "ships", stem is "scout" and name is "scout.ma", so
    // "{dir}/{stem}.{ext}" with ext vlm gives "ships/scout.vlm".
    fs::path s(scene);
    std::map<std::string, std::string> fields = {
        {"dir", s.parent_path().generic_string()},
        {"stem", s.stem().string()},
        {"name", s.filename().string()},
        {"ext", ext},
        {"translator", translator},
    };
    std::string r;
    for (size_t i = 0; i < tmpl.size(); ++i) {
        if (tmpl[i] != '{') {
            r += tmpl[i];
            continue;
        }
        // A '}' with no '{' before it is copied as text; '{' has no escape.
        size_t close = tmpl.find('}', i);
        if (close == std::string::npos) {
            *error = "output template " + tmpl + ": '{' without '}'";
            return false;
        }
        std::string key = tmpl.substr(i + 1, close - i - 1);
        auto it = fields.find(key);
        if (it == fields.end()) {
            *error = "output template " + tmpl + ": unknown field {" + key + "} (known: dir, stem, name, ext, translator)";
            return false;
        }
        r += it->second;
        i = close;
    }
    *out = fs::path(r).lexically_normal().generic_string();
    return true;
}

std::string safeId(const std::string& scene, const std::string& rule) {
    // Characters other than letters, digits, '.', '-', '_' and '@' become '_', so "ships/scout.ma"
    // with rule "vlm" gives "ships_scout.ma@vlm".
    std::string id = scene + "@" + rule;
    for (char& c : id)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_' || c == '@')) c = '_';
    return id;
}

std::string underRoot(const Manifest& m, const std::string& p) {
    // "" stays "" (no game data root); an absolute path is kept; "assets" under root /data becomes
    // /data/assets.
    if (p.empty()) return "";
    fs::path path(p);
    return (path.is_absolute() ? path : fs::path(m.root) / path).lexically_normal().string();
}
}  // namespace

bool globMatch(const std::string& glob, const std::string& path) {
    return matchParts(splitPath(glob), 0, splitPath(path), 0);
}

std::string translatorExtension(const std::string& translator) {
    // FlightManeuvers is the one translator here whose extension differs from its name.
    static const std::map<std::string, std::string> known = {
        {"vlm", "vlm"}, {"mad", "mad"}, {"nis", "nis"}, {"level", "level"},
        {"lua", "lua"}, {"FlightManeuvers", "lua"}, {"psd", "psd"},
    };
    auto it = known.find(translator);
    return it == known.end() ? "" : it->second;
}

std::vector<std::string> treeFiles(const Manifest& m) {
    std::vector<std::string> files;
    const fs::path root(m.root);
    const fs::path build = (root / m.buildDir).lexically_normal();
    const fs::path output = fs::path(underRoot(m, m.outputDir));
    std::error_code ec;
    // An error during the walk ends the loop, which returns the files found so far.
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        const std::string name = p.filename().string();
        if (it->is_directory(ec)) {
            // Hidden folders, the build folder and the output root are not entered; hidden files
            // are still listed.
            if ((!name.empty() && name[0] == '.') || p == build || p == output) it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file(ec)) files.push_back(p.lexically_relative(root).generic_string());
    }
    // Sorting fixes the order in which plan sees the files.
    std::sort(files.begin(), files.end());
    return files;
}

bool plan(const Manifest& m, const std::vector<std::string>& files, Plan* out, std::string* error) {
    std::map<std::string, std::string> outputs;  // output -> id, to catch two exports writing one file
    // Overrides that applied to at least one export; the others are warned about at the end.
    std::set<const Override*> used;
    std::set<std::string> ids;
    for (const std::string& scene : files) {
        // Such a scene is warned about only when some rule would have exported it.
        if (scene.find_first_of("\r\n") != std::string::npos) {
            // A build file line cannot carry it; say so rather than drop it silently.
            bool matched = false;
            for (const Rule& r : m.rules) matched = matched || globMatch(r.glob, scene);
            if (matched) out->warnings.push_back("a scene whose name holds a line break is left out: " + scene);
            continue;
        }
        for (const Rule& r : m.rules) {
            if (!globMatch(r.glob, scene)) continue;
            Export e;
            e.scene = scene;
            e.rule = r.name;
            e.translator = r.translator;
            e.options = r.options;
            e.command = r.command;
            e.selected = r.selected;
            // A rule's own game data root takes the place of the build's.
            std::string outTmpl = r.output, gameData = r.gameData.empty() ? m.gameData : r.gameData;
            bool skip = false;
            // Every override for this scene and rule applies in manifest order, a later one
            // winning field by field; skip holds if any one of them sets it.
            for (const Override& o : m.overrides) {
                if (o.scene != scene || (!o.rule.empty() && o.rule != r.name)) continue;
                // An override counts as used even when all it does is skip.
                used.insert(&o);
                if (o.options) e.options = *o.options;
                if (o.output) outTmpl = *o.output;
                if (o.command) e.command = *o.command;
                if (o.gameData) gameData = *o.gameData;
                skip = skip || o.skip;
            }
            if (skip) continue;
            const std::string ext = translatorExtension(r.translator);
            // Without a template, the output takes the scene's path under the output root, which
            // needs a known extension.
            if (outTmpl.empty()) {
                if (ext.empty()) {
                    *error = "rule " + r.name + ": translator " + r.translator +
                             " has no known file extension; give the rule an output template";
                    return false;
                }
                outTmpl = "{dir}/{stem}.{ext}";
            }
            std::string rel;
            if (!expand(outTmpl, scene, ext, r.translator, &rel, error)) {
                *error = "rule " + r.name + ": " + *error;
                return false;
            }
            // After normalisation, a template that escapes shows as a leading "..":
            // "{dir}/../../x" for "ships/a.ma" gives "../x".
            if (rel.empty() || rel == "." || fs::path(rel).is_absolute() || rel.rfind("..", 0) == 0) {
                *error = "rule " + r.name + ": the output of " + scene + " (" + rel + ") leaves the output folder";
                return false;
            }
            fs::path outRoot(m.outputDir);
            e.output = (outRoot / rel).lexically_normal().generic_string();
            e.gameData = underRoot(m, gameData);
            e.id = safeId(scene, r.name);
            // Names that differ only in characters a file name cannot keep.
            for (int n = 2; !ids.insert(e.id).second; ++n) e.id = safeId(scene, r.name) + "~" + std::to_string(n);
            // The log and depfile paths are relative to the tree root, inside the build folder.
            e.log = m.buildDir + "/logs/" + e.id + ".log";
            e.depfile = m.buildDir + "/deps/" + e.id + ".d";
            // Outputs are compared after normalisation, so two templates that spell one path
            // differently still collide.
            auto [it, fresh] = outputs.emplace(e.output, e.id);
            if (!fresh) {
                *error = "two exports write " + e.output + ": " + it->second + " and " + e.id;
                return false;
            }
            out->exports.push_back(std::move(e));
        }
    }
    // For example, a path with a typo, or a rule name that no export of that scene has.
    for (const Override& o : m.overrides)
        if (!used.count(&o)) out->warnings.push_back("[[scene]] " + o.scene + " matches no rule's export");
    return true;
}

}  // namespace vl2build
