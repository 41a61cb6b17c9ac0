// Editing commands batch scripts use: objectType, listAttr, hide/showHidden,
// move/rotate/scale, makeIdentity, keyTangent, setInfinity.
#include "mel/interpreter.h"
#include "scene/commands/scene_commands.h"
#include "scene/core/scene.h"
#include "scene/mesh/mesh_data.h"
#include "scene/nurbs/nurbs_data.h"

#include "vl2test/mel_scene_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using host::mel::interpreter;

namespace {

using vl2test::show;

// Fixture with no members of its own; each case runs against the scene that MelSceneTest prepares,
// and reset() between groups starts that scene afresh.
class EditCommands : public vl2test::MelSceneTest {};

// Setup for most single-object cases: a cube whose transform is box and whose mesh shape is
// boxShape, names the cases rely on.
const char* kBox = "polyCube -n box;";
// Parent grp sits at x=10, turned 90 degrees about y and scaled 2, so kid's world and local values
// differ on every axis; the move and rotate cases below trace their numbers through this matrix.
const char* kParented =
    "createNode transform -n grp; setAttr grp.translate 10 0 0; setAttr grp.rotateY 90; setAttr grp.scale 2 2 2;"
    "createNode transform -n kid -p grp;";

}  // namespace

// -isType matches the exact type only, so box is a transform but not a dagNode, while -isAType
// also accepts inherited types: a joint counts as a transform, and boxShape is a shape where box
// is not. A plug such as box.translateX answers with the type of its node.
TEST_F(EditCommands, ObjectType) {
    // An unknown type under -isAType fails rather than answering 0, and a missing object fails
    // with the name it was given.
    table({
        {kBox, "objectType box", "transform"},
        {kBox, "objectType boxShape", "mesh"},
        {kBox, "objectType box.translateX", "transform"},
        {kBox, "objectType -isType transform box", "1"},
        {kBox, "objectType -isType dagNode box", "0"},
        {kBox, "objectType -isAType dagNode box", "1"},
        {kBox, "objectType -isAType shape boxShape", "1"},
        {kBox, "objectType -isAType shape box", "0"},
        {"createNode joint -n j;", "objectType -isAType transform j", "1"},
        {"", "objectType nowhere", "!No object matches name: nowhere"},
        {kBox, "objectType -isAType noSuchType box", "!objectType: Unknown object type: noSuchType"},
        {"", "objectType", "!Not enough objects"},
        {kBox, "objectType -bogus box", "!Invalid flag '-bogus'"},
    });
}

// Dynamic attributes speed (double, made keyable) and label (string) give -ud, -k and -s different
// answers: the string label is neither keyable nor scalar.
TEST_F(EditCommands, ListAttrFilters) {
    // Each table row holds setup, script and expected text; an expectation starting with '!' is
    // failure text.
    const char* dyn = "createNode transform -n t; addAttr -ln speed -at double t; addAttr -ln label -dt \"string\" t;"
                      "setAttr -k true t.speed;";
    // -st accepts long or short names and wildcards, and -sn switches the output to short names; a
    // plug word lists that attribute with its children; -cb finds speed only after its keyable
    // flag is turned off.
    table({
        {dyn, "listAttr -ud t", "speed label"},
        {dyn, "listAttr -ud -k t", "speed"},
        {dyn, "listAttr -ud -s t", "speed"},
        {dyn, "listAttr -st \"translate*\" t", "translate translateX translateY translateZ"},
        {dyn, "listAttr -st tx -st ry t", "translateX rotateY"},
        {dyn, "listAttr -s -st \"scale?\" t", "scaleX scaleY scaleZ"},
        {dyn, "listAttr -sn -st \"rotate?\" t", "rx ry rz"},
        {dyn, "listAttr t.translate", "translate translateX translateY translateZ"},
        {dyn, "setAttr -l true t.tx; setAttr -l true t.speed; listAttr -l t", "translateX speed"},
        {dyn, "setAttr -k false t.speed; setAttr -cb true t.speed; listAttr -cb -ud t", "speed"},
        {dyn, "select t; listAttr -ud", "speed label"},
        {dyn, "listAttr -ud -w -r t", "speed label"},
        // Every keyable attribute is listed once and can be read back.
        {dyn, "string $all[] = `listAttr -k t`; int $n = 0; for ($a in $all) { getAttr (\"t.\" + $a); $n++; } "
              "size($all) == $n && stringArrayContains(\"speed\", $all)", "1"},
        {"", "listAttr", "!listAttr: No object was specified or selected."},
        {"", "listAttr nowhere", "!No object matches name: nowhere"},
        {dyn, "listAttr t -st", "!Flag '-string' needs 1 argument(s)"},
    });
    // Children inside arrays are named with their array parent.
    reset();
    // The cube's shape carries instObjGroups, a multi whose compound children are listed with
    // their array parent's name.
    run("polyCube -n box;");
    std::string all = eval("listAttr boxShape");
    // The spaces on both sides make the match a whole word in the space-separated list.
    EXPECT_NE(all.find(" instObjGroups.objectGroups "), std::string::npos) << all;
    // -m lists only multi attributes, so instObjGroups appears and the non-multi translate must
    // not.
    std::string multi = eval("listAttr -m boxShape");
    EXPECT_NE(multi.find("instObjGroups"), std::string::npos) << multi;
    EXPECT_EQ(multi.find("translate"), std::string::npos) << multi;
}

// Hiding sets visibility to 0 and showHidden sets it back to 1, on the objects named or selected.
TEST_F(EditCommands, HideAndShowHidden) {
    // Hiding boxShape leaves box visible: "0 1". On kParented, showHidden kid alone leaves grp
    // hidden, -above also shows the ancestors, and -below shows grp's descendants. -all touches
    // only objects other than the default cameras, and -rh returns the names it hid.
    table({
        {kBox, "hide box; getAttr box.visibility", "0"},
        {kBox, "select box; hide; getAttr box.visibility", "0"},
        {kBox, "hide box; showHidden box; getAttr box.visibility", "1"},
        {kBox, "hide boxShape; (`getAttr boxShape.visibility` + \" \" + `getAttr box.visibility`)", "0 1"},
        {kParented, "hide grp kid; showHidden -above kid; getAttr grp.visibility", "1"},
        {kParented, "hide grp kid; showHidden kid; getAttr grp.visibility", "0"},
        {kParented, "hide grp kid; showHidden -below grp; getAttr kid.visibility", "1"},
        {"polyCube -n a; polyCube -n b;", "hide -all; (`getAttr a.visibility` + \" \" + `getAttr b.visibility`)", "0 0"},
        // The default cameras stay as they are.
        {"polyCube -n a;", "float $p = `getAttr persp.visibility`; hide a; showHidden -all;"
                           "(`getAttr a.visibility` + \" \" + (`getAttr persp.visibility` == $p))", "1 1"},
        {kBox, "hide -rh box", "box"},
        {"", "hide", "!hide: No object was specified or selected."},
        {kBox, "setAttr -l true box.visibility; hide box", "!is locked or connected"},
        {kBox, "hide -all box", "!hide: -all takes no objects."},
    });
}

// Absolute move sets translate, -r adds to it, and an axis flag such as -y changes that axis
// alone: 1 2 3 then -y 9 gives 1 9 3. With -x -z, two values go to x and z in order.
TEST_F(EditCommands, MoveRotateScale) {
    // Worked kParented case: world (10,0,-4) minus grp's 10 gives (0,0,-4); undoing the 90-degree
    // turn, where local x maps to world -z, gives (4,0,0), and halving for scale 2 gives
    // kid.translate 2 0 0. Relative -os 1 along kid's x is world (0,0,-1) times 2, landing at
    // (10,0,-2). rotate -ws 0 0 0 needs rotateY -90 to cancel grp's 90. scale -r multiplies: 2 3 4
    // by 2 2 0.5 gives 4 6 2.
    table({
        {kBox, "move 1 2 3 box; getAttr box.translate", "1 2 3"},
        {kBox, "move 1 2 3 box; move -r 1 1 1 box; getAttr box.translate", "2 3 4"},
        {kBox, "select box; move 4 5 6; getAttr box.translate", "4 5 6"},
        {kBox, "move 1 2 3 box; move -y 9 box; getAttr box.translate", "1 9 3"},
        {kBox, "move 1 2 3 box; move -r -x 5 box; getAttr box.translate", "6 2 3"},
        {kBox, "move -x -z 7 8 box; getAttr box.translate", "7 0 8"},
        // World space by default: a child lands at the world point.
        {kParented, "move 10 0 -4 kid; xform -q -ws -t kid", "10 0 -4"},
        {kParented, "move 10 0 -4 kid; getAttr kid.translate", "2 0 0"},
        {kParented, "move -ls 1 2 3 kid; getAttr kid.translate", "1 2 3"},
        // Relative in object space follows the object's axes (parent turned 90 about y, scaled 2).
        {kParented, "move -r -os 1 0 0 kid; xform -q -ws -t kid", "10 0 -2"},
        {kParented, "move -r 1 0 0 kid; xform -q -ws -t kid", "11 0 0"},
        // Pivots: moving the pivot leaves the object; -rpr puts the pivot at the point.
        {kBox, "move 1 2 3 box.rotatePivot; xform -q -ws -rp box", "1 2 3"},
        {kBox, "move 1 2 3 box.rp; getAttr box.translate", "0 0 0"},
        {kBox, "move 1 0 0 box.rotatePivot; move -rpr 5 0 0 box; getAttr box.translate", "4 0 0"},
        {kBox, "rotate 0 90 0 box; getAttr box.rotate", "0 90 0"},
        {kBox, "rotate 0 90 0 box; rotate -r 10 0 0 box; getAttr box.rotate", "10 90 0"},
        {kBox, "rotate 10 20 30 box; rotate -y 45 box; getAttr box.rotate", "10 45 30"},
        {kParented, "rotate -ws 0 0 0 kid; xform -q -ws -ro kid", "0 0 0"},
        {kParented, "rotate -ws 0 0 0 kid; getAttr kid.rotateY", "-90"},
        {kBox, "scale 2 3 4 box; getAttr box.scale", "2 3 4"},
        {kBox, "scale 2 3 4 box; scale -r 2 2 0.5 box; getAttr box.scale", "4 6 2"},
        {kBox, "scale 2 3 4 box; scale -r -x 3 box; getAttr box.scale", "6 3 4"},
        {kBox, "move 1 2 3 boxShape; getAttr box.translate", "1 2 3"},
        {"polyCube -n a; polyCube -n b;", "move 0 5 0 a b; (`getAttr a.ty` + \" \" + `getAttr b.ty`)", "5 5"},
        {kBox, "move 1 2 box", "!move: Give three values (x y z), or one value with -x, -y or -z."},
        {kBox, "move -x 1 2 box", "!move: Give one value per axis flag (1), or three values."},
        {kBox, "move -a -r 1 2 3 box", "!move: -absolute and -relative cannot be used together."},
        {"", "move 1 2 3", "!move: No object was specified or selected."},
        {kBox, "move 1 2 3 box.vtx[0]", "!move: Only objects and their pivots can be moved"},
        {kBox, "move 1 2 3 nothing", "!No object matches name: nothing"},
        {kBox, "setAttr -l true box.tx; move 1 2 3 box", "!is locked or connected"},
        {kBox, "rotate -p 0 0 0 0 90 0 box", "!rotate: Rotating or scaling about another point is not supported"},
        {"createNode time -n tm;", "scale 1 1 1 tm", "!scale: Object 'tm' is not a transform."},
    });
}

// World positions of a mesh's points (its transform applied).
std::vector<double> worldPoints(const std::string& transform) {
    // Each mesh point is multiplied as a row vector by the world matrix, whose translation sits in
    // elements 12 to 14; this is how xform -q -m reports 1 2 3 for a transform at (1,2,3).
    auto& S = host::scene::scene();
    host::scene::Node* t = S.find(transform);
    EXPECT_NE(t, nullptr);
    std::vector<double> out;
    // The missing-node failure is already recorded by EXPECT_NE; returning an empty list makes the
    // size check in expectNear fail instead of dereferencing null.
    if (!t) return out;
    host::mel::Value m = interpreter().execute("xform -q -ws -m " + transform + ";", "", false).value;
    std::vector<double> mv = m.asFloatArray();
    // Only mesh-shape children with geometry contribute, so child transforms are skipped and a box
    // that has a child contributes only its own shape's points.
    for (host::scene::Node* c : t->children) {
        if (!host::scene::isMeshShape(c)) continue;
        host::scene::MeshDataPtr g = host::scene::shapeGeometry(c);
        if (!g) continue;
        for (const auto& p : g->mesh.points()) {
            double x = p.x, y = p.y, z = p.z;
            out.push_back(x * mv[0] + y * mv[4] + z * mv[8] + mv[12]);
            out.push_back(x * mv[1] + y * mv[5] + z * mv[9] + mv[13]);
            out.push_back(x * mv[2] + y * mv[6] + z * mv[10] + mv[14]);
        }
    }
    return out;
}

// Equal sizes are asserted first so the loop never indexes past the shorter list; the coordinates
// must then agree within 1e-4.
void expectNear(const std::vector<double>& a, const std::vector<double>& b, const std::string& what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-4) << what << " [" << i << "]";
}

// Translate, rotate, scale and a moved rotate pivot are all frozen together, and the child
// transform is checked as well as the mesh.
TEST_F(EditCommands, MakeIdentityFreezesIntoPointsAndChildren) {
    ASSERT_TRUE(run("polyCube -n box; polyCube -n child; parent child box; move 0 0 5 child;"
                    "move 1 2 3 box; rotate 0 45 30 box; scale 2 1 0.5 box; move 3 0 0 box.rotatePivot;"));
    // World points are recorded before freezing; afterwards the identity transform must carry the
    // same world points in its object-space mesh and in its child.
    std::vector<double> before = worldPoints("box"), childBefore = worldPoints("child");
    // The world pivot is kept as text and compared as text after the freeze.
    std::string pivot = eval("xform -q -ws -rp box");
    ASSERT_TRUE(run("makeIdentity -apply true -t 1 -r 1 -s 1 box;"));
    EXPECT_EQ(eval("getAttr box.translate"), "0 0 0");
    EXPECT_EQ(eval("getAttr box.rotate"), "0 0 0");
    EXPECT_EQ(eval("getAttr box.scale"), "1 1 1");
    // After the freeze the world matrix is exactly identity, with nothing left over from rotation
    // or scale.
    EXPECT_EQ(eval("xform -q -ws -m box"), "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1");
    expectNear(worldPoints("box"), before, "frozen mesh");
    expectNear(worldPoints("child"), childBefore, "child of the frozen transform");
    // A matching area shows the scale 2 1 0.5 went into the points, since with identity the object
    // and world areas agree only if the mesh itself was rescaled.
    EXPECT_EQ(eval("xform -q -ws -rp box"), pivot);  // the pivot stays where it was
    // Areas: the object-space area now equals the world one.
    EXPECT_EQ(eval("polyEvaluate -a box"), eval("polyEvaluate -wa box"));
}

// Freezing only -s resets scale alone and leaves translate and rotate as set, yet the world points
// stay put; freezing -t afterwards then zeroes translate with the points still in place.
TEST_F(EditCommands, MakeIdentityPartialAndWithoutApply) {
    ASSERT_TRUE(run("polyCube -n box; move 1 2 3 box; rotate 0 90 0 box; scale 2 2 2 box;"));
    std::vector<double> before = worldPoints("box");
    ASSERT_TRUE(run("makeIdentity -apply true -s 1 box;"));
    EXPECT_EQ(eval("getAttr box.scale"), "1 1 1");
    EXPECT_EQ(eval("getAttr box.translate"), "1 2 3");
    EXPECT_EQ(eval("getAttr box.rotate"), "0 90 0");
    expectNear(worldPoints("box"), before, "scale frozen");
    ASSERT_TRUE(run("makeIdentity -apply 1 -t 1 box;"));
    EXPECT_EQ(eval("getAttr box.translate"), "0 0 0");
    expectNear(worldPoints("box"), before, "translate frozen");

    // Without -apply the transform resets and the points stay in object space.
    reset();
    ASSERT_TRUE(run("polyCube -n box; move 1 2 3 box; scale 2 2 2 box;"));
    std::vector<double> local = worldPoints("box");
    // Without -apply the transform is reset but the points are not touched, so every world point
    // moves back to its object-space position.
    ASSERT_TRUE(run("makeIdentity box;"));
    EXPECT_EQ(eval("getAttr box.translate"), "0 0 0");
    EXPECT_EQ(eval("getAttr box.scale"), "1 1 1");
    std::vector<double> after = worldPoints("box");
    ASSERT_EQ(after.size(), local.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        // Before the reset each world coordinate was 2*p plus 1, 2 or 3 for x, y or z, and
        // afterwards it is p, which is why 2*after plus that offset must equal the earlier value.
        double offset = i % 3 == 0 ? 1 : i % 3 == 1 ? 2 : 3;
        EXPECT_NEAR(after[i] * 2 + offset, local[i], 1e-4) << i;
    }
}

// A degree-1 curve through (0,0,0), (1,0,0), (1,1,0) under translate 5 and scale 2.
TEST_F(EditCommands, MakeIdentityOnCurves) {
    ASSERT_TRUE(run("curve -d 1 -p 0 0 0 -p 1 0 0 -p 1 1 0 -n crv; move 5 0 0 crv; scale 2 2 2 crv;"));
    ASSERT_TRUE(run("makeIdentity -apply true crv;"));
    EXPECT_EQ(eval("getAttr crv.translate"), "0 0 0");
    auto data = host::scene::nurbs::shapeCurve(host::scene::scene().find("crvShape"));
    ASSERT_TRUE(data);
    ASSERT_EQ(data->curve.cvs.size(), 3u);
    // Scaled by 2 and shifted by 5 in x: (0,0,0) becomes (5,0,0), (1,0,0) becomes (7,0,0) and
    // (1,1,0) becomes (7,2,0).
    double want[3][3] = {{5, 0, 0}, {7, 0, 0}, {7, 2, 0}};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(data->curve.cvs[i][k], want[i][k], 1e-9) << i << "," << k;
}

// Each refusal is paired with a catchQuiet case showing tx is still 1: a circle, whose points come
// from construction history; a locked rotateY; a joint; and a child whose locked tx stops the
// freeze of its parent.
TEST_F(EditCommands, MakeIdentityRefusalsLeaveTheTransformAlone) {
    // A non-boolean -apply value fails as a bad argument rather than being read as true.
    table({
        {"circle -n c; move 1 0 0 c;", "catchQuiet(`makeIdentity -apply true c`); getAttr c.tx", "1"},
        {"circle -n c;", "makeIdentity -apply true c", "!gets its points from construction history"},
        {"polyCube -n box; move 1 0 0 box; setAttr -l true box.ry;",
         "catchQuiet(`makeIdentity -apply true box`); getAttr box.tx", "1"},
        {"polyCube -n box; setAttr -l true box.ry;", "makeIdentity -apply true box", "!is locked or connected"},
        {"createNode joint -n j;", "makeIdentity -apply true j", "!Joints cannot be frozen"},
        {"", "makeIdentity -apply true", "!makeIdentity: No object was specified or selected."},
        {"polyCube -n box;", "makeIdentity -apply maybe box", "!Invalid argument 1 for flag '-apply'"},
        {"polyCube -n box; polyCube -n c2; parent c2 box; setAttr -l true c2.tx; move 1 0 0 box;",
         "catchQuiet(`makeIdentity -apply true box`); getAttr box.tx", "1"},
    });
}

// Three keys on box.tx at frames 1, 10 and 20 with values 0, 9 and 0 give every query below three
// or fewer answers.
TEST_F(EditCommands, KeyTangentAndInfinity) {
    // The queried results show clamped as the tangent type these keys start with.
    const char* keys = "polyCube -n box; setKeyframe -t 1 -v 0 box.tx; setKeyframe -t 10 -v 9 box.tx;"
                       "setKeyframe -t 20 -v 0 box.tx;";
    // Worked angle: a linear out tangent on key 0 points at (10,9), a slope of 9 over 9 frames,
    // which is 0.375 s at 24 fps, so 24 units per second, and atan(24) is 87.6141 degrees. Between
    // (1,0) and (10,9), linear tangents give 4.5 at frame 5.5. -index "1:2" covers the last two
    // keys, and -t "5:" covers frames 10 and 20. Setting an angle switches the type to fixed. An
    // index of 1e30 matches no key and returns nothing, while "-1" and "3:1" are rejected.
    table({
        {keys, "keyTangent -itt linear -ott linear box.tx; keyTangent -q -itt box.tx", "linear linear linear"},
        {keys, "keyTangent -t 10 -ott step box.tx; keyTangent -q -ott box.tx", "clamped step clamped"},
        {keys, "keyTangent -index \"1:2\" -itt flat box.tx; keyTangent -q -itt box.tx", "clamped flat flat"},
        {keys, "keyTangent -index 0 -q -ott box.tx", "clamped"},
        {keys, "keyTangent -t \"5:\" -q -itt box.tx", "clamped clamped"},
        {keys, "keyTangent -itt linear -ott linear box", "3"},
        {keys, "keyTangent -itt linear -ott linear -at tx box", "3"},
        {keys, "keyTangent -itt linear -ott linear -at ty box", "!No animation curves found"},
        {keys, "string $c[] = `keyframe -q -n box.tx`; keyTangent -ott linear $c[0]; keyTangent -q -ott box.tx",
         "linear linear linear"},
        // A linear out tangent points at the next key: value 9 over 9 frames (0.375 s).
        {keys, "keyTangent -ott linear box.tx; keyTangent -index 0 -q -oa box.tx", "87.6141"},
        {keys, "keyTangent -index 1 -ia 30 -oa -30 -l false box.tx; keyTangent -index 1 -q -ia -oa box.tx", "30 -30"},
        {keys, "keyTangent -index 1 -q -itt box.tx; keyTangent -index 1 -ia 30 box.tx; keyTangent -index 1 -q -itt box.tx",
         "fixed"},
        {keys, "keyTangent -index 1 -l false box.tx; keyTangent -index 1 -q -l box.tx", "0"},
        {keys, "keyTangent -itt linear -ott linear box.tx; getAttr -t 5.5 box.tx", "4.5"},
        {keys, "keyTangent -itt sideways box.tx", "!keyTangent: Invalid tangent type: sideways"},
        {keys, "keyTangent -itt step box.tx", "!only valid as an out tangent"},
        {keys, "keyTangent box.tx", "!keyTangent: Nothing to edit"},
        {keys, "keyTangent -ia 95 box.tx", "!Angles must lie between -90 and 90 degrees."},
        {keys, "keyTangent -t \"a:b\" -itt linear box.tx", "!Invalid time range: a:b"},
        {keys, "keyTangent -index \"3:1\" -itt linear box.tx", "!Invalid index range"},
        {keys, "keyTangent -index 1e30 -q -itt box.tx", ""},
        {keys, "keyTangent -index \"-1\" -q -itt box.tx", "!Invalid index range"},
        {"polyCube -n box;", "keyTangent -itt linear box.tx", "!No animation curves found"},

        {keys, "setInfinity -pri cycle -poi linear box.tx; setInfinity -q -pri -poi box.tx", "cycle linear"},
        {keys, "setInfinity -poi cycle box; getAttr -t 29 box.tx", "9"},
        {keys, "setInfinity -pri oscillate box.tx; setInfinity -q -pri box", "oscillate"},
        {keys, "setInfinity -poi cycleRelative -at tx box; setInfinity -q -poi box.tx", "cycleRelative"},
        {keys, "setInfinity -pri forever box.tx", "!setInfinity: Invalid infinity type: forever"},
        {keys, "setInfinity box.tx", "!setInfinity: Give -preInfinite or -postInfinite."},
        {keys, "setInfinity -q box.tx", "!setInfinity: Query -preInfinite or -postInfinite."},
        {"polyCube -n box;", "setInfinity -pri cycle box", "!No animation curves found"},
    });
    // The global tangent type applies to keys set afterwards without one.
    reset();
    // With -g the default out tangent for later keys is linear, so keys (1,0) and (11,10) read 5
    // at frame 6. The default is put back to clamped before the global in tangent fixed is
    // expected to be refused.
    ASSERT_TRUE(run("keyTangent -g -ott linear;"));
    EXPECT_EQ(eval("keyTangent -g -q -ott"), "linear");
    ASSERT_TRUE(run("polyCube -n box; setKeyframe -t 1 -v 0 box.tx; setKeyframe -t 11 -v 10 box.tx;"));
    EXPECT_EQ(eval("getAttr -t 6 box.tx"), "5");
    ASSERT_TRUE(run("keyTangent -g -ott clamped;"));
    EXPECT_FALSE(run("keyTangent -g -itt fixed").ok);
}
