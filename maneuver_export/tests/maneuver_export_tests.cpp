// Manoeuvre scripts exported through the headless host; the layout checked as
// text and the script run by Lua 5.4.
#include <gtest/gtest.h>
#include <vl2test/batch_run.h>

#include <algorithm>
#include <sstream>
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

// Keys between whole frames are points of their own, and the keys after them
// are still reached; each point reads the values keyed at its own time.
TEST_F(ManeuverExport, KeysBetweenWholeFramesAndAfterThemAllGivePoints) {
    struct Case {
        const char* keys;  // setKeyframe flags on "Arc", one key each
        const char* points;
    } cases[] = {
        {"-t 5.5 -v 55;-t 20 -v 200", "fb 55.0000|fb 200.0000|"},
        {"-t 0 -v 1;-t 0.5 -v 5;-t 10.25 -v 102.5;-t 11 -v 110", "fb 5.0000|fb 102.5000|fb 110.0000|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        std::string mel = maneuver("Arc") + "addAttr -ln speedfb -at double Arc;";
        const std::string keys = c.keys;
        for (size_t start = 0; start < keys.size();) {
            const size_t end = std::min(keys.find(';', start), keys.size());
            mel += "setKeyframe -at speedfb " + keys.substr(start, end - start) + " Arc;";
            start = end + 1;
        }
        const auto r = exportScene(mel, "arc.lua");
        ASSERT_EQ(r.status, 0) << r.err;
        std::string got;
        std::istringstream dump(runLua("arc.lua"));
        for (std::string line; std::getline(dump, line);) {
            const size_t fb = line.find(" fb ");
            if (fb != std::string::npos) got += line.substr(fb + 1, line.find(" lr ") - fb - 1) + "|";
        }
        EXPECT_EQ(got, c.points);
    }
}

// Duplicating a group gives two manoeuvre transforms with one short name:
// each entry carries its own keys and values, none is empty or mixed.
TEST_F(ManeuverExport, TransformsSharingAShortNameKeepTheirOwnPoints) {
    const std::string mel =
        maneuver("turn") + "group -n left turn; duplicate -n right left;"
        "addAttr -ln speedfb -at double left|turn; addAttr -ln speedfb -at double right|turn;"
        "addAttr -ln accel -at double left|turn; setAttr left|turn.accel 2;"
        "setKeyframe -at speedfb -t 10 -v 10 left|turn; setKeyframe -at speedfb -t 20 -v 20 left|turn;"
        "setKeyframe -at speedfb -t 5 -v 5 right|turn; setKeyframe -at speedfb -t 15 -v 15 right|turn;"
        "setKeyframe -at speedfb -t 25 -v 25 right|turn; setKeyframe -at ry -t 15 -v 0 right|turn;"
        "setKeyframe -at ry -t 25 -v 90 right|turn;";
    const auto r = exportScene(mel, "turns.lua");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("More than one"), std::string::npos) << r.err;
    EXPECT_EQ(runLua("turns.lua"),
              "count 2\nentry 0 turn 2\n"
              "  1 forward 0 0 1.0000 up 0 1.0000 0 fb 10.0000 lr 0 ud 0 rx 0 ry 0 rz 0 delay 0 ignore 0 accel 2.0000 rotaccel 0\n"
              "  2 forward 0 0 1.0000 up 0 1.0000 0 fb 20.0000 lr 0 ud 0 rx 0 ry 0 rz 0 delay 0 ignore 0 accel 2.0000 rotaccel 0\n"
              "entry 1 turn 3\n"
              "  1 forward 0 0 1.0000 up 0 1.0000 0 fb 5.0000 lr 0 ud 0 rx 0 ry 0 rz 0 delay 0 ignore 0 accel 0 rotaccel 0\n"
              "  2 forward 0 0 1.0000 up 0 1.0000 0 fb 15.0000 lr 0 ud 0 rx 0 ry 0 rz 0 delay 0 ignore 0 accel 0 rotaccel 0\n"
              "  3 forward 1.0000 0 0 up 0 1.0000 0 fb 25.0000 lr 0 ud 0 rx 0 ry 0 rz 0 delay 0 ignore 0 accel 0 rotaccel 0\n");
}

// Values the game's Lua cannot read ("inf", "-nan", a double past the float
// range) are written as 0 with a warning naming transform and attribute.
TEST_F(ManeuverExport, NonFiniteValuesAreWrittenAsZeroWithAWarning) {
    struct Case {
        const char* set;  // MEL giving Loop one bad value; $inf is infinite
        const char* warning;
        const char* point;
    } cases[] = {
        {"setAttr Loop.speedfb $inf;", "|Loop.speedfb is not a finite number (inf)", "fb 0 lr 7.0000"},
        {"setAttr Loop.speedfb ($inf - $inf);", "|Loop.speedfb is not a finite number (-nan)", "fb 0 lr 7.0000"},
        {"setAttr Loop.speedfb 1e300;", "|Loop.speedfb is not a finite number (inf)", "fb 0 lr 7.0000"},
        {"setAttr Loop.timedelay (-$inf);", "|Loop.timedelay is not a finite number (-inf)", "delay 0 ignore"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        const std::string mel = maneuver("Loop") +
                                "addAttr -ln speedfb -at double Loop; addAttr -ln speedlr -at double Loop;"
                                "addAttr -ln timedelay -at double Loop; setAttr Loop.speedlr 7;"
                                "setKeyframe -at tx -t 10 -v 0 Loop; float $inf = 1e308 * 10;" +
                                std::string(c.set);
        const auto r = exportScene(mel, "loop.lua");
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string text = slurp(dir + "/loop.lua");
        EXPECT_EQ(text.find("inf"), std::string::npos) << text;
        EXPECT_EQ(text.find("nan"), std::string::npos) << text;
        EXPECT_NE(r.out.find(std::string("Warning: ") + c.warning + "; 0 is written instead.\n"), std::string::npos)
            << r.out;
        EXPECT_NE(runLua("loop.lua").find(c.point), std::string::npos);
    }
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
