/*
 * Parses the exporter's option string, "key=value;...", into one module-wide record, then sets the
 * mesh format and section switches from a fixed table indexed by the export type. Each parse
 * clears and refills the problems list. Most numbers are stored as the option number minus one.
 * parse always ends with applyExportType, so when the export type is in range, the table
 * overwrites any geometryType the string gave. The word functions turn stored values into the text
 * the run log and the NAME chunk print, with a fallback for values outside their cases.
 */
#include "ExportOptions.h"

#include <maya/MString.h>
#include <maya/MStringArray.h>

namespace vl2 {

// Function-local static: constructed on first call and kept while the module is loaded, so any key
// a later option string leaves out keeps its earlier value.
ExportOptions& exportOptions() {
    static ExportOptions o;
    return o;
}

void ExportOptions::parse(const std::string& options) {
    MStringArray items;
    MString(options).split(';', items);
    problems.clear();
    for (const MString& item : items) {
        MStringArray kv;
        item.split('=', kv);
        // An item that does not split into a key and a value is skipped without being added to
        // problems.
        if (kv.length() < 2) continue;
        const MString& key = kv[0];
        // Every key reads its value as an integer here; only textureEncoder uses the text instead.
        const int value = kv[1].asInt();
        if (key == "exportType") {
            // "exportType=1" stores Ship (0), while "exportType=0" stores -1, which
            // applyExportType then leaves alone.
            exportType = value - 1;
        } else if (key == "geometryType") {
            meshFormat = value - 1;
        } else if (key == "textureFormat") {
            textureFormat = value - 1;
        } else if (key == "primitiveType") {
            // Any value other than 1 or 2 keeps the previous primitive kind.
            if (value == 1) primitiveKind = PrimitiveKind::Strips;
            else if (value == 2) primitiveKind = PrimitiveKind::Lists;
        } else if (key == "mergeVertices") {
            // Any value but 1 turns merging off.
            mergeVertices = value == 1;
        } else if (key == "normalMapping") {
            // Values 1..3 store 0..2; any other value keeps the previous setting.
            if (value >= 1 && value <= 3) normalMapping = value - 1;
        } else if (key == "textureEncoder") {
            // The warning names whatever encoder the record holds after the failed lookup.
            if (!s3tc::qualityFromWord(kv[1].asChar(), textureEncoder))
                problems.push_back("unknown texture encoder '" + std::string(kv[1].asChar()) + "', using '" +
                                   s3tc::qualityWord(textureEncoder) + "'");
        } else if (key == "textureThreads") {
            // The range 0..256 is inclusive; a value that is not an integer or is outside it keeps
            // the previous count.
            if (kv[1].isInt() && value >= 0 && value <= 256)
                textureThreads = value;
            else
                problems.push_back("texture threads '" + std::string(kv[1].asChar()) +
                                   "' is not a count from 0 to 256, using one per core");
        }
    }
    // Runs even when the string has no exportType item, so the stored type's row resets the format
    // and switches on every parse.
    applyExportType();
}

void ExportOptions::applyExportType() {
    struct Row {
        std::int32_t format;
        bool joints, bounding, trails, navlights, markers, damage, lights;
    };
    // Row order must match the ExportType values 0..4, because the stored type indexes this array
    // directly.
    static const Row rows[] = {
        {Multi, true, true, true, true, true, true, false},     // Ship
        {Simple, false, false, false, false, false, false, false},  // Particle
        {Multi, true, false, false, false, false, false, true},  // Background
        {Multi, true, false, false, false, false, false, true},  // BackgroundNoMesh
        {WireframeFormat, false, false, false, false, false, false, false},  // Wireframe
    };
    // An out-of-range type keeps the current format and switches: with
    // "exportType=0;geometryType=3" the type is -1, so meshFormat stays 2 (Validate).
    if (exportType < Ship || exportType > Wireframe) return;
    const Row& r = rows[exportType];
    meshFormat = r.format;
    vl2_joints = r.joints;
    vl2_bounding = r.bounding;
    vl2_enginetrails = r.trails;
    vl2_navlights = r.navlights;
    vl2_markers = r.markers;
    vl2_damagepoints = r.damage;
    vl2_lights = r.lights;
}

const char* exportTypeWord(std::int32_t v) {
    switch (v) {
    case Ship: return "Ship";
    case Particle: return "Particle";
    case Background: return "Background";
    case BackgroundNoMesh: return "BackgroundNoMesh";
    case Wireframe: return "Wireframe";
    default: return "Unknown";
    }
}

const char* meshFormatWord(std::int32_t v) {
    switch (v) {
    case Progressive: return "Progressive";
    case Simple: return "Simple";
    case Validate: return "Validate";
    case WireframeFormat: return "Wireframe";
    case Multi: return "Muli";
    default: return "Unknown";
    }
}

const char* textureFormatWord(std::int32_t v) {
    switch (v) {
    case DXT1: return "DXT1 rgb";
    case DXT3: return "DXT3 rgba";
    case DXT5: return "DXT5 rgba";
    case RGBA32: return "32bit rgba";
    default: return "Unknown";
    }
}

// Validate and unknown formats give nullptr, and the driver then writes no NAME chunk.
const char* modelFileName(std::int32_t meshFormat) {
    switch (meshFormat) {
    case Progressive: return "Velmora2 Variable Mesh File";
    case Simple: return "Velmora2 Simple Mesh File";
    case WireframeFormat: return "Velmora2 Wireframe Mesh File";
    case Multi: return "Velmora2 Multi Mesh File";
    case Basic: return "Velmora2 Basic Mesh File";
    default: return nullptr;
    }
}

}  // namespace vl2
