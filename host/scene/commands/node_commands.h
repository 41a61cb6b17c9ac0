#pragma once
// Shared by the node command sources (cmd_nodes.cpp, cmd_dag.cpp, cmd_list.cpp).
#include "scene/commands/cmd_common.h"

#include <string>
#include <vector>

namespace host::scene::cmds {

MelValue strings(std::vector<std::string> v);
Node* createOrFail(const std::string& type, const std::string& name, Node* parent);
// A joint parented under a joint takes its parent's scale as inverseScale.
void connectInverseScale(Node* parent, Node* child);
void disconnectInverseScale(Node* child);

MelValue parentCmd(CommandContext& ctx);
MelValue groupCmd(CommandContext& ctx);
MelValue selectCmd(CommandContext& ctx);
MelValue lsCmd(CommandContext& ctx);
MelValue listRelativesCmd(CommandContext& ctx);

}  // namespace host::scene::cmds
