#pragma once
// Shared by the editing command sources (cmd_edit.cpp, cmd_move.cpp,
// cmd_freeze.cpp, cmd_keys.cpp).
#include "scene/commands/cmd_common.h"

#include <string>
#include <vector>

namespace host::scene::cmds {

// Nodes named by the words, or the selection; fails when there are none.
std::vector<Node*> targetNodes(const ParsedArgs& a, const std::string& cmd);

MelValue moveCmd(CommandContext& ctx);
MelValue rotateCmd(CommandContext& ctx);
MelValue scaleCmd(CommandContext& ctx);
MelValue makeIdentityCmd(CommandContext& ctx);
MelValue keyTangentCmd(CommandContext& ctx);
MelValue setInfinityCmd(CommandContext& ctx);

}  // namespace host::scene::cmds
