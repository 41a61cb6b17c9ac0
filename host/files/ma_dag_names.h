#pragma once
#include <map>
#include <string>
#include <string_view>

namespace host::files {

// Names a scene file's text gives to DAG nodes (true where the name holds
// children, false where it is only known to be a DAG node), found by a scan
// of the text before it is read.
void collectDagParents(std::string_view src, std::map<std::string, bool, std::less<>>& out);

}  // namespace host::files
