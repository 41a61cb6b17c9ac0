/*
 * Collects the joints whose names start with "navlight" in any letter case and writes them into
 * one NAVL chunk, version 3: the count, then per light its name, section, size, phase, frequency,
 * style, three colour floats, a fixed 1.0, distance and two byte flags. readLight fills each
 * record from the joint's attributes, keeping the preset value for any it cannot read. A node of
 * another type from the walk stops the section before the chunk is opened.
 */
#include "navlights.h"

#include "attr_helpers.h"

#include <chunk/ChunkWriter.h>
#include <runlog/RunLog.h>

#include <maya/MFnIkJoint.h>
#include <maya/MItDag.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

namespace vl2 {

// Reads at most eight characters and stops at the '\0' of a shorter name.
bool isNavLightName(const char* name) {
    static const char word[] = "navlight";
    for (int i = 0; i < 8; ++i)
        if (name[i] == '\0' || std::tolower(static_cast<unsigned char>(name[i])) != word[i]) return false;
    return true;
}

namespace {

// Presets written for attributes the joint lacks: frequency 1, style "default", visible sprite on.
struct NavLight {
    std::string name;
    int section = 0;
    double size = 0.0;
    double phase = 0.0;
    double frequency = 1.0;
    std::string style = "default";
    double colour[3] = {0.0, 0.0, 0.0};
    double distance = 0.0;
    int visibleSprite = 1;
    int fastCardsOnly = 0;
};

// Missing attributes keep the preset values.
NavLight readLight(const MObject& joint) {
    NavLight l;
    l.name = nodeName(joint).str();
    getAttrInt(joint, "section", l.section, false);
    getAttrDouble(joint, "size", l.size, false);
    getAttrDouble(joint, "phase", l.phase, false);
    getAttrDouble(joint, "frequency", l.frequency, false);
    MString style;
    if (getAttrString(joint, "style", style, false)) l.style = style.str();
    double unit[3] = {0.0, 0.0, 0.0};
    getAttrDouble(joint, "colourR", unit[0], false);
    getAttrDouble(joint, "colourG", unit[1], false);
    getAttrDouble(joint, "colourB", unit[2], false);
    // Red, Green and Blue are 0..255 and scaled by 1/255: Red 255 gives 1.0, Red 51 gives 0.2. If
    // Red exists but Green does not, green is 0, not colourG.
    double bytes[3] = {0.0, 0.0, 0.0};
    const bool hasRed = bool(getAttrDouble(joint, "Red", bytes[0], false));
    getAttrDouble(joint, "Green", bytes[1], false);
    getAttrDouble(joint, "Blue", bytes[2], false);
    // The 0..255 attributes are the newer ones: as soon as "Red" exists they
    // decide the colour, whatever else the joint carries.
    for (int i = 0; i < 3; ++i) l.colour[i] = hasRed ? bytes[i] * 0.00392156862745098 : unit[i];
    getAttrDouble(joint, "distance", l.distance, false);
    getAttrInt(joint, "VisibleSprite", l.visibleSprite, false);
    getAttrInt(joint, "OnlyCastLightOnFastVideoCards", l.fastCardsOnly, false);
    return l;
}

}  // namespace

void writeNavLights(ChunkWriter& out) {
    MStatus st;
    MItDag it(MItDag::kDepthFirst, MFn::kJoint, &st);
    std::vector<MObject> joints;
    if (!st) {
        std::printf("Error defining NavLights : could not create DAG iterator.  Nothing written.\n");
    } else {
        for (int index = 0; !it.isDone(); it.next(), ++index) {
            const MObject item = it.item();
            if (item.apiType() != MFn::kJoint) {
                std::printf("Error defining NavLights : could not process node %d.  Nothing written.\n", index);
                std::fflush(stdout);
                return;
            }
            const std::string name = MFnIkJoint(item).name().str();
            if (isNavLightName(name.c_str())) joints.push_back(item);
        }
    }
    if (joints.empty()) {
        std::printf("No NavLights detected\n");
        std::fflush(stdout);
        return;
    }
    // The count goes first and equals the number of records that follow, since every collected
    // joint writes one.
    out.beginNrml(fourCC("NAVL"), 3);
    std::printf("%u NavLights.\n", unsigned(joints.size()));
    std::fflush(stdout);
    out.writeInt32(std::int32_t(joints.size()));
    for (const MObject& joint : joints) {
        const NavLight l = readLight(joint);
        out.writeString(l.name);
        logMessage(0,
                   "  writing NavLight '%s' section(%d) size(%g) phase(%g) frequency(%g) style(%s) colour(%g,%g,%g) "
                   "[distance(%g)], %i,%i\n",
                   l.name.c_str(), l.section, l.size, l.phase, l.frequency, l.style.c_str(), l.colour[0], l.colour[1],
                   l.colour[2], l.distance, l.visibleSprite, l.fastCardsOnly);
        out.writeInt32(l.section);
        out.writeFloat(float(l.size));
        out.writeFloat(float(l.phase));
        out.writeFloat(float(l.frequency));
        out.writeString(l.style);
        for (double c : l.colour) out.writeFloat(float(c));
        out.writeFloat(1.0f);
        out.writeFloat(float(l.distance));
        // Any non-zero value becomes 1, so -1 or 2 are written as 1.
        out.writeUInt8(l.visibleSprite != 0 ? 1 : 0);
        out.writeUInt8(l.fastCardsOnly != 0 ? 1 : 0);
    }
    out.endChunk();
}

}  // namespace vl2
