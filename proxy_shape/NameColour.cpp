/*
 * Sets a proxy's colour from its parent's name: the name is upper-cased and split at underscores,
 * and the first part must equal a table prefix exactly; names that match none keep the default set
 * first.
 */
#include "ProxyGeometry.h"

#include <maya/MString.h>
#include <maya/MStringArray.h>

#include <cstring>

namespace vl2::proxy {

void nameColour(const char* parentName, double rgb[3]) {
    struct Entry {
        const char* prefix;
        double r, g, b;
    };
    static const Entry kTable[] = {
        {"TVA", 0, 0, 0.75},      {"OZX", 0.85, 0, 0},    {"ULM", 0.8, 0.75, 0},       {"SOB", 0.8, 0.75, 0},
        {"TOB", 0.8, 0.75, 0},    {"MEG", 0.8, 0, 0.75},  {"ASTEROID", 0.5, 0.25, 0.15},
    };
    rgb[0] = 0.9;
    rgb[1] = 0.9;
    rgb[2] = 0.5;
    MStringArray parts;
    MString(parentName).toUpperCase().split('_', parts);
    // With no parts the default colour stays.
    if (parts.length() == 0) return;
    for (const Entry& e : kTable)
        if (std::strcmp(parts[0].asChar(), e.prefix) == 0) {
            rgb[0] = e.r;
            rgb[1] = e.g;
            rgb[2] = e.b;
            return;
        }
}

}  // namespace vl2::proxy
