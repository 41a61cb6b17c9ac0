// The scene commands driven through the MEL interpreter, as scripts and
// scene files use them.
#include "mel/interpreter.h"
#include "scene/commands/scene_commands.h"
#include "scene/core/scene.h"

#include "vl2test/mel_scene_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using host::mel::interpreter;

namespace {

using vl2test::show;

// Fixture whose SetUp registers the scene commands before the shared MelSceneTest setup runs.
class SceneCommands : public vl2test::MelSceneTest {
protected:
    void SetUp() override {
        // Registration happens before the base SetUp so the scene it prepares can already use
        // these commands.
        host::scene::registerSceneCommands(interpreter());  // registering twice changes nothing
        MelSceneTest::SetUp();
    }
};

// A name already taken gets the next number: transform1 exists, so the next is transform2, and box
// is taken, so box1. '#' in -n becomes the number, giving pad1. Renaming a to the taken b gives
// b1. A short name shared by two children is ambiguous until it is given as a path such as "b|x".
// With -s and an existing a, the name comes back unchanged. -ss keeps the new node out of the
// selection.
TEST_F(SceneCommands, CreationAndNaming) {
    std::vector<Case> cases = {
        {"createNode transform;", "createNode transform", "transform2"},
        {"createNode transform -n \"box\";", "createNode transform -n \"box\"", "box1"},
        {"", "createNode transform -n \"pad#\"", "pad1"},
        {"createNode transform -n a;", "createNode transform -n b -p a", "b"},
        {"createNode transform -n a; createNode transform -n b -p a;", "listRelatives a", "b"},
        {"createNode transform -n a;", "createNode transform -n a -s", "a"},
        {"createNode transform -n a;", "ls -sl", "a"},
        {"createNode transform -n a -ss;", "ls -sl", ""},
        {"", "createNode noSuchType", "!Unknown object type: noSuchType"},
        {"createNode transform -n a;", "rename a b", "b"},
        {"createNode transform -n a; createNode transform -n b;", "rename a b", "b1"},
        {"createNode transform -n a; createNode transform -n x -p a; createNode transform -n b;"
         "createNode transform -n x -p b;",
         "rename x y", "!More than one object matches name: x"},
        {"createNode transform -n a; createNode transform -n x -p a; createNode transform -n b;"
         "createNode transform -n x -p b;",
         "rename \"b|x\" y", "y"},
        {"createNode transform -n a;", "objExists a", "1"},
        {"", "objExists nothing", "0"},
        {"createNode transform -n a;", "objExists a.tx", "1"},
        {"createNode transform -n a;", "objExists a.noAttr", "0"},
        {"createNode joint -n j;", "nodeType j", "joint"},
        {"createNode joint -n j;", "nodeType -api j", "kJoint"},
        {"createNode transform -n a;", "delete a; objExists a", "0"},
        {"createNode transform -n a; select -r a;", "delete; objExists a", "0"},
        {"", "delete nothing", "!No object matches name: nothing"},
        {"createNode transform -n a;", "createNode transform -xyz 1", "!Invalid flag '-xyz'"},
    };
    table(cases);
}

// Worked parent numbers: c sits at world (1,2,3) and p at (10,0,0), so keeping the world position
// gives local (-9,2,3), while -r keeps 1 2 3. With p also turned 90 about y, c still reports world
// 1 0 0.
TEST_F(SceneCommands, DagCommands) {
    // listRelatives -ad lists later children and deeper nodes first: bShape b aShape a.
    // Duplicating g gives g1, and duplicating box1 gives box2, with the counter moving past the
    // taken number.
    std::vector<Case> cases = {
        // parent keeps the world position by default, -r keeps the local values.
        {"createNode transform -n p; setAttr p.t 10 0 0; createNode transform -n c; setAttr c.t 1 2 3;",
         "parent c p; getAttr c.t", "-9 2 3"},
        {"createNode transform -n p; setAttr p.t 10 0 0; createNode transform -n c; setAttr c.t 1 2 3;",
         "parent -r c p; getAttr c.t", "1 2 3"},
        {"createNode transform -n p; setAttr p.t 10 0 0; setAttr p.ry 90; createNode transform -n c; setAttr c.t 1 0 0;",
         "parent c p; xform -q -ws -t c", "1 0 0"},
        {"createNode transform -n p; createNode transform -n c -p p;", "parent -w c; listRelatives -p c", ""},
        {"createNode transform -n a; createNode transform -n b;", "group -n g a b", "g"},
        {"createNode transform -n a; createNode transform -n b; group -n g a b;", "listRelatives -c g", "a b"},
        {"createNode transform -n a; createNode transform -n b; select -r a b;", "group; ls -sl", "group1"},
        {"", "group -em -n e", "e"},
        {"createNode transform -n g; createNode transform -n a -p g; createNode mesh -n aShape -p a;"
         "createNode transform -n b -p g; createNode mesh -n bShape -p b;",
         "listRelatives -ad g", "bShape b aShape a"},
        {"createNode transform -n g; createNode transform -n a -p g; createNode mesh -n aShape -p a;",
         "listRelatives -ad -f g", "|g|a|aShape |g|a"},
        {"createNode transform -n g; createNode transform -n a -p g; createNode mesh -n aShape -p a;",
         "listRelatives -s a", "aShape"},
        {"createNode transform -n g; createNode transform -n a -p g; createNode mesh -n aShape -p a;",
         "listRelatives -ad -typ mesh g", "aShape"},
        {"createNode transform -n g; createNode transform -n a -p g; createNode transform -n b;",
         "ls -dag -l \"g*\" b", "|g |g|a |b"},
        {"createNode transform -n g; createNode transform -n a -p g; createNode mesh -n aShape -p a;",
         "ls -tr \"g*\" a", "g a"},
        {"createNode transform -n a; createNode mesh -n aShape -p a;", "ls -s a aShape", "aShape"},
        {"createNode transform -n a; createNode transform -n b;", "ls -typ transform \"[ab]\" a b", "a b"},
        {"createNode transform -n g; createNode transform -n a -p g; createNode mesh -n aShape -p a;",
         "duplicate g; listRelatives -ad g1", "aShape a"},
        {"createNode transform -n box1; setAttr box1.tx 4;", "duplicate box1; getAttr box2.tx", "4"},
        {"createNode transform -n box1; addAttr -ln tag -dt \"string\" box1; setAttr box1.tag -type \"string\" hi;",
         "duplicate -rr box1; getAttr box2.tag", "hi"},
        {"createNode transform -n a;", "parent a", "!Not enough objects or values."},
        {"createNode transform -n a; createNode transform -n b -p a;", "parent a b",
         "!descendant"},
    };
    table(cases);
}

// Angles come in as degrees and come back in the current unit: 90 reads as 1.5708 in radians, and
// pi radians reads as 180 in degrees. Two in meters reads as 200 in centimeters. rotateOrder 5 is
// zyx. A long limited to 0..10 clamps 50 to 10. Enum "lo:mid=5:hi" numbers hi 6, so 6 reads as hi.
TEST_F(SceneCommands, Attributes) {
    // A double3 that has only two children does not exist as far as -ex is concerned, whereas with
    // all three, vec is double3 and its values reach vecZ.
    std::vector<Case> cases = {
        {"createNode transform -n a;", "setAttr a.tx 2.5; getAttr a.tx", "2.5"},
        {"createNode transform -n a;", "setAttr a.t 1 2 3; getAttr a.t", "1 2 3"},
        {"createNode transform -n a;", "setAttr a.t -type double3 4 5 6; getAttr a.ty", "5"},
        {"createNode transform -n a;", "setAttr a.v off; getAttr a.v", "0"},
        // Angles: degrees in, radians stored, degrees out; radians when the UI unit says so.
        {"createNode transform -n a; setAttr a.rx 90;", "currentUnit -a rad; getAttr a.rx", "1.5708"},
        {"createNode transform -n a; currentUnit -a rad; setAttr a.rx 3.14159265;", "currentUnit -a deg; getAttr a.rx",
         "180"},
        {"createNode transform -n a; currentUnit -l m;", "setAttr a.tx 2; currentUnit -l cm; getAttr a.tx", "200"},
        {"createNode transform -n a;", "getAttr -type a.t", "double3"},
        {"createNode transform -n a;", "getAttr -type a.tx", "doubleLinear"},
        {"createNode transform -n a;", "getAttr a.ro", "0"},
        {"createNode transform -n a;", "setAttr a.ro 5; getAttr -asString a.ro", "zyx"},
        {"createNode transform -n a;", "getAttr a.worldMatrix[0]", "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"},
        {"createNode transform -n a;", "setAttr -l on a.tx; getAttr -l a.tx", "1"},
        {"createNode transform -n a; setAttr -l on a.tx;", "setAttr a.tx 1",
         "!The attribute 'a.translateX' is locked or connected and cannot be modified."},
        {"createNode transform -n a; setAttr -l on a.tx;", "setAttr -l off a.tx; setAttr a.tx 3; getAttr a.tx", "3"},
        {"createNode transform -n a;", "setAttr a.nope 1", "!No object matches name: a.nope"},
        {"createNode transform -n a;", "setAttr a.tx abc", "!Error reading data element number 1: abc"},
        {"createNode transform -n a;", "setAttr a.t 1 2", "!Not enough data was provided."},
        {"createNode transform -n a;", "setAttr a.tx 1 2", "!Too many data elements"},
        {"createNode transform -n a;", "setAttr -k on a.v; getAttr -k a.v", "1"},
        // Data types.
        {"createNode transform -n a; addAttr -ln str -dt \"string\" a;",
         "setAttr a.str -type \"string\" \"x y\"; getAttr a.str", "x y"},
        {"createNode transform -n a;", "addAttr -ln s a", "!same name"},
        {"createNode transform -n a; addAttr -ln sa -dt stringArray a;",
         "setAttr a.sa -type stringArray 3 \"p\" \"q\" \"r\"; getAttr a.sa", "p q r"},
        {"createNode transform -n a; addAttr -ln da -dt doubleArray a;",
         "setAttr a.da -type doubleArray 2 1.5 -2; getAttr a.da", "1.5 -2"},
        {"createNode transform -n a; addAttr -ln ia -dt Int32Array a;", "setAttr a.ia -type Int32Array 2 7 8; getAttr a.ia",
         "7 8"},
        {"createNode transform -n a; addAttr -ln sa -dt stringArray a;", "setAttr a.sa -type stringArray 3 \"p\"",
         "!Not enough data was provided."},
        {"createNode transform -n a; addAttr -ln mtx -at matrix a;",
         "setAttr a.mtx -type matrix 1 0 0 0 0 1 0 0 0 0 1 0 5 6 7 1; getAttr a.mtx", "1 0 0 0 0 1 0 0 0 0 1 0 5 6 7 1"},
        {"createNode transform -n a; addAttr -ln str -dt \"string\" a;", "setAttr a.str -type double3 1 2 3",
         "!does not match"},
        // Multi ranges: each element takes its share of the values.
        {"createNode transform -n a; addAttr -ln pts -at double3 -m a; addAttr -ln ptsX -at double -p pts a;"
         "addAttr -ln ptsY -at double -p pts a; addAttr -ln ptsZ -at double -p pts a;",
         "select -cl; setAttr \".pts[0:1]\" 1 2 3 4 5 6", "!No object matches name"},
        {"createNode transform -n a; addAttr -ln pts -at double3 -m a; addAttr -ln ptsX -at double -p pts a;"
         "addAttr -ln ptsY -at double -p pts a; addAttr -ln ptsZ -at double -p pts a; select -r a;",
         "setAttr \".pts[0:1]\" -type double3 1 2 3 4 5 6; getAttr a.pts", "1 2 3 4 5 6"},
        {"createNode transform -n a; addAttr -ln w -at double -m a;",
         "setAttr \"a.w[2:4]\" 7 8 9; getAttr -s a.w", "3"},
        {"createNode transform -n a; addAttr -ln w -at double -m a; setAttr \"a.w[2:4]\" 7 8 9;", "getAttr -mi a.w",
         "2 3 4"},
        {"createNode transform -n a; addAttr -ln w -at double -m a;", "setAttr \"a.w[0:2]\" 1 2",
         "!names 3 elements but the statement has data for at most 2."},
        // addAttr kinds and clashes.
        {"createNode transform -n a;", "addAttr -ln e -at enum -en \"lo:mid=5:hi\" a; setAttr a.e 6; getAttr -as a.e",
         "hi"},
        {"createNode transform -n a; addAttr -ln e -at enum -en \"lo:mid=5:hi\" a;",
         "attributeQuery -n a -le e", "lo:mid=5:hi"},
        {"createNode transform -n a;", "addAttr -ln tx a", "!same name"},
        {"createNode transform -n a; addAttr -ln foo a;", "addAttr -ln foo a", "!same name"},
        {"createNode transform -n a;", "addAttr -ln n -at long -min 0 -max 10 -dv 3 a; getAttr a.n", "3"},
        {"createNode transform -n a; addAttr -ln n -at long -min 0 -max 10 -dv 3 a;",
         "setAttr a.n 50; getAttr a.n", "10"},
        {"createNode transform -n a;", "addAttr -ln ang -at doubleAngle a; setAttr a.ang 45; getAttr a.ang", "45"},
        {"createNode transform -n a;", "addAttr -ln b -at bogus a", "!Invalid attribute type 'bogus'"},
        {"createNode transform -n a;",
         "addAttr -ln c -at compound -nc 2 a; addAttr -ln c1 -at long -p c a; addAttr -ln c2 -at float -p c a;"
         "attributeQuery -n a -lc c",
         "c1 c2"},
        {"createNode transform -n a; addAttr -ln vec -at double3 a; addAttr -ln vecX -at double -p vec a;"
         "addAttr -ln vecY -at double -p vec a;",
         "attributeQuery -n a -ex vec", "0"},
        {"createNode transform -n a; addAttr -ln vec -at double3 -k 1 a; addAttr -ln vecX -at double -p vec a;"
         "addAttr -ln vecY -at double -p vec a; addAttr -ln vecZ -at double -p vec a;",
         "attributeQuery -n a -at vec", "double3"},
        {"createNode transform -n a; addAttr -ln vec -at double3 a; addAttr -ln vecX -at double -p vec a;"
         "addAttr -ln vecY -at double -p vec a; addAttr -ln vecZ -at double -p vec a;",
         "setAttr a.vec 1 2 3; getAttr a.vecZ", "3"},
        // attributeQuery answers.
        {"createNode transform -n a;", "attributeQuery -n a -ex tx", "1"},
        {"createNode transform -n a;", "attributeQuery -n a -ex foo", "0"},
        {"createNode transform -n a;", "attributeQuery -n a -k tx", "1"},
        {"createNode transform -n a;", "attributeQuery -n a -lp tx", "translate"},
        {"createNode transform -n a;", "attributeQuery -n a -sn translate", "t"},
        {"createNode transform -n a;", "attributeQuery -n a -nc translate", "3"},
        {"createNode transform -n a; addAttr -ln str -dt \"string\" a;", "attributeQuery -n a -at str", "typed"},
        {"createNode transform -n a; addAttr -ln f -at double -min -1 -max 2 a;", "attributeQuery -n a -max f", "2"},
        {"createNode transform -n a; addAttr -ln mlist -at long -m a;", "attributeQuery -n a -m mlist", "1"},
        {"createNode transform -n a;", "attributeQuery -n nobody -ex tx", "!No object matches name: nobody"},
        // deleteAttr.
        {"createNode transform -n a; addAttr -ln foo a;", "deleteAttr a.foo; attributeQuery -n a -ex foo", "0"},
        {"createNode transform -n a; addAttr -ln foo a;", "deleteAttr -at foo a; attributeQuery -n a -ex foo", "0"},
        {"createNode transform -n a;", "deleteAttr a.tx", "!static attribute"},
    };
    // The range ".pts[0:1]" starts with a dot and therefore names the selected node; with nothing
    // selected it finds no object, and with a selected, six values fill two double3 elements.
    // "a.w[2:4]" makes three elements, 2 3 4, and "[0:2]" with only two values fails.
    table(cases);
}

// A lock or an incoming connection on any level above a plug guards it; a
// lock on one plug leaves its siblings and other elements free.
TEST_F(SceneCommands, LocksAndConnectionsGuardEveryLevelBelow) {
    // A double multi, used to lock the whole array or a single element.
    const char* multi = "createNode transform -n a; addAttr -ln ws -at double -m a;";
    // A compound multi with two double children, cx and cy, used to test locks on the array, on
    // one element and on one leaf.
    const char* compoundMulti =
        "createNode transform -n a; addAttr -ln cm -at compound -nc 2 -m a;"
        "addAttr -ln cx -at double -p cm a; addAttr -ln cy -at double -p cm a;";
    // A lock on t guards tx and a lock on tx guards a write to all of t, but ty stays free; a
    // connection into b.tx guards b.tx and leaves b.ty free.
    std::vector<Case> cases = {
        {"createNode transform -n a; setAttr -l on a.t;", "setAttr a.tx 1", "!locked or connected"},
        {"createNode transform -n a; setAttr -l on a.t;", "setAttr a.t -type double3 1 2 3", "!locked or connected"},
        {"createNode transform -n a; setAttr -l on a.tx;", "setAttr a.ty 4; getAttr a.ty", "4"},
        {"createNode transform -n a; setAttr -l on a.tx;", "setAttr a.t 1 2 3", "!locked or connected"},
        {multi, "setAttr -l on a.ws; setAttr a.ws[2] 1", "!locked or connected"},
        {multi, "setAttr -l on a.ws[1]; setAttr a.ws[1] 1", "!locked or connected"},
        {multi, "setAttr -l on a.ws[1]; setAttr a.ws[2] 5; getAttr a.ws[2]", "5"},
        {compoundMulti, "setAttr -l on a.cm[1]; setAttr a.cm[1].cx 1", "!locked or connected"},
        {compoundMulti, "setAttr -l on a.cm; setAttr a.cm[3].cy 1", "!locked or connected"},
        {compoundMulti, "setAttr -l on a.cm[1].cx; setAttr a.cm[1].cy 6; getAttr a.cm[1].cy", "6"},
        {compoundMulti, "setAttr -l on a.cm[1]; setAttr a.cm[0].cx 7; getAttr a.cm[0].cx", "7"},
        {"createNode transform -n a; createNode transform -n b; connectAttr a.t b.t;", "setAttr b.tx 1",
         "!locked or connected"},
        {"createNode transform -n a; createNode transform -n b; connectAttr a.tx b.tx;", "setAttr b.ty 2; getAttr b.ty",
         "2"},
        // A compound write is all or nothing: a bad word or a guarded leaf leaves every leaf as it was.
        {"createNode transform -n a; setAttr a.t 1 2 3;", "catchQuiet(`setAttr a.t 4 x 6`); getAttr a.t", "1 2 3"},
        {"createNode transform -n a; setAttr a.t 1 2 3; setAttr -l on a.tz;", "catchQuiet(`setAttr a.t 4 5 6`); getAttr a.t",
         "1 2 3"},
        {"createNode transform -n a;", "setAttr a.t -type double2 1 2", "!does not match"},
        {"createNode transform -n a;", "setAttr a.r -type double3 0 90 180; currentUnit -a rad; getAttr a.ry", "1.5708"},
    };
    table(cases);
}

// setAttr reads its value words where they stand unless flags or spread
// arrays break the run; every shape must give the same values and errors.
TEST_F(SceneCommands, SetAttrValuesAmongFlagsAndArrays) {
    // A string attribute, used to show that quoted words such as "-x" and "x;y" are values rather
    // than flags.
    const char* str = "createNode transform -n a; addAttr -ln str -dt \"string\" a;";
    // The same compound multi as in the lock test, so element and leaf guards can be compared with
    // writes to whole compounds.
    const char* compoundMulti =
        "createNode transform -n a; addAttr -ln cm -at compound -nc 2 -m a;"
        "addAttr -ln cx -at double -p cm a; addAttr -ln cy -at double -p cm a;";
    // Flags may break a run of value words, and MEL arrays spread into the run, so {7, 8} followed
    // by 9 fills t. Word counts still hold: in 1 2 -k on 3 4 one word is too many, and -zz as the
    // second value is bad data. With cx locked, writing cm[1] fails and also leaves cy at 0.
    std::vector<Case> cases = {
        {"createNode transform -n a;", "setAttr a.t -type double3 1 2 3 -k on; getAttr a.t", "1 2 3"},
        {"createNode transform -n a;", "setAttr a.t 1 -k on 2 3; getAttr a.t", "1 2 3"},
        {"createNode transform -n a;", "setAttr -k off a.t 4 5 6; getAttr a.t", "4 5 6"},
        {"createNode transform -n a;", "setAttr a.t\n  1\n  2 3; getAttr a.t", "1 2 3"},
        {"createNode transform -n a;", "setAttr a.t 1 2 -k on 3 4", "!Too many data elements were provided: 1"},
        {"createNode transform -n a;", "setAttr a.t 1 -k on 2", "!Not enough data was provided."},
        {"createNode transform -n a;", "setAttr a.t 1 -zz 3", "!Error reading data element number 2: -zz"},
        {"createNode transform -n a;", "{ float $v[] = {7, 8, 9}; setAttr a.t $v; } getAttr a.t", "7 8 9"},
        {"createNode transform -n a;", "{ float $v[] = {7, 8}; setAttr a.t $v 9; } getAttr a.t", "7 8 9"},
        {"createNode transform -n a;", "setAttr(\"a.t\", {\"4\", \"5\"}, 6); getAttr a.t", "4 5 6"},
        {"createNode transform -n a;", "setAttr(\"a.t\", 1, 2, 3); getAttr a.t", "1 2 3"},
        {"createNode transform -n a;", "{ string $p = \"a.t\"; float $y = 2; setAttr $p 1 $y 3; } getAttr a.t", "1 2 3"},
        {str, "setAttr a.str -type \"string\" \"x;y\"; getAttr a.str", "x;y"},
        {str, "setAttr a.str -type \"string\" \"-x\"; getAttr a.str", "-x"},
        {str, "setAttr a.str \"v\" -type \"string\"; getAttr a.str", "v"},
        {str, "setAttr a.str -type \"string\" -k on \"w\"; getAttr a.str", "w"},
        {str, "setAttr a.str -type \"string\" \"w\" -k on \"z\"", "!Too many data elements"},
        // Lock and connection checks of compound leaves share one walk to the compound.
        {compoundMulti, "setAttr -l on a.cm[1].cx; setAttr a.cm[1] 1 2", "!locked or connected"},
        {compoundMulti, "setAttr -l on a.cm[1].cx; catchQuiet(`setAttr a.cm[1] 1 2`); getAttr a.cm[1].cy", "0"},
        {compoundMulti, "setAttr -l on a.cm[1].cx; setAttr a.cm[2] 1 2; getAttr a.cm[2].cy", "2"},
        {compoundMulti, "setAttr -l on a.cm; setAttr a.cm[0] 1 2", "!locked or connected"},
        {"createNode transform -n a; createNode transform -n b; connectAttr a.tx b.ty;", "setAttr b.t 1 2 3",
         "!locked or connected"},
        {"createNode transform -n a; createNode transform -n b; connectAttr a.tx b.ty;",
         "catchQuiet(`setAttr b.t 1 2 3`); getAttr b.tx", "0"},
    };
    table(cases);
}

// Plain "node.attr" plugs are looked up afresh by every statement and their
// numbers go straight into storage: renames, deletions and removed
// attributes between statements, ambiguous names, and every rule a number
// passes on its way in (units, clamps, rounding, locks) must come out as
// through the general path.
TEST_F(SceneCommands, PlainPlugWritesFollowTheSceneAndTheAttributeRules) {
    // Minimum 0 and maximum 1 on c, a long i, a three-value enum e and a time tm, covering the
    // clamp, rounding, enum and unit rules a plain write must apply.
    const char* attrs =
        "createNode transform -n a; addAttr -ln c -at double -min 0 -max 1 a; addAttr -ln i -at long a;"
        "addAttr -ln e -at enum -en \"A:B:C\" a; addAttr -ln tm -at time a;";
    // After renaming a to b, a new a is the one written to, so b keeps 1. Worked rules: c clamps 5
    // to 1 and -2 to 0; i rounds 2.6 to 3; e 2 is C; time 48 is 48 frames at 24 fps, 2 s, which
    // reads as 60 in ntsc at 30 fps; visibility 0.25 reads 1. A node prefix ":" or "|" still finds
    // a, and lockNode guards its plugs.
    std::vector<Case> cases = {
        {"createNode transform -n a; setAttr a.tx 1; rename a b; createNode transform -n a;",
         "setAttr a.tx 5; getAttr b.tx", "1"},
        {"createNode transform -n a; setAttr a.tx 1; rename a b; createNode transform -n a;",
         "setAttr a.tx 5; getAttr a.tx", "5"},
        {"createNode transform -n a; setAttr a.tx 1; delete a;", "setAttr a.tx 2", "!No object matches name: a.tx"},
        {"createNode transform -n a; setAttr a.tx 1; delete a; createNode transform -n a;", "setAttr a.tx 2; getAttr a.t",
         "2 0 0"},
        {"createNode transform -n g1; createNode transform -n g2; createNode transform -n x -p g1;"
         "setAttr x.tx 1; createNode transform -n x -p g2;",
         "setAttr x.tx 1", "!More than one object matches name: x"},
        {"createNode transform -n a;", "setAttr \":a.tx\" 3; setAttr \"|a.ty\" 4; getAttr a.t", "3 4 0"},
        {"createNode transform -n a; addAttr -ln w -at double a; setAttr a.w 2; deleteAttr a.w;", "setAttr a.w 3",
         "!No object matches name: a.w"},
        {"createNode transform -n a; addAttr -ln w -at double a; setAttr a.w 2; deleteAttr a.w;"
         "addAttr -ln w -at double a;",
         "setAttr a.w 3; getAttr a.w", "3"},
        {attrs, "setAttr a.c 5; getAttr a.c", "1"},
        {attrs, "setAttr a.c -2; getAttr a.c", "0"},
        {attrs, "setAttr a.i 2.6; getAttr a.i", "3"},
        {attrs, "setAttr a.e 2; getAttr -asString a.e", "C"},
        {attrs, "setAttr a.tm 48; currentUnit -t ntsc; getAttr a.tm", "60"},
        {"createNode transform -n a;", "setAttr a.v 0.25; getAttr a.v", "1"},
        {"createNode transform -n a;", "currentUnit -l m; setAttr a.t 1 2 3; currentUnit -l cm; getAttr a.t",
         "100 200 300"},
        {"createNode transform -n a;", "setAttr a.r 90 0 0; currentUnit -a rad; getAttr a.rx", "1.5708"},
        {"createNode transform -n a; lockNode a;", "setAttr a.tx 1", "!locked or connected"},
        {"createNode transform -n a; lockNode a;", "setAttr a.t 1 2 3", "!locked or connected"},
        {"createNode transform -n a;", "setAttr a.tx -type double3 1 2 3", "!does not match"},
        {"createNode transform -n a;", "setAttr a.t 1 2", "!Not enough data was provided."},
        {"createNode transform -n a;", "setAttr a.v off; getAttr a.v", "0"},
        {"createNode nurbsCurve -n c;", "setAttr c.spans 4", "!is not writable"},
    };
    table(cases);
}

// Keyable and channel-box flags per plug: top-level plugs and children kept
// apart, and nothing carried over to a later node of the same name.
TEST_F(SceneCommands, PlugFlagsBelongToOnePlugOfOneNode) {
    // Flags live on one plug: turning keyable off on a.v leaves b.v keyable, turning it off on tx
    // leaves ty alone, and turning it off on t leaves tx alone. Turning keyable on does not switch
    // on the channel-box flag.
    std::vector<Case> cases = {
        {"createNode transform -n a;", "getAttr -k a.v", "1"},
        {"createNode transform -n a;", "setAttr -k off a.v; getAttr -k a.v", "0"},
        {"createNode transform -n a; createNode transform -n b;", "setAttr -k off a.v; getAttr -k b.v", "1"},
        {"createNode transform -n a;", "setAttr -k off a.tx; getAttr -k a.tx", "0"},
        {"createNode transform -n a;", "setAttr -k off a.tx; getAttr -k a.ty", "1"},
        {"createNode transform -n a;", "setAttr -k off a.t; getAttr -k a.tx", "1"},
        {"createNode transform -n a;", "setAttr -k on a.v; setAttr -cb on a.v; getAttr -cb a.v", "1"},
        {"createNode transform -n a;", "setAttr -k off a.v; setAttr -k on a.v; getAttr -cb a.v", "0"},
        {"createNode transform -n a; setAttr -k off a.v; setAttr -k off a.tx; delete a; createNode transform -n a;",
         "getAttr -k a.v", "1"},
        {"createNode transform -n a; setAttr -k off a.tx; delete a; createNode transform -n a;", "getAttr -k a.tx",
         "1"},
        // Freed nodes are soon reused at the same address: flags must not follow.
        {"createNode transform -n r;",
         "{ int $k = 0; for ($i = 0; $i < 20; $i++) { createNode transform -n b; setAttr -k off b.v;"
         " setAttr -k off b.tx; delete b; createNode transform -n b; $k += `getAttr -k b.v` + `getAttr -k b.tx`;"
         " delete b; } setAttr r.tx $k; } getAttr r.tx",
         "40"},
    };
    table(cases);
}

// Connecting a length to an angle adds unitConversion1, and cutting that link, by either form and
// from either end, removes the node, unless other links still hold it, as with b.plain. In the
// three-node case, the remaining b.ty to c.rx link runs through unitConversion2.
TEST_F(SceneCommands, Connections) {
    std::vector<Case> cases = {
        {"createNode transform -n a; createNode transform -n b;", "connectAttr a.tx b.ty",
         "Connected a.translateX to b.translateY."},
        {"createNode transform -n a; createNode transform -n b; connectAttr a.tx b.ty; setAttr a.tx 7;", "getAttr b.ty",
         "7"},
        {"createNode transform -n a; createNode transform -n b; createNode transform -n c; connectAttr a.tx c.tx;",
         "connectAttr b.tx c.tx", "!The attribute 'c.translateX' is already connected to 'a.translateX'."},
        {"createNode transform -n a; createNode transform -n b; createNode transform -n c; connectAttr a.tx c.tx;",
         "connectAttr -f b.tx c.tx; listConnections -s 1 -d 0 c.tx", "b"},
        {"createNode transform -n a; createNode transform -n b; connectAttr a.tx b.tx;", "setAttr b.tx 1",
         "!locked or connected"},
        {"createNode transform -n a; createNode transform -n b; setAttr -l on b.tx;", "connectAttr a.tx b.tx",
         "!locked"},
        {"createNode transform -n a; createNode transform -n b; connectAttr a.tx b.tx; connectAttr a.ty b.ty;",
         "listConnections -p 1 -c 1 b", "b.translateX a.translateX b.translateY a.translateY"},
        {"createNode transform -n a; createNode transform -n b; connectAttr a.tx b.tx;", "listConnections -d 1 -s 0 a",
         "b"},
        {"createNode transform -n a; createNode transform -n b; connectAttr a.tx b.tx;", "listConnections -d 0 -s 1 a",
         ""},
        {"createNode transform -n a; createNode mesh -n aShape -p a; createNode transform -n b;"
         "connectAttr aShape.v b.v;",
         "listConnections b", "a"},
        {"createNode transform -n a; createNode mesh -n aShape -p a; createNode transform -n b;"
         "connectAttr aShape.v b.v;",
         "listConnections -sh 1 b", "aShape"},
        {"createNode transform -n a; createNode transform -n b; connectAttr a.tx b.tx;", "listConnections -t joint b",
         ""},
        {"createNode transform -n a; createNode transform -n b; connectAttr a.tx b.tx;",
         "disconnectAttr a.tx b.tx; listConnections b", ""},
        {"createNode transform -n a; createNode transform -n b;", "disconnectAttr a.tx b.tx",
         "!There is no connection from 'a.translateX' to 'b.translateX' to disconnect."},
        // A length driving an angle runs through the unitConversion node
        // connectAttr put between them: disconnecting takes it away too.
        {"createNode transform -n a; createNode transform -n b; connectAttr a.tx b.rx;",
         "ls -type unitConversion", "unitConversion1"},
        {"createNode transform -n a; createNode transform -n b; connectAttr a.tx b.rx;",
         "disconnectAttr a.tx b.rx; ls -type unitConversion", ""},
        {"createNode transform -n a; createNode transform -n b; connectAttr a.tx b.rx;",
         "disconnectAttr a.tx b.rx; listConnections a b", ""},
        {"createNode transform -n a; createNode transform -n b; connectAttr a.tx b.rx;",
         "disconnectAttr a.tx b.rx", "Disconnect a.translateX from b.rotateX."},
        {"createNode transform -n a; createNode transform -n b; addAttr -ln turns -at doubleAngle -m b;"
         "connectAttr -na a.ty b.turns; connectAttr -na a.tx b.turns;",
         "disconnectAttr a.tx b.turns; listConnections -p 1 b.turns", "unitConversion1.output"},
        {"createNode transform -n a; createNode transform -n b; connectAttr a.tx b.rx;",
         "disconnectAttr a.ty b.rx", "!There is no connection from 'a.translateY' to 'b.rotateX' to disconnect."},
        {"createNode transform -n a; createNode transform -n b; addAttr -ln plain -at double b; connectAttr a.tx b.rx;"
         "connectAttr unitConversion1.o b.plain;",
         "disconnectAttr a.tx b.rx; listConnections -p 1 unitConversion1", "a.translateX b.plain"},
        // The one-plug form cuts the same connections, so the conversion node
        // goes with them, from either end.
        {"createNode transform -n a; createNode transform -n b; connectAttr a.tx b.rx;",
         "disconnectAttr b.rx; ls -type unitConversion", ""},
        {"createNode transform -n a; createNode transform -n b; connectAttr a.tx b.rx;",
         "disconnectAttr b.rx; listConnections a b", ""},
        {"createNode transform -n a; createNode transform -n b; connectAttr a.tx b.rx;",
         "disconnectAttr a.tx; ls -type unitConversion", ""},
        {"createNode transform -n a; createNode transform -n b; createNode transform -n c; connectAttr a.tx b.rx;"
         "connectAttr a.tx c.tx; connectAttr b.ty c.rx;",
         "disconnectAttr a.tx; listConnections -p 1 -c 1 a b c",
         "b.translateY unitConversion2.input c.rotateX unitConversion2.output"},
        {"createNode transform -n a; createNode transform -n b; addAttr -ln plain -at double b; connectAttr a.tx b.rx;"
         "connectAttr unitConversion1.o b.plain;",
         "disconnectAttr b.rx; listConnections -p 1 unitConversion1", "a.translateX b.plain"},
        {"createNode transform -n a; createNode transform -n b; addAttr -ln ins -at double -m b;"
         "connectAttr -na a.tx b.ins; connectAttr -na a.ty b.ins;",
         "listConnections -p 1 b.ins", "a.translateX a.translateY"},
        {"createNode transform -n a; createNode transform -n b;", "connectAttr a.tx b.nothing",
         "!No object matches name: b.nothing"},
    };
    table(cases);
}

// Worked positions: with p scaled 2 and at (0,5,0), world (4,5,6) minus (0,5,0) is (4,0,6), halved
// to local 2 0 3. A rotate pivot at (1,0,0) on a transform at (1,2,3) lies at world 2 2 3. A
// 16-value -m splits into scale 2 2 2 and translate 7 8 9.
TEST_F(SceneCommands, XformAgainstHandComputedPositions) {
    // The joint case follows the same rule as the transform case: j1 turned 90 about y maps j2's
    // local (2,0,0) to world (0,0,-2).
    std::vector<Case> cases = {
        {"createNode transform -n a; setAttr a.t 1 2 3;", "xform -q -ws -t a", "1 2 3"},
        // Child at local (1,0,0) under a parent rotated 90 degrees about Y and moved to x=10:
        // (1,0,0) * RotY(90) = (0,0,-1), plus (10,0,0).
        {"createNode transform -n p; setAttr p.t 10 0 0; setAttr p.ry 90; createNode transform -n c -p p;"
         "setAttr c.t 1 0 0;",
         "xform -q -ws -t c", "10 0 -1"},
        // Parent scaled by 2: the child's offset doubles.
        {"createNode transform -n p; setAttr p.s 2 2 2; createNode transform -n c -p p; setAttr c.t 1 1 0;",
         "xform -q -ws -t c", "2 2 0"},
        {"createNode transform -n p; setAttr p.s 2 2 2; setAttr p.t 0 5 0; createNode transform -n c -p p;",
         "xform -ws -t 4 5 6 c; getAttr c.t", "2 0 3"},
        {"createNode transform -n a;", "xform -ro 0 45 0 a; getAttr a.ry", "45"},
        {"createNode transform -n a; setAttr a.rz 30;", "xform -r -ro 0 0 15 a; xform -q -ro a", "0 0 45"},
        {"createNode transform -n a; setAttr a.t 1 2 3;", "xform -r -t 1 1 1 a; xform -q -t a", "2 3 4"},
        {"createNode transform -n p; setAttr p.ry 90; createNode transform -n c -p p; setAttr c.rx 10;",
         "xform -q -ws -ro c", "10 90 0"},
        {"createNode transform -n a; setAttr a.t 1 2 3; setAttr a.rp 1 0 0;", "xform -q -ws -rp a", "2 2 3"},
        {"createNode transform -n a; setAttr a.t 1 2 3;", "xform -q -m a", "1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1"},
        {"createNode transform -n a;", "xform -m 2 0 0 0 0 2 0 0 0 0 2 0 7 8 9 1 a; getAttr a.s; ", "2 2 2"},
        {"createNode transform -n a;", "xform -m 2 0 0 0 0 2 0 0 0 0 2 0 7 8 9 1 a; getAttr a.t", "7 8 9"},
        {"createNode transform -n a;", "xform -q -t nobody", "!No object matches name: nobody"},
        {"createNode joint -n j1; select -cl; createNode joint -n j2 -p j1; setAttr j1.ry 90; setAttr j2.t 2 0 0;",
         "xform -q -ws -t j2", "0 0 -2"},
    };
    table(cases);
}

// Time is kept apart from its unit: frame 12 at 24 fps reads as 15 in ntsc at 30 fps.
TEST_F(SceneCommands, KeysAndTime) {
    // Curves are typed by what they drive: tx gives animCurveTL, ry animCurveTA and v animCurveTU.
    // Linear keys (1,2) and (11,12) give 7 at frame 6, and past the last key the value holds at
    // 12. A relative edit adds 2 to the value 4, giving 3 6. Keying a time twice leaves one key.
    std::vector<Case> cases = {
        {"", "currentTime 12; currentTime -q", "12"},
        {"", "currentUnit -q -t", "film"},
        {"", "currentUnit -q -l -f", "centimeter"},
        {"currentTime 12;", "currentUnit -t ntsc; currentTime -q", "15"},
        {"", "currentUnit -l parsec", "!Invalid linear unit: parsec"},
        {"", "playbackOptions -min 5 -max 50; playbackOptions -q -max", "50"},
        {"createNode transform -n a;", "setKeyframe -t 1 -v 0 -at tx a; setKeyframe -t 11 -v 10 -at tx a", "1"},
        {"createNode transform -n a; setKeyframe -t 1 -v 0 -at tx a; setKeyframe -t 11 -v 10 -at tx a;",
         "nodeType a_translateX", "animCurveTL"},
        {"createNode transform -n a; setKeyframe -t 1 -v 0 -at ry a;", "nodeType a_rotateY", "animCurveTA"},
        {"createNode transform -n a; setKeyframe -t 1 -v 0 -at v a;", "nodeType a_visibility", "animCurveTU"},
        {"createNode transform -n a; setKeyframe -t 1 -v 2 -at tx -itt linear -ott linear a;"
         "setKeyframe -t 11 -v 12 -at tx -itt linear -ott linear a;",
         "currentTime 6; getAttr a.tx", "7"},
        {"createNode transform -n a; setKeyframe -t 1 -v 2 -at tx -itt linear -ott linear a;"
         "setKeyframe -t 11 -v 12 -at tx -itt linear -ott linear a;",
         "getAttr -t 11 a.tx", "12"},
        {"createNode transform -n a; setKeyframe -t 1 -v 2 -at tx a; setKeyframe -t 11 -v 12 -at tx a;"
         "currentTime 30;",
         "getAttr a.tx", "12"},
        {"createNode transform -n a; setKeyframe -t 1 -t 5 -t 9 -v 3 -at tx a;", "keyframe -q -kc a.tx", "3"},
        {"createNode transform -n a; setKeyframe -t 1 -t 5 -t 9 -v 3 -at tx a;", "keyframe -q -tc a.tx", "1 5 9"},
        {"createNode transform -n a; setKeyframe -t 1 -t 5 -t 9 -v 3 -at tx a;", "keyframe -q -t \"2:9\" -tc a.tx",
         "5 9"},
        {"createNode transform -n a; setKeyframe -t 1 -v 3 -at tx a; setKeyframe -t 5 -v 4 -at tx a;",
         "keyframe -q -vc a.tx", "3 4"},
        {"createNode transform -n a; setKeyframe -t 1 -v 3 -at tx a; setKeyframe -t 5 -v 4 -at tx a;",
         "keyframe -e -r -t 5 -vc 2 a.tx; keyframe -q -vc a.tx", "3 6"},
        {"createNode transform -n a; setKeyframe -t 1 -t 5 -t 9 -v 3 -at tx a;",
         "findKeyframe -t 5 -w next a.tx", "9"},
        {"createNode transform -n a; setKeyframe -t 1 -t 5 -t 9 -v 3 -at tx a;",
         "findKeyframe -t 5 -w previous a.tx", "1"},
        {"createNode transform -n a; setKeyframe -t 1 -t 5 -t 9 -v 3 -at tx a;", "findKeyframe -w last a.tx", "9"},
        {"createNode transform -n a; setKeyframe -t 1 -t 5 -t 9 -v 3 -at tx a;",
         "cutKey -t \"4:6\" a.tx; keyframe -q -tc a.tx", "1 9"},
        {"createNode transform -n a;", "setKeyframe -at nope a", "!No object matches name: a.nope"},
        {"createNode transform -n a; setKeyframe -t 1 -v 0 -at tx a; setKeyframe -t 1 -v 5 -at tx a;",
         "keyframe -q -kc a.tx", "1"},
    };
    table(cases);
}

// -add appends in order: a c b. -tgl removes a, which was selected, and adds b. A set selected
// without -ne selects its members.
TEST_F(SceneCommands, Selection) {
    // Components name their transform even when given through the shape, -o gives the shape, and a
    // mesh type filter keeps a face of the mesh; polyEvaluate counts the 3 selected faces, not the
    // cube's 6.
    std::vector<Case> cases = {
        {"createNode transform -n a; createNode transform -n b; createNode transform -n c;",
         "select -r a; select -add c b; ls -sl", "a c b"},
        {"createNode transform -n a; createNode transform -n b; select -r a b;", "select -d a; ls -sl", "b"},
        {"createNode transform -n a; createNode transform -n b; select -r a b;", "select -cl; ls -sl", ""},
        {"createNode transform -n a; createNode transform -n b; select -r a;", "select -tgl a b; ls -sl", "b"},
        {"createNode transform -n boxA; createNode transform -n boxB; createNode transform -n q;",
         "select -r \"box*\"; ls -sl", "boxA boxB"},
        {"createNode transform -n a;", "select -r nothing", "!No object matches name: nothing"},
        {"createNode transform -n g; createNode transform -n a -p g; select -r a;", "ls -sl -l", "|g|a"},
        {"createNode transform -n a; createNode transform -n b; sets -n s a b;", "select -r s; ls -sl", "a b"},
        {"createNode transform -n a; createNode transform -n b; sets -n s a b;", "select -r -ne s; ls -sl", "s"},
        // Components stay components: listed through their transform, deselected and toggled by what they name.
        {"polyCube -n box;", "select -r box.f[0:2]; ls -sl", "box.f[0:2]"},
        {"polyCube -n box;", "select -r box.f[1]; select -add box.vtx[3] box.e[0]; ls -sl", "box.f[1] box.vtx[3] box.e[0]"},
        {"polyCube -n box;", "select -r box.f[1] box.f[2]; select -d box.f[1]; ls -sl", "box.f[2]"},
        {"polyCube -n box;", "select -r box.f[1]; select -tgl box.f[1] box.f[4]; ls -sl", "box.f[4]"},
        {"polyCube -n box;", "select -r boxShape.vtx[7]; ls -sl", "box.vtx[7]"},
        {"polyCube -n box;", "select -r box.f[0]; ls -sl -o", "boxShape"},
        {"polyCube -n box; createNode transform -n t;", "select -r box.f[0] t; ls -sl -type mesh", "box.f[0]"},
        {"polyCube -n box;", "select -r box.f[0:2]; polyEvaluate -fc", "3"},  // the selected faces, not the mesh's 6
        // In the order the words name them, nodes, plugs and components alike.
        {"polyCube -n box; createNode transform -n t;", "select -r box.f[3] t box.tx box.vtx[0] box; ls -sl",
         "box.f[3] t box.tx box.vtx[0] box"},
    };
    table(cases);
}

// -fe adds faces to a shading set, and the query names them on the shape: aShape.f[0:3]. -r and
// -nss make an empty shadingEngine.
TEST_F(SceneCommands, SetsWithFaceMembership) {
    std::vector<Case> cases = {
        {"createNode transform -n a; createNode transform -n b;", "sets -n s a b; sets -q s", "a b"},
        {"createNode transform -n a;", "sets -em -n s; sets -e -add s a; sets -q s", "a"},
        {"createNode transform -n a; createNode transform -n b; sets -n s a b;", "sets -e -rm s a; sets -q s", "b"},
        {"createNode transform -n a; sets -n s a;", "sets -ism s a", "1"},
        {"createNode transform -n a; createNode transform -n b; sets -n s a;", "sets -ism s b", "0"},
        {"createNode transform -n a; createNode mesh -n aShape -p a;",
         "sets -renderable true -noSurfaceShader true -empty -name redSG; sets -e -fe redSG a.f[0:3]; sets -q redSG",
         "aShape.f[0:3]"},
        {"createNode transform -n a; createNode mesh -n aShape -p a;",
         "sets -r 1 -nss 1 -em -n redSG; nodeType redSG", "shadingEngine"},
        {"", "sets -e -add nothing", "!No object matches name: nothing"},
    };
    table(cases);
}

// A hostile list of huge ranges costs what the shape holds, not what it names:
// forty ranges of 50M faces each on a six-face cube, and a shape of unknown
// size asked for more than can be taken on trust.
TEST_F(SceneCommands, HugeComponentRangesInSets) {
    // Forty ranges of 50,000,000 faces each, starting at 0 and stepping by 50M up to
    // 2,000,000,000, name two billion faces for a six-face cube.
    std::string huge;
    for (long long lo = 0; lo < 2000000000LL; lo += 50000000)
        huge += " box.f[" + std::to_string(lo) + ":" + std::to_string(lo + 49999999) + "]";
    const std::string cube = "polyCube -n box; sets -r 1 -nss 1 -em -n redSG; sets -r 1 -nss 1 -em -n blueSG;";
    // redHalf, redAll and redWhole put part or all of the cube in redSG; the huge list is then
    // added, moved to blueSG or asked about.
    const std::string redHalf = cube + "sets -e -fe redSG box.f[0:2];", redAll = cube + "sets -e -fe redSG box.f[0:5];",
                      redWhole = cube + "sets -e -fe redSG box;", addHuge = "sets -e -fe redSG" + huge + "; sets -q redSG",
                      moveHuge = "sets -e -fe blueSG" + huge + "; sets -q redSG", askHuge = "sets -ism redSG" + huge;
    // Adding the huge list stores only the faces the cube has, 0 to 5, and moving it to blueSG
    // empties redSG. Asking about it answers 0 because most of the faces named lie past the end.
    // The shape made by createNode mesh has no known size, and 50,000,002 faces exceed the
    // 50,000,000 taken without one.
    std::vector<Case> cases = {
        {cube.c_str(), addHuge.c_str(), "boxShape.f[0:5]"},
        // The faces move between groups of the partition, as far as the cube goes.
        {redHalf.c_str(), moveHuge.c_str(), ""},
        {redWhole.c_str(), "sets -ism redSG box.f[0:3]", "1"},
        {redAll.c_str(), askHuge.c_str(), "0"},  // past the end: in no set
        {redAll.c_str(), "sets -ism redSG box.f[2:5]", "1"},
        {"createNode transform -n a; createNode mesh -n aShape -p a; sets -r 1 -nss 1 -em -n redSG;",
         "sets -e -fe redSG a.f[0:49999999] a.f[50000000:50000001]",
         "!names 50000002 f components, more than the 50000000 taken without the size of the shape"},
    };
    table(cases);
}

// Hiding layer L turns on a's display override through L.drawInfo. A joint at (0,3,0) under a
// joint at (0,1,0) has local t 0 2 0, and the second joint both becomes the selection and takes
// j1.scale as its inverseScale. The last case shows refresh, undoInfo and flushUndo run and leave
// persp in place.
TEST_F(SceneCommands, DisplayLayersAndLocatorsAndJoints) {
    std::vector<Case> cases = {
        {"createNode transform -n a;", "createDisplayLayer -n L a", "L"},
        {"createNode transform -n a; createDisplayLayer -n L a;", "listConnections -p 1 a.drawOverride",
         "L.drawInfo"},
        {"createNode transform -n a; createDisplayLayer -n L a; setAttr L.visibility 0;", "getAttr a.do.ove", "1"},
        {"createNode transform -n a; createNode transform -n b; createDisplayLayer -n L -e;",
         "editDisplayLayerMembers L a b; editDisplayLayerMembers -q L", "a b"},
        {"", "spaceLocator -n loc -p 1 2 3", "loc"},
        {"spaceLocator -n loc -p 1 2 3;", "getAttr locShape.localPosition", "1 2 3"},
        {"spaceLocator;", "listRelatives -s locator1", "locatorShape1"},
        {"select -cl;", "joint -p 0 1 0 -n j1; joint -p 0 3 0 -n j2; getAttr j2.t", "0 2 0"},
        {"select -cl; joint -n j1; joint -n j2;", "listConnections -p 1 j2.inverseScale", "j1.scale"},
        {"select -cl; joint -n j1; joint -n j2;", "ls -sl", "j2"},
        {"select -cl;", "joint -o 0 90 0 -n j; getAttr j.jointOrientY", "90"},
        {"", "refresh; undoInfo -st off; flushUndo; objExists persp", "1"},
    };
    table(cases);
}

// setAttr -type for data kinds owned elsewhere goes through the registered parser.
TEST_F(SceneCommands, DataParserHook) {
    // The counter shows how many setAttr statements reach the parser.
    int calls = 0;
    host::scene::registerDataParser(
        "testBlob", [&calls](const host::scene::Plug&, const std::vector<std::string>& words, std::size_t& pos,
                             std::string* error) -> host::scene::DataPtr {
            ++calls;
            // A word other than "ok" at the current position fails with an error text, which the
            // command must report.
            if (pos >= words.size() || words[pos] != "ok") {
                *error = "bad blob";
                return nullptr;
            }
            // The parser advances pos past the word it used; words left after it make the
            // statement fail even though the parser succeeded.
            ++pos;
            auto d = std::make_shared<host::scene::GenericData>();
            d->type = "testBlob";
            d->tokens = {"parsed"};
            return d;
        });
    ASSERT_TRUE(run("createNode transform -n a; addAttr -ln blob -dt testBlob a;").ok);
    EXPECT_TRUE(run("setAttr a.blob -type testBlob ok").ok);
    EXPECT_EQ(eval("getAttr a.blob"), "parsed");
    host::mel::ExecResult r = run("setAttr a.blob -type testBlob nope");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("bad blob"), std::string::npos);
    r = run("setAttr a.blob -type testBlob ok extra");
    EXPECT_FALSE(r.ok);
    // Three calls: "ok", then "nope" failing inside the parser, then "ok extra" parsed before the
    // leftover word fails the statement.
    EXPECT_EQ(calls, 3);
    // Unknown data types on a typed attribute keep their words.
    ASSERT_TRUE(run("addAttr -ln other -dt otherKind a; setAttr a.other -type otherKind 1 2 x;").ok);
    EXPECT_EQ(eval("getAttr -type a.other"), "otherKind");
}

// Bad input fails with a message and never takes the process down.
TEST_F(SceneCommands, HostileInputFailsCleanly) {
    // Missing arguments, reversed or oversized ranges, negative or huge array counts, bad
    // attribute names, short matrices and unknown objects.
    const char* bad[] = {
        "setAttr",
        "setAttr -type",
        "setAttr \"a.w[5:2]\" 1",
        "setAttr \"a.w[0:99999999999]\" 1",
        "setAttr a.sa -type stringArray -5",
        "setAttr a.sa -type stringArray 999999999999",
        "getAttr",
        "getAttr a",
        "connectAttr a.tx",
        "addAttr -ln \"bad name\" a",
        "addAttr -ln 9x a",
        "xform -m 1 2 a",
        "currentTime abc",
        "keyframe -q -t \"x:y\" a.tx",
        "parent -add a",
        "listRelatives nothing",
        "sets -e -fe nothing a",
        "attributeQuery -ex tx",
    };
    // The setup gives the bad statements a node with a double multi w and a stringArray sa to work
    // on.
    ASSERT_TRUE(run("createNode transform -n a; addAttr -ln w -at double -m a; addAttr -ln sa -dt stringArray a;").ok);
    // Each statement must fail and carry error text; a crash would stop the whole test run.
    for (const char* b : bad) {
        host::mel::ExecResult r = run(b);
        EXPECT_FALSE(r.ok) << b;
        EXPECT_FALSE(r.error.empty()) << b;
    }
}

}  // namespace
