#include "files/ma_dag_names.h"

#include "files/ma_chars.h"

namespace host::files {

namespace {

// The word after a flag at 'b' (spaces skipped): a quoted string's text or a
// bare word; false for a string left open.
bool flagValueAt(std::string_view src, std::size_t b, std::string_view& name) {
    const std::size_t n = src.size();
    while (b < n && (src[b] == ' ' || src[b] == '\t')) ++b;
    if (b < n && src[b] == '"') {
        std::size_t e = src.find_first_of("\"\\\n", b + 1);
        if (e == std::string_view::npos || src[e] != '"') return false;
        name = src.substr(b + 1, e - b - 1);
        return true;
    }
    std::size_t e = b;
    while (e < n && kWordChar[static_cast<unsigned char>(src[e])] == kInWord) ++e;
    name = src.substr(b, e - b);
    return true;
}

}  // namespace

// Names the file gives to DAG nodes: parents ("-p name"; the last path
// component), nodes created below a parent, and every component of DAG
// paths. Dependency nodes are unique among all nodes, so a node of a
// missing type that shares one of these names must itself be a DAG node;
// made a plain stand-in it would take the name from the DAG node it shares
// it with and everything naming that node would fail.
// 'p' is rare in value data where '-' is everywhere, so the scan keys on it.
void collectDagParents(std::string_view src, std::map<std::string, bool, std::less<>>& out) {
    // true: the name holds children; false: only known to be a DAG node.
    auto note = [&out](std::string_view name, bool holds) {
        auto [it, fresh] = out.emplace(std::string(name), holds);
        if (!fresh && holds) it->second = true;
    };
    const std::size_t n = src.size();
    std::size_t scanned = 0, stmtStart = 0, lastStmt = std::string_view::npos;
    for (std::size_t at = src.find('p'); at != std::string_view::npos; at = src.find('p', at + 1)) {
        if (at < 2 || src[at - 1] != '-' || !space(src[at - 2]) || at + 1 >= n || !space(src[at + 1])) continue;
        std::string_view name;
        if (!flagValueAt(src, at + 1, name)) continue;
        std::size_t cut = name.find_last_of("|>");
        if (cut != std::string_view::npos) name = name.substr(cut + 1);
        if (!name.empty()) note(name, true);
        // The node this statement creates below that parent ("createNode
        // mesh -n "m" -p "t";"): its -n, read once per statement.
        for (; scanned < at; ++scanned)
            if (src[scanned] == ';' || src[scanned] == '\n') stmtStart = scanned + 1;
        if (stmtStart == lastStmt) continue;
        lastStmt = stmtStart;
        std::string_view stmt = src.substr(stmtStart, at - stmtStart);
        while (!stmt.empty() && space(stmt.front())) stmt.remove_prefix(1);
        if (stmt.rfind("createNode", 0) != 0) continue;
        for (std::size_t f = stmt.find("-n"); f != std::string_view::npos; f = stmt.find("-n", f + 2)) {
            if (f == 0 || !space(stmt[f - 1]) || f + 2 >= stmt.size() || !space(stmt[f + 2])) continue;
            std::string_view own;
            if (flagValueAt(stmt, f + 2, own) && !own.empty()) note(own, false);
            break;
        }
    }
    // The last word of a parent statement ("parent -s -nc -r -add a b;"),
    // read once per statement so that no text is scanned twice.
    std::size_t statementEnd = 0;
    for (std::size_t at = src.find("parent "); at != std::string_view::npos; at = src.find("parent ", at + 7)) {
        if (at > 0 && !space(src[at - 1]) && src[at - 1] != ';') continue;
        if (at < statementEnd) continue;
        std::size_t end = src.find_first_of(";\n", at);
        if (end == std::string_view::npos) end = n;
        statementEnd = end;
        std::size_t e = end;
        while (e > at && space(src[e - 1])) --e;
        std::size_t b = e;
        if (e > at && src[e - 1] == '"') {
            std::size_t open = src.substr(at, e - 1 - at).rfind('"');
            if (open == std::string_view::npos || open == 0) continue;
            b = at + open + 1;
            --e;
        } else {
            while (b > at && kWordChar[static_cast<unsigned char>(src[b - 1])] == kInWord) --b;
        }
        std::string_view name = src.substr(b, e - b);
        std::size_t cut = name.find_last_of("|>");
        if (cut != std::string_view::npos) name = name.substr(cut + 1);
        if (!name.empty() && name[0] != '-') note(name, true);
    }
    // Names the file addresses by a DAG path ("|grp|node"), among them a
    // node at the top ("|node"), which a node of a missing type saved
    // without children is.
    for (std::size_t at = src.find("\"|"); at != std::string_view::npos; at = src.find("\"|", at + 2)) {
        std::size_t e = src.find_first_of("\".[\n", at + 1);
        if (e == std::string_view::npos) break;
        std::string_view path = src.substr(at + 1, e - at - 1);
        for (std::size_t b = 0; b < path.size();) {
            std::size_t bar = path.find('|', b + 1);
            const bool last = bar == std::string_view::npos;
            std::string_view part = path.substr(b + 1, last ? std::string_view::npos : bar - b - 1);
            if (!part.empty()) note(part, !last);
            if (last) break;
            b = bar;
        }
    }
}

}  // namespace host::files
