#pragma once
// What scene files say that the scene graph itself does not hold, kept so a
// saved scene says it again: relationship and dataStructure statements, and
// per node the setAttr statements of attributes the node cannot take
// (unknown attributes with element or child paths).
#include "scene/core/scene.h"

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace host::scene::records {

// Statement text without the trailing ';', e.g. setAttr ".x[2].y" 1.
void keepNodeStatement(Node* n, std::string statement);
// Kept statements of a live node, in order; empty when none.
std::vector<std::string> nodeStatements(const Node* n);

// Words after the command name, as given (strings unescaped).
std::vector<std::vector<std::string>>& relationships();
std::vector<std::vector<std::string>>& dataStructures();
// connectAttr statements naming attributes the scene does not have (source
// and destination plug texts, as given).
std::vector<std::vector<std::string>>& keptConnections();

// Nodes a file named as the host's own defaults (":hardwareRenderingGlobals")
// that this host does not create: stand-ins, written back the same way.
void markImplicitDefault(Node* n);
bool isImplicitDefault(const Node* n);

// Set while the scene has `file -r` references that were recorded but not
// loaded: connections to their nodes are kept instead of failing.
bool& unloadedReferences();

// addAttr flags that only the file format carries (a binary tag, "internal
// set"): kept per dynamic attribute so saving writes them again.
struct AttrFileFlags {
    std::string binaryTag;
    bool internalSet = false;
};
void setAttrFileFlags(const AttrPtr& a, AttrFileFlags flags);
// Null when the attribute has none.
const AttrFileFlags* attrFileFlags(const Attribute* a);

// How the scene file being read uses a name in the hierarchy: as a DAG
// parent (-p, a parent statement, inside a path), or only as a DAG node (made
// below a parent, the end of a path). A node of a missing plug-in type with
// such a name becomes a DAG stand-in; only a parent one holds children. The
// reader sets the question for the length of one read and looks only when
// first asked, so files without such nodes pay nothing.
enum class DagNameKind { None, Node, Parent };
std::function<DagNameKind(std::string_view)>& dagNameQuery();
DagNameKind dagNameKind(std::string_view name);

// Top-level statements of commands this host does not know, kept word for
// word (strings quoted) and written back at the end of a saved scene.
std::vector<std::string>& keptStatements();

// `file -rdi` statements (nested reference depth information), as read.
std::vector<std::string>& referenceDepthStatements();

// While a scene file is read, what it holds that this host does not know
// (node types of missing plug-ins, attributes of other versions) is summed
// up and reported once per kind at the end of the read, instead of one
// warning per node or statement. Null outside a read: commands then warn
// themselves.
struct UnknownSummary {
    struct Kind {
        int firstLine = 0;
        int count = 0;                   // nodes of the type
        std::vector<std::string> names;  // attribute names, in order of first use
        std::set<std::string> seen;
    };
    int line = 0;  // of the statement being read
    std::vector<std::pair<std::string, Kind>> nodeTypes;   // in order of first use
    std::vector<std::pair<std::string, Kind>> attributes;  // per node type ("": stand-ins of default nodes)
    void noteNodeType(const std::string& type);
    void noteAttribute(const std::string& nodeType, const std::string& attr);
    // Warning texts, one per kind: "Unrecognized node type 'x' (5 nodes) ...".
    std::vector<std::pair<int, std::string>> lines() const;
};
UnknownSummary*& unknownSummary();

// Forgets everything (new scene, file open).
void clearAll();

}  // namespace host::scene::records
