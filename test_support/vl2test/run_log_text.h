// A run-log channel's text as a string, for tests that look for messages.
#pragma once

#include <runlog/RunLog.h>

#include <string>

namespace vl2test {

// Everything logged on the channel so far; empty when nothing was.
inline std::string channel(int c)
{
    const char* t = vl2::channelText(c);
    return t ? t : "";
}

}  // namespace vl2test
