#pragma once
// Shared by the attribute command sources (cmd_attrs.cpp and the files of each command).
#include "scene/commands/cmd_common.h"

#include <string>
#include <vector>

namespace host::scene::cmds {

bool isFlagWord(const MelValue& v);
void leafPlugs(const Plug& p, std::vector<Plug>& out);
bool leafIsNumber(const Attribute* a);
// Enum fields as addAttr -en takes them: "a:b=3:c".
std::string enumText(const Attribute& a);

MelValue getAttrCmd(CommandContext& ctx);
MelValue setAttrCmd(CommandContext& ctx);
MelValue addAttrCmd(CommandContext& ctx);
MelValue deleteAttrCmd(CommandContext& ctx);
MelValue attributeQueryCmd(CommandContext& ctx);

}  // namespace host::scene::cmds
