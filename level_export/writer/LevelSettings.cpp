// Level-wide settings from the data node "vl2levelDataNode": fog, glare,
// shadow, background, sensors, music, ambient colours and effects wind.
#include "LevelWriter.h"

#include "LevelAttrs.h"

namespace vl2 {

namespace {
// If any one of the seven reads fails, the result is the same off line as fogActive being 0, and
// no partial fog block is written.
void writeFog(ScriptFile& file, MObject data) {
    int active = 0, start = 0, end = 0;
    double red = 0, green = 0, blue = 0, density = 1.0;
    // Reading stops at the first missing value, and as soon as fog is off.
    const bool on = readInt(data, "fogActive", active, false) == MStatus::kSuccess && active != 0 &&
                    readInt(data, "fogStart", start, false) == MStatus::kSuccess &&
                    readInt(data, "fogEnd", end, false) == MStatus::kSuccess &&
                    readDouble(data, "fogColourRed", red, false) == MStatus::kSuccess &&
                    readDouble(data, "fogColourGreen", green, false) == MStatus::kSuccess &&
                    readDouble(data, "fogColourBlue", blue, false) == MStatus::kSuccess &&
                    readDouble(data, "fogDensity", density, false) == MStatus::kSuccess;
    if (!on) {
        file.echo("\tfogSetActive(0)\n");
        return;
    }
    // The game takes colour components over 512.
    const double k = 0.001953125;
    file.echo("\tfogSetActive(1)\n");
    file.echo("\tfogSetStart(%d)\n", start);
    file.echo("\tfogSetEnd(%d)\n", end);
    file.echo("\tfogSetColour(%f, %f, %f, 1)\n", red * k, green * k, blue * k);
    file.echo("\tfogSetType(\"linear\")\n");
    file.echo("\tfogSetDensity(%f)\n", density);
}

// Three doubles read whatever fails; missing ones stay 0.
void readTriple(MObject data, const char* x, const char* y, const char* z, double v[3]) {
    // Statuses are ignored here; each slot is written only when its read succeeds, so callers
    // pre-fill the array with zeros.
    readDouble(data, x, v[0], false);
    readDouble(data, y, v[1], false);
    readDouble(data, z, v[2], false);
}
}  // namespace

void writeLevelSettings(ScriptFile& file, MObject data) {
    writeFog(file, data);

    double glare = 0;
    // The glare line and its blank line appear only when glareIntensity reads.
    if (readDouble(data, "glareIntensity", glare, false) == MStatus::kSuccess) {
        file.echo("\tsetGlareIntensity(%f)\n", glare);
        file.printf("\n");
    }

    double shadow[3] = {0, 0, 0};
    // All three shadow components must read or no shadow line is written. The extra blank line
    // after it comes on top of the unconditional one below.
    if (readDouble(data, "shadowColourRed", shadow[0], false) == MStatus::kSuccess &&
        readDouble(data, "shadowColourGreen", shadow[1], false) == MStatus::kSuccess &&
        readDouble(data, "shadowColourBlue", shadow[2], false) == MStatus::kSuccess) {
        file.echo("\tsetLevelShadowColour(%f, %f, %f, 1.0)\n", shadow[0], shadow[1], shadow[2]);
        file.echo("\n");
    }
    file.echo("\n");

    MString background;
    // An empty background name is skipped; the name is lowercased and passed through luaText
    // before being quoted.
    if (readText(data, "background", background, false) == MStatus::kSuccess && background.length())
        file.echo("\tloadBackground(\"%s\")\n", luaText(background.toLowerCase()).c_str());

    int szmin = 0, szmax = 0;
    // szmax is read only when szmin was, and the distances line is always written, as 0,0 when
    // neither reads.
    if (readInt(data, "szmin", szmin, false) == MStatus::kSuccess) readInt(data, "szmax", szmax, false);
    file.echo("\tsetSensorsManagerCameraDistances(%d,%d)\n", szmin, szmax);
    file.echo("\n");

    MString music;
    // Only the file name is uppercased; the Data:sound/music/ prefix is written as given.
    if (readText(data, "musicFile", music, false) == MStatus::kSuccess && music.length())
        file.echo("\tsetDefaultMusic(\"Data:sound/music/%s\")\n", luaText(music.toUpperCase()).c_str());
    file.echo("\n");

    double dust[3] = {0, 0, 0};
    readTriple(data, "dcambX", "dcambY", "dcambZ", dust);
    // Ambient colours are written only when some component is positive, so an all-zero or
    // all-negative triple writes nothing.
    if (dust[0] > 0 || dust[1] > 0 || dust[2] > 0)
        file.echo("\tsetDustCloudAmbient( {%g, %g, %g, 1.0} )\n", dust[0], dust[1], dust[2]);
    file.echo("\n");

    double nebula[3] = {0, 0, 0};
    readTriple(data, "nebambX", "nebambY", "nebambZ", nebula);
    if (nebula[0] > 0 || nebula[1] > 0 || nebula[2] > 0)
        file.echo("\tsetNebulaAmbient( {%g, %g, %g, 1.0} )\n", nebula[0], nebula[1], nebula[2]);
    file.echo("\n");

    double wind[3] = {0, 0, 0};
    readTriple(data, "fxwindX", "fxwindY", "fxwindZ", wind);
    // Wind tests for != 0 instead, so a purely negative direction is still written.
    if (wind[0] != 0 || wind[1] != 0 || wind[2] != 0)
        file.echo("\tsetFXWind( {%g, %g, %g} )\n", wind[0], wind[1], wind[2]);
    file.echo("\n");
}

}  // namespace vl2
