/*
 * Turns vl2build.toml text into a Manifest, refusing unknown sections and keys, non-string or
 * multi-line values, and paths that leave the tree. Checks inside parseManifest throw BadKey,
 * which parseManifest catches and returns as false with the message in *error, so out may be
 * partly filled on failure. findManifest climbs from a start folder to the nearest vl2build.toml,
 * and loadManifest reads that file, sets path and root, then calls parseManifest. Fields absent
 * from [build] keep the defaults that out already holds.
 */
#include "manifest.h"

#include <toml++/toml.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace vl2build {

namespace {
constexpr const char* kManifestName = "vl2build.toml";

// Carries a finished error message out of the nested checks; only parseManifest catches it.
struct BadKey {
    std::string message;
};

// Prefixes a message with the source name and the node's first line, e.g. "vl2build.toml:12: ".
std::string where(const toml::node& n, const std::string& source) {
    const auto& s = n.source();
    return source + ":" + std::to_string(s.begin.line) + ": ";
}

// Reads the keys of one table, refusing unknown ones (a misspelt key would
// otherwise be ignored silently and the build would do something else).
class Keys {
public:
    // Holds references to the table and the source name, so it must not outlive them; in
    // parseManifest both outlive it.
    Keys(const toml::table& t, std::string what, const std::string& source)
        : t_(t), what_(std::move(what)), source_(source) {}

    // Marks the key as seen before looking it up, so refuseOthers accepts it even when it is
    // absent. A NUL or a newline is refused because values are later written into single lines of
    // the ninja file and of shell commands.
    std::optional<std::string> text(const char* key) {
        seen_.insert(key);
        const toml::node* n = t_.get(key);
        if (!n) return std::nullopt;
        if (!n->is_string()) throw BadKey{where(*n, source_) + what_ + "." + key + " must be a string"};
        std::string v = *n->value<std::string>();
        if (v.find('\0') != std::string::npos || v.find('\n') != std::string::npos)
            throw BadKey{where(*n, source_) + what_ + "." + key + " must be one line"};
        return v;
    }
    // Like text, but the value must be a TOML boolean; a string "true" is refused.
    std::optional<bool> flag(const char* key) {
        seen_.insert(key);
        const toml::node* n = t_.get(key);
        if (!n) return std::nullopt;
        if (!n->is_boolean()) throw BadKey{where(*n, source_) + what_ + "." + key + " must be true or false"};
        return *n->value<bool>();
    }
    // Call only after every text and flag call for the table: any key not asked for by then is
    // reported, with the line of its value.
    void refuseOthers() {
        for (const auto& [k, v] : t_)
            if (!seen_.count(std::string(k.str())))
                throw BadKey{where(v, source_) + "unknown key " + what_ + "." + std::string(k.str())};
    }

private:
    const toml::table& t_;
    std::string what_;
    const std::string& source_;
    std::set<std::string> seen_;
};

// Null when the key is absent; throws when it is present but not an array of tables, such as a
// single [rule] table.
const toml::array* arrayOfTables(const toml::table& doc, const char* key, const std::string& source) {
    const toml::node* n = doc.get(key);
    if (!n) return nullptr;
    const toml::array* a = n->as_array();
    if (!a || !a->is_array_of_tables())
        throw BadKey{where(*n, source) + key + " must be an array of tables ([[" + key + "]])"};
    return a;
}

// A path in the manifest must stay a plain relative path inside the tree
// where the manifest asks for that.
void checkRelative(const std::string& p, const std::string& what) {
    // Any '..' part refuses the path even when it would normalise inside, e.g. "a/../b"; an empty
    // string passes.
    fs::path path(p);
    if (path.is_absolute()) throw BadKey{what + " must be relative to the tree: " + p};
    for (const auto& part : path)
        if (part == "..") throw BadKey{what + " must stay inside the tree: " + p};
}
}  // namespace

// Checks run in this order: TOML syntax, top-level section names, [build], each [[rule]], each
// [[scene]], then at least one rule.
bool parseManifest(const std::string& text, const std::string& sourceName, Manifest* out, std::string* error) {
    toml::table doc;
    try {
        doc = toml::parse(text, sourceName);
    } catch (const toml::parse_error& e) {
        // A syntax error is reported as name:line:column: description.
        std::ostringstream m;
        m << sourceName << ":" << e.source().begin.line << ":" << e.source().begin.column << ": "
          << e.description();
        *error = m.str();
        return false;
    }
    try {
        // Only three top-level keys are allowed, so a misspelt section fails instead of being
        // ignored.
        for (const auto& [k, v] : doc) {
            std::string key(k.str());
            if (key != "build" && key != "rule" && key != "scene")
                throw BadKey{where(v, sourceName) + "unknown section " + key};
        }
        if (const toml::node* b = doc.get("build")) {
            const toml::table* t = b->as_table();
            if (!t) throw BadKey{where(*b, sourceName) + "build must be a table ([build])"};
            Keys k(*t, "build", sourceName);
            if (auto v = k.text("folder")) out->buildDir = *v;
            if (auto v = k.text("output")) out->outputDir = *v;
            if (auto v = k.text("game_data")) out->gameData = *v;
            if (auto v = k.flag("pictures")) out->pictures = *v;
            k.refuseOthers();
            // Only the build folder must be relative; the output root may be absolute. Emptiness
            // is checked separately because checkRelative lets "" through.
            checkRelative(out->buildDir, "build.folder");
            if (out->buildDir.empty() || out->outputDir.empty())
                throw BadKey{sourceName + ": build.folder and build.output must not be empty"};
        }
        if (const toml::array* rules = arrayOfTables(doc, "rule", sourceName)) {
            for (const toml::node& n : *rules) {
                // as_table cannot be null here, since arrayOfTables already required every element
                // to be a table.
                Keys k(*n.as_table(), "rule", sourceName);
                Rule r;
                r.glob = k.text("glob").value_or("");
                r.translator = k.text("translator").value_or("");
                // The name defaults to the glob, so glob must be read first.
                r.name = k.text("name").value_or(r.glob);
                r.options = k.text("options").value_or("");
                r.output = k.text("output").value_or("");
                r.command = k.text("command").value_or("");
                r.selected = k.flag("selected").value_or(false);
                r.gameData = k.text("game_data").value_or("");
                k.refuseOthers();
                // Required keys are checked after refuseOthers, so a misspelt glob key is reported
                // as an unknown key rather than as a missing one.
                if (r.glob.empty() || r.translator.empty())
                    throw BadKey{where(n, sourceName) + "a rule needs glob and translator"};
                checkRelative(r.glob, "rule.glob");
                out->rules.push_back(std::move(r));
            }
        }
        if (const toml::array* scenes = arrayOfTables(doc, "scene", sourceName)) {
            for (const toml::node& n : *scenes) {
                Keys k(*n.as_table(), "scene", sourceName);
                Override o;
                o.scene = k.text("path").value_or("");
                o.rule = k.text("rule").value_or("");
                // These stay optional: absent means keep the rule's value, while an explicit ""
                // replaces it.
                o.options = k.text("options");
                o.output = k.text("output");
                o.command = k.text("command");
                o.gameData = k.text("game_data");
                o.skip = k.flag("skip").value_or(false);
                k.refuseOthers();
                if (o.scene.empty()) throw BadKey{where(n, sourceName) + "a [[scene]] needs path"};
                checkRelative(o.scene, "scene.path");
                // Normalised so that "ships/./scout.ma" compares equal to the tree file
                // "ships/scout.ma" when plan matches overrides.
                o.scene = fs::path(o.scene).lexically_normal().generic_string();
                out->overrides.push_back(std::move(o));
            }
        }
    } catch (const BadKey& e) {
        *error = e.message;
        return false;
    }
    // Checked after the try block, so this message carries no line number.
    if (out->rules.empty()) {
        *error = sourceName + ": no [[rule]]: nothing to build";
        return false;
    }
    return true;
}

// Returns the manifest's path, or "" when start cannot be made absolute or when no folder from
// start up to the filesystem root holds one.
std::string findManifest(const std::string& start) {
    std::error_code ec;
    fs::path dir = fs::absolute(start, ec);
    if (ec) return "";
    dir = dir.lexically_normal();
    // A file given as start is searched from its folder.
    if (fs::is_regular_file(dir, ec)) dir = dir.parent_path();
    for (;;) {
        fs::path candidate = dir / kManifestName;
        if (fs::is_regular_file(candidate, ec)) return candidate.string();
        // The filesystem root has no relative path, so the loop stops after checking it.
        if (!dir.has_relative_path()) return "";
        dir = dir.parent_path();
    }
}

bool loadManifest(const std::string& path, Manifest* out, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // 16u << 20 is 16,777,216 bytes; the whole file has been read before this check.
    if (text.str().size() > (16u << 20)) {
        *error = path + ": larger than 16 MB; not a manifest";
        return false;
    }
    out->path = path;
    // root is the manifest's absolute folder; a relative path is resolved against the current
    // directory.
    out->root = fs::absolute(path).lexically_normal().parent_path().string();
    return parseManifest(text.str(), path, out, error);
}

}  // namespace vl2build
