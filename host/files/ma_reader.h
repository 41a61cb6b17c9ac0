#pragma once
// Reading Maya ASCII scene files into the current scene.
//
// A scene file is a list of MEL commands. The reader splits it into
// statements itself (quoted strings, "(" "a" + "b" ")" concatenations,
// comments) and calls the scene commands directly, so large files stream
// without building a syntax tree; the rare statement that is real MEL
// (procedures, expressions) goes through the interpreter. Unknown node types
// and attributes are kept (warnings summed up per construct). A statement
// that fails is reported ("file: <path> line <n>: <command>: <reason>") and
// the read goes on with the next one, as the host does; only text that is not
// a scene file at all (binary data, an unterminated string) ends the read.
#include <string>
#include <string_view>

namespace host::files {

struct MaReadResult {
    bool ok = true;
    std::string error;  // "file: <path> line <n>: <message>"
    int warnings = 0;   // warnings printed (after de-duplication)
    int errors = 0;     // statements that failed; the read went on after each
    std::string firstError;  // the first of them, as `error` words it
};

// Reads the file at path (already resolved) into the current scene.
MaReadResult readMayaAsciiFile(const std::string& path);
// The same for text in memory; sourceName names it in messages.
MaReadResult readMayaAsciiText(std::string_view text, const std::string& sourceName);

// Strict reading (vl2batch -strict): `file -o` / `file -i` of a scene file
// fail when any statement of it failed, for pipelines that want that.
void setStrictReads(bool on);
bool strictReads();

}  // namespace host::files
