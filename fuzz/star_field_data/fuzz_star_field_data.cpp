// The stored star list as a scene file hands it over: words. Whatever they
// are, reading answers success or failure, within the words given.
#include "StarFieldMayaObj.h"

#include <maya/MArgList.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream in(text);
    MArgList args;
    std::string w;
    while (in >> w) {
        MArgList::Word word;
        word.text = MString(w);
        args.addWord(std::move(word));
    }
    StarFieldData d;
    unsigned last = 0;
    if (d.readASCII(args, last)) {
        const auto& stars = d.starField().getStarList();
        if (stars.size() * 7 + 2 > args.length() || last >= args.length()) std::abort();
        std::ostringstream out;
        d.writeASCII(out);
    }
    return 0;
}
