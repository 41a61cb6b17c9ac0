#pragma once
// Internal values of plug-in nodes: a data handle carrying a value of its own
// (defined with MDataHandle), exchanged with getInternalValue/setInternalValue.
#include "scene/core/scene.h"

class MDataHandle;

namespace host::scene {

MDataHandle detachedHandle(const Plug& p, const Value& v);
Value detachedValue(const MDataHandle& h);

}  // namespace host::scene
