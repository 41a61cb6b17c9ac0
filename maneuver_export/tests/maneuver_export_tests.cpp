// Manoeuvre scripts exported through the headless host; the layout checked as
// text and the script run by Lua 5.4.
#include <gtest/gtest.h>
#include <vl2test/batch_run.h>

#include <string>

namespace {

using vl2test::shellQuote;
using vl2test::slurp;

// A manoeuvre: a plane tagged "FlightManeuver" under the transform `name`.
std::string maneuver(const std::string& name) {
    return "polyPlane -n " + name + ";" + "addAttr -ln objectType -dt \"string\" " + name + "Shape;" +
           "setAttr -type \"string\" " + name + "Shape.objectType \"FlightManeuver\";";
}

class ManeuverExport : public vl2test::BatchTest {
protected:
    // Exports the scene built by `mel` to `file` (in the test's folder).
    vl2test::BatchRun exportScene(const std::string& mel, const std::string& file) {
        return vl2batch({"-command", mel, "-export", "FlightManeuvers", "-o", dir + "/" + file});
    }
    // What the game sees when it runs the script, as the dump script prints it.
    std::string runLua(const std::string& file) {
        std::string text;
        const int status = shell("lua5.4 " + shellQuote(std::string(VL2_SOURCE_DIR) + "/maneuver_export/tests/dump_maneuvers.lua") +
                                     " " + shellQuote(dir + "/" + file),
                                 text);
        EXPECT_EQ(status, 0) << text;
        return text;
    }
};

// Keys at 0, 10 and 20: two blocks (frame 0 gives none), each attribute read
// at its key, missing ones 0, the float ones in single precision.
TEST_F(ManeuverExport, KeysAfterFrameZeroGiveOneBlockEachInTheExactLayout) {
    const std::string mel = maneuver("Sweep") +
                            "addAttr -ln speedfb -at double Sweep; addAttr -ln speedlr -at double Sweep;"
                            "addAttr -ln timedelay -at double Sweep; addAttr -ln ignorerot -at long Sweep;"
                            "addAttr -ln rotaccel -at double Sweep;"
                            "setKeyframe -at speedfb -t 0 -v 50 Sweep; setKeyframe -at speedfb -t 10 -v 100 Sweep;"
                            "setKeyframe -at speedfb -t 20 -v 200 Sweep;"
                            "setKeyframe -at rotaccel -t 10 -v 0.5 Sweep; setKeyframe -at rotaccel -t 20 -v 2.25 Sweep;"
                            "setAttr Sweep.speedlr 16777217; setAttr Sweep.timedelay 0.1234567; setAttr Sweep.ignorerot 3;";
    const auto r = exportScene(mel, "sweep.lua");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string block1 =
        "        {\n"
        "           forward                           = {0.000000, 0.000000, 1.000000},\n"
        "           up                                = {0.000000, 1.000000, 0.000000},\n"
        "           wishForwardBackwardSpeed          = 100.000000,\n"
        "           wishLeftRightSpeed                = 16777216.000000,\n"
        "           wishUpDownSpeed                   = 0.000000,\n"
        "           wishRotationXSpeed                = 0.000000,\n"
        "           wishRotationYSpeed                = 0.000000,\n"
        "           wishRotationZSpeed                = 0.000000,\n"
        "           timeDelay                         = 0.123457,\n"
        "           ignoreOrientation                 = 3,\n"
        "           accelerationMultiplier            = 0.000000,\n"
        "           rotationAccelerationMultiplier    = 0.500000,\n"
        "        },\n";
    std::string block2 = block1;
    block2.replace(block2.find("100.000000"), 10, "200.000000");
    block2.replace(block2.find("0.500000"), 8, "2.250000");
    const std::string want =
        "-- FlightManeuvers exported from Maya using the FlightManeuvers Exporter version 1.00\n"
        "\n\n"
        "flightManeuvers = { }\n\n"
        "flightManeuvers[0] =\n{\n"
        "    name = \"Sweep\",\n"
        "    points =\n    {\n" +
        block1 + block2 +
        "    },\n"
        "}\n\n";
    EXPECT_EQ(slurp(dir + "/sweep.lua"), want);

    const std::string path = dir + "/sweep.lua";
    EXPECT_NE(r.out.find("\n\n---  flightManeuver exporter v1.00.  Exporting to " + path + ".  ---\n"
                         "1 flightmaneuver found.\nWriting flightmaneuver Sweep.\n"
                         "\n\n---  Exporting " + path + " Done!  ---\n"),
              std::string::npos)
        << r.out;
    // The scene is left at the last key visited.
    EXPECT_EQ(runLua("sweep.lua"), "count 1\nentry 0 Sweep 2\n"
                                   "  1 forward 0 0 1.0000 up 0 1.0000 0 fb 100.0000 lr 16777216.0000 ud 0 rx 0 ry 0 rz 0 "
                                   "delay 0.1235 ignore 3 accel 0 rotaccel 0.5000\n"
                                   "  2 forward 0 0 1.0000 up 0 1.0000 0 fb 200.0000 lr 16777216.0000 ud 0 rx 0 ry 0 rz 0 "
                                   "delay 0.1235 ignore 3 accel 0 rotaccel 2.2500\n");
}

// Two manoeuvres in walk order (creation order, not by name); the first turned
// 90 degrees about y and scaled, the second without keys.
TEST_F(ManeuverExport, TwoManeuversRotationIgnoresScaleAndNoKeysGiveNoPoints) {
    const std::string mel = maneuver("Zeta") + maneuver("Alpha") +
                            "addAttr -ln speedfb -at double Zeta; addAttr -ln accel -at double Zeta;"
                            "setKeyframe -at speedfb -t 10 -v 100 Zeta; setKeyframe -at speedfb -t 20 -v 200 Zeta;"
                            "setKeyframe -at ry -t 10 -v 90 Zeta; setKeyframe -at rx -t 10 -v 0 Zeta; setKeyframe -at rx -t 20 -v -90 Zeta;"
                            "setAttr Zeta.s 2 5 -3; setAttr Zeta.accel 1.5;"
                            "setAttr Alpha.ry 45;";
    const auto r = exportScene(mel, "pair.LUA");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("2 flightmaneuvers found.\nWriting flightmaneuver Zeta.\nWriting flightmaneuver Alpha.\n"),
              std::string::npos)
        << r.out;
    const std::string text = slurp(dir + "/pair.LUA");  // the chosen name already ends in .lua
    EXPECT_NE(text.find("flightManeuvers[1] =\n{\n    name = \"Alpha\",\n    points =\n    {\n    },\n}\n\n"),
              std::string::npos)
        << text;
    // At frame 20 both keyed rotations hold: y 90 then x -90 (xyz order).
    EXPECT_EQ(runLua("pair.LUA"),
              "count 2\nentry 0 Zeta 2\n"
              "  1 forward 1.0000 0 0 up 0 1.0000 0 fb 100.0000 lr 0 ud 0 rx 0 ry 0 rz 0 delay 0 ignore 0 accel 1.5000 rotaccel 0\n"
              "  2 forward 0 1.0000 0 up -1.0000 0 0 fb 200.0000 lr 0 ud 0 rx 0 ry 0 rz 0 delay 0 ignore 0 accel 1.5000 rotaccel 0\n"
              "entry 1 Alpha 0\n");
}

TEST_F(ManeuverExport, NoManeuverWritesNoFileAndOtherExtensionsGetLuaAppended) {
    // A plain mesh and one tagged with another type are no manoeuvres.
    auto r = exportScene("polyPlane -n p; addAttr -ln objectType -dt \"string\" pShape;"
                         "setAttr -type \"string\" pShape.objectType \"DockingPath\";",
                         "none.lua");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("No flight maneuvers found.\n"), std::string::npos) << r.out;
    EXPECT_NE(access((dir + "/none.lua").c_str(), F_OK), 0);

    r = exportScene(maneuver("m"), "moves.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(slurp(dir + "/moves.txt.lua").find("    name = \"m\",\n"), std::string::npos);
    r = exportScene(maneuver("m"), ".lua");  // a dot at the start is no extension
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(access((dir + "/.lua.lua").c_str(), F_OK), -1);
}

TEST_F(ManeuverExport, UnopenableFileIsReportedAndTheExportStillSucceeds) {
    const auto r = exportScene(maneuver("m"), "no/such/folder/m.lua");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("1 flightmaneuver found.\nFailed to open export file\n"), std::string::npos) << r.out;
}

}  // namespace
