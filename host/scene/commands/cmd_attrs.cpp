// Attribute commands: getAttr, setAttr, addAttr, deleteAttr, attributeQuery; the helpers they share.
#include "scene/commands/attr_commands.h"

#include <cctype>

namespace host::scene::cmds {

bool isFlagWord(const MelValue& v) {
    if (!v.isString()) return false;
    const std::string& s = v.stringRef();
    return s.size() >= 2 && s[0] == '-' && std::isalpha(static_cast<unsigned char>(s[1]));
}

// Leaves of a plug that hold one number each, in child order.
void leafPlugs(const Plug& p, std::vector<Plug>& out) {
    Attribute* a = p.attr();
    if (a && a->isCompound() && !p.isArray()) {
        for (unsigned i = 0; i < a->children.size(); ++i) {
            Plug c = p.child(i);
            if (c.attr()->array) continue;  // nested multis are set element by element
            leafPlugs(c, out);
        }
        return;
    }
    out.push_back(p);
}

bool leafIsNumber(const Attribute* a) {
    return a->kind == AttrKind::Numeric || a->kind == AttrKind::Enum || a->kind == AttrKind::Unit;
}

void registerAttrCommands(host::mel::Interpreter& in) {
    in.registerCommand("getAttr", getAttrCmd);
    in.registerCommand("setAttr", setAttrCmd);
    in.registerCommand("addAttr", addAttrCmd);
    in.registerCommand("deleteAttr", deleteAttrCmd);
    in.registerCommand("attributeQuery", attributeQueryCmd);
}

}  // namespace host::scene::cmds
