#pragma once

#include <string>

namespace host::scene {

// Whether a node may take this name ('#' stands for a number to fill in);
// creation and renaming both check it.
bool validName(const std::string& n);

}  // namespace host::scene
