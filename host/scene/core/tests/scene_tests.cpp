/*
 * Tests the scene model through its own calls and through the host-style wrappers (MObject,
 * MFnDependencyNode, MDagPath, MItDag, MItDependencyNodes): type queries, naming and path lookup,
 * attribute storage, locking and range limits, dynamic attributes, connections with pull
 * evaluation, DAG order and world matrices, animation curves, default nodes, set membership and
 * iteration. Each SceneTest case starts from newScene on the shared scene() object. Plugs are
 * written as text and turned into Plug values by the fixture's plug helper, so a bad name fails
 * the test at the point of parsing.
 */
#include "scene/core/eval.h"
#include "scene/core/scene.h"

#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace host::scene;

namespace {
// Fixture: s refers to the shared scene, and SetUp calls newScene so no nodes from an earlier test
// are left behind.
struct SceneTest : ::testing::Test {
    void SetUp() override { scene().newScene(); }
    Scene& s = scene();
    // Parses text such as "t1.tx" into a Plug. If parsing fails, the test is marked failed with
    // the text and the parser's message, but p is still returned and the test carries on.
    Plug plug(const std::string& text) {
        Plug p;
        std::string err;
        EXPECT_TRUE(s.parsePlug(text, p, &err)) << text << ": " << err;
        return p;
    }
};

TEST_F(SceneTest, TypeHierarchyAnswersLikeTheHost) {
    // has lists the function sets hasFn must report for the type, hasNot lists ones it must
    // refuse, and id is the expected typeId value.
    struct Case { const char* type; std::vector<MFn::Type> has; std::vector<MFn::Type> hasNot; unsigned id; };
    const Case cases[] = {
        {"joint", {MFn::kJoint, MFn::kTransform, MFn::kDagNode, MFn::kDependencyNode}, {MFn::kShape}, 0x4a4f494e},
        {"mesh", {MFn::kMesh, MFn::kSurface, MFn::kShape, MFn::kDagNode}, {MFn::kTransform}, 0x444d5348},
        {"shadingEngine", {MFn::kShadingEngine, MFn::kSet}, {MFn::kDagNode}, 0x53484144},
        {"animCurveTL", {MFn::kAnimCurve, MFn::kAnimCurveTimeToDistance}, {MFn::kDagNode}, 0x5443544c},
        {"pointLight", {MFn::kPointLight, MFn::kNonExtendedLight, MFn::kNonAmbientLight, MFn::kLight, MFn::kShape}, {MFn::kAmbientLight}, 0x504f4954},
        {"phong", {MFn::kPhong, MFn::kReflect, MFn::kLambert}, {MFn::kBlinn}, 0x5250484f},
        {"lookAt", {MFn::kLookAt, MFn::kAimConstraint, MFn::kConstraint, MFn::kTransform}, {MFn::kShape}, 0x4c4f4f4b},
    };
    // Each type is created by name only. The MObject view of it must then agree on function sets,
    // type id and type name.
    for (const Case& c : cases) {
        Node* n = s.createNode(c.type);
        ASSERT_NE(n, nullptr) << c.type;
        MObject o(s.ptr(n));
        for (MFn::Type t : c.has) EXPECT_TRUE(o.hasFn(t)) << c.type << " " << MFn::typeName(t);
        for (MFn::Type t : c.hasNot) EXPECT_FALSE(o.hasFn(t)) << c.type << " " << MFn::typeName(t);
        MFnDependencyNode fn(o);
        EXPECT_EQ(fn.typeId().id(), c.id) << c.type;
        EXPECT_EQ(fn.typeName(), c.type);
    }
    // The default persp node is a plain transform as far as apiTypeStr is concerned.
    EXPECT_STREQ(MObject(s.ptr(s.find("persp"))).apiTypeStr(), "kTransform");
}

TEST_F(SceneTest, NamingRenumbersClashesAndResolvesPaths) {
    Node* a = s.createNode("transform", "pCube1");
    // The second "pCube1" clashes. Its trailing digits 1 make counting start at 2, so it becomes
    // pCube2.
    Node* b = s.createNode("transform", "pCube1");
    EXPECT_EQ(b->name, "pCube2");
    Node* c = s.createNode("transform", "grp#");
    EXPECT_EQ(c->name, "grp1");
    // An unnamed mesh is named polySurfaceShape1, and a transform named polySurface1 is made as
    // its parent.
    Node* m = s.createNode("mesh");
    EXPECT_EQ(m->name, "polySurfaceShape1");
    EXPECT_EQ(m->parent->name, "polySurface1");
    // Same short name under different parents is allowed; the short name is then ambiguous.
    Node* x1 = s.createNode("transform", "leaf", a);
    // x2 keeps "leaf" because DAG names only have to differ among siblings, and x1 sits under a
    // different parent.
    Node* x2 = s.createNode("transform", "leaf", b);
    EXPECT_EQ(x2->name, "leaf");
    std::string err;
    // A short name with two matches finds nothing and sets the ambiguity message rather than
    // picking one.
    EXPECT_EQ(s.find("leaf", &err), nullptr);
    EXPECT_EQ(err, "More than one object matches name: leaf");
    // Both the full path, with its leading '|', and the partial path resolve to the single node.
    EXPECT_EQ(s.find("|pCube1|leaf"), x1);
    EXPECT_EQ(s.find("pCube2|leaf"), x2);
    EXPECT_EQ(x1->fullPath(), "|pCube1|leaf");
    EXPECT_EQ(x1->partialPath(), "pCube1|leaf");
    EXPECT_EQ(a->partialPath(), "pCube1");
    // A non-DAG node cannot share a DAG node's name.
    EXPECT_EQ(s.createNode("addDoubleLinear", "pCube1")->name, "pCube3");
    // Reparenting onto a sibling with the same name renumbers.
    ASSERT_FALSE(s.reparent(x2, a).error());
    // Under a, x1 already holds "leaf", so x2 must be renumbered. Only the fact that it changed is
    // checked.
    EXPECT_NE(x2->name, "leaf");
    EXPECT_EQ(s.find("nosuch", &err), nullptr);
    EXPECT_EQ(err, "No object matches name: nosuch");
}

TEST_F(SceneTest, AttributesKindsMultiLockDynamic) {
    Node* t = s.createNode("transform", "t1");
    // Plug names use the short attribute name by default, and name(true) gives the long one.
    EXPECT_EQ(plug("t1.tx").name(), "t1.tx");
    EXPECT_EQ(plug("t1.translateX").name(true), "t1.translateX");
    // Writing the compound t sets its children in order, which is why ty then reads 2.
    ASSERT_FALSE(s.setNumbers(plug("t1.t"), {1, 2, 3}).error());
    EXPECT_EQ(s.getNumbers(plug("t1.translate")), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(s.getDouble(plug("t1.ty")), 2);
    // Enum, bool, float rounding
    s.setDouble(plug("t1.ro"), 3);
    EXPECT_EQ(s.getDouble(plug("t1.rotateOrder")), 3);
    // visibility is a bool, so writing 5 reads back as 1.
    s.setDouble(plug("t1.v"), 5);
    EXPECT_EQ(s.getDouble(plug("t1.v")), 1);
    // Locked plugs refuse writes.
    s.setLocked(plug("t1.tx"), true);
    std::string err;
    EXPECT_TRUE(s.setDouble(plug("t1.tx"), 9, &err).error());
    EXPECT_EQ(s.getDouble(plug("t1.tx")), 1);
    EXPECT_NE(err.find("locked or connected"), std::string::npos);
    // Sparse multi indices with compound children.
    Node* m = s.createNode("mesh", "shapeA");
    // Writing og[7] and then og[2] creates sparse indices. logicalIndices reports them sorted as
    // {2, 7}, not in the order they were written.
    Plug og = plug("shapeA.iog[0].og[7].gid");
    EXPECT_EQ(og.name(), "shapeA.iog[0].og[7].gid");
    s.setDouble(og, 4);
    s.setDouble(plug("shapeA.iog[0].og[2].gid"), 1);
    EXPECT_EQ(s.logicalIndices(plug("shapeA.iog[0].og")), (std::vector<unsigned>{2, 7}));
    (void)m;
    // Dynamic attributes keep values; clashes are refused.
    EXPECT_FALSE(t->addAttribute(makeTyped("objectType", "ot", "string")).error());
    // The long name translate already exists on a transform, so adding it again is refused.
    EXPECT_TRUE(t->addAttribute(makeNumeric("translate", "foo", NumericType::kDouble)).error());
    s.setString(plug("t1.objectType"), "DockingPath");
    EXPECT_EQ(s.getString(plug("t1.ot")), "DockingPath");
    Plug bad;
    EXPECT_FALSE(s.parsePlug("t1.nosuch", bad));
}

// Numbers from files and commands may be anything a double holds: each
// numeric type keeps in-range values as before and saturates beyond its
// range (NaN: 0 for whole-number types, NaN for floats).
TEST_F(SceneTest, NumbersBeyondAnAttributesRangeSaturate) {
    // Each case sets a double and reads back what the type stored. For example, kLong rounds 7.6
    // to 8 and caps 3e9 at 2147483647, kByte clamps -5 to 0, and kFloat keeps -2.5e38 as its
    // nearest float.
    Node* t = s.createNode("transform", "t1");
    struct Case {
        NumericType type;
        double given, stored;  // NaN stored: NaN expected
    };
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const double fmax = std::numeric_limits<float>::max();
    const Case cases[] = {
        {NumericType::kFloat, 0.1, double(0.1f)},       {NumericType::kFloat, -2.5e38, -2.5e38f},
        {NumericType::kFloat, 1e300, fmax},             {NumericType::kFloat, -1e39, -fmax},
        {NumericType::kFloat, inf, inf},                {NumericType::kFloat, nan, nan},
        {NumericType::kLong, 7.6, 8},                   {NumericType::kLong, -2147483648.0, -2147483648.0},
        {NumericType::kLong, 1e300, 2147483647.0},      {NumericType::kLong, -1e300, -2147483648.0},
        {NumericType::kLong, 3e9, 2147483647.0},        {NumericType::kLong, nan, 0},
        {NumericType::kShort, -300.4, -300},            {NumericType::kShort, 1e300, 32767},
        {NumericType::kShort, -inf, -32768},            {NumericType::kByte, 200, 200},
        {NumericType::kByte, 1e300, 255},               {NumericType::kByte, -5, 0},
        {NumericType::kChar, -1e300, -128},             {NumericType::kInt64, 1e300, 9223372036854775807.0},
        {NumericType::kInt64, -1e20, -9223372036854775808.0}, {NumericType::kInt64, nan, 0},
        {NumericType::kDouble, 1e300, 1e300},
    };
    // Every case gets its own dynamic attribute (n0, n1, ...) so one type's stored value cannot
    // affect another case.
    int i = 0;
    for (const Case& c : cases) {
        const std::string name = "n" + std::to_string(i++);
        ASSERT_FALSE(t->addAttribute(makeNumeric(name, name, c.type)).error());
        ASSERT_FALSE(s.setDouble(plug("t1." + name), c.given).error()) << name;
        const double got = s.getDouble(plug("t1." + name));
        // NaN never compares equal to itself, so NaN cases are checked with isnan.
        if (std::isnan(c.stored)) EXPECT_TRUE(std::isnan(got)) << name << " given " << c.given;
        else EXPECT_EQ(got, c.stored) << name << " given " << c.given;
    }
    // Float matrices saturate each element the same way.
    ASSERT_FALSE(t->addAttribute(makeMatrix("fm", "fm", true)).error());
    // Only m[3][0] is out of float range. It must clamp to the float maximum, while m[3][1] is
    // just rounded to float.
    Matrix4 big;
    big.m[3][0] = 1e300;
    big.m[3][1] = 0.1;
    ASSERT_FALSE(s.setMatrix(plug("t1.fm"), big).error());
    EXPECT_EQ(s.getMatrix(plug("t1.fm")).m[3][0], fmax);
    EXPECT_EQ(s.getMatrix(plug("t1.fm")).m[3][1], double(0.1f));
}

// Storage comes into being on the first write: reads and lock queries of
// untouched plugs answer defaults without making any.
TEST_F(SceneTest, StorageIsMadeByWritesOnly) {
    s.createNode("transform", "t1");
    struct Case {
        const char* plug;
        double dflt;
    };
    // Defaults differ per attribute: translateX 0, scaleY 1, visibility 1 and rotateOrder 0.
    const std::vector<Case> cases = {{"t1.tx", 0}, {"t1.sy", 1}, {"t1.v", 1}, {"t1.ro", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plug);
        Plug p = plug(c.plug);
        EXPECT_EQ(s.getDouble(p), c.dflt);
        EXPECT_FALSE(s.isLocked(p));
        // Neither existingSlot nor slot with false as its second argument returns storage for
        // plugs that have only been read or queried.
        EXPECT_EQ(s.existingSlot(p), nullptr);
        EXPECT_EQ(s.slot(p, false), nullptr);
    }
    // Writing ty creates storage for ty alone. Its sibling tx still reads its default and sy still
    // has no slot.
    ASSERT_FALSE(s.setDouble(plug("t1.ty"), 2).error());
    EXPECT_EQ(s.getDouble(plug("t1.ty")), 2);
    EXPECT_EQ(s.getDouble(plug("t1.tx")), 0);
    ASSERT_NE(s.existingSlot(plug("t1.ty")), nullptr);
    EXPECT_TRUE(s.existingSlot(plug("t1.ty"))->hasValue);
    EXPECT_EQ(s.existingSlot(plug("t1.sy")), nullptr);
    // A lock on the compound covers children whose storage exists or not.
    ASSERT_FALSE(s.setLocked(plug("t1.r"), true).error());
    EXPECT_TRUE(s.isLocked(plug("t1.rz")));
    EXPECT_TRUE(s.setDouble(plug("t1.rz"), 4).error());
    EXPECT_EQ(s.getDouble(plug("t1.rz")), 0);
}

// Removing a dynamic attribute drops its storage and leaves the values of
// the attributes after it in place.
TEST_F(SceneTest, DynamicStorageFollowsAttributes) {
    Node* t = s.createNode("transform", "t1");
    ASSERT_FALSE(t->addAttribute(makeNumeric("first", "fi", NumericType::kDouble, 1)).error());
    ASSERT_FALSE(t->addAttribute(makeNumeric("second", "se", NumericType::kDouble, 2)).error());
    ASSERT_FALSE(t->addAttribute(makeNumeric("third", "th", NumericType::kDouble, 3)).error());
    ASSERT_FALSE(s.setDouble(plug("t1.fi"), 10).error());
    ASSERT_FALSE(s.setDouble(plug("t1.th"), 30).error());
    // After first is removed, second must still read its default 2 and third its written 30, so
    // the remaining storage has to stay matched to the right attributes.
    ASSERT_FALSE(t->removeAttribute(t->attribute("first")).error());
    EXPECT_EQ(s.getDouble(plug("t1.se")), 2);
    EXPECT_EQ(s.getDouble(plug("t1.th")), 30);
    // Re-adding first gives its default 1 back, not the 10 written before removal.
    ASSERT_FALSE(t->addAttribute(makeNumeric("first", "fi", NumericType::kDouble, 1)).error());
    EXPECT_EQ(s.getDouble(plug("t1.fi")), 1);
    EXPECT_EQ(s.getDouble(plug("t1.th")), 30);
}

// Stored matrices are the plug's own: changing the caller's matrix, or
// writing one plug from another's value, leaves the others alone.
TEST_F(SceneTest, MatrixValuesAreNotShared) {
    Node* t = s.createNode("transform", "t1");
    ASSERT_FALSE(t->addAttribute(makeMatrix("mine", "mi")).error());
    ASSERT_FALSE(t->addAttribute(makeMatrix("other", "ot")).error());
    ASSERT_FALSE(t->addAttribute(makeMatrix("rounded", "ro2", true)).error());
    Matrix4 m;
    m.m[3][0] = 5;
    ASSERT_FALSE(s.setMatrix(plug("t1.mi"), m).error());
    // The caller's matrix is changed after the write, but the stored value must stay 5.
    m.m[3][0] = 6;
    EXPECT_EQ(s.getMatrix(plug("t1.mi")).m[3][0], 5);
    // ot is written from mi's value. Changing mi to 6 afterwards leaves ot at 5.
    ASSERT_FALSE(s.set(plug("t1.ot"), s.get(plug("t1.mi"))).error());
    ASSERT_FALSE(s.setMatrix(plug("t1.mi"), m).error());
    EXPECT_EQ(s.getMatrix(plug("t1.ot")).m[3][0], 5);
    EXPECT_EQ(s.getMatrix(plug("t1.mi")).m[3][0], 6);
    // Float matrices round what they store, not what they were given.
    Matrix4 f;
    f.m[0][1] = 0.1;
    Value given = f;
    // The float matrix plug stores 0.1 rounded to float, while the Value passed in still holds the
    // exact 0.1.
    ASSERT_FALSE(s.set(plug("t1.ro2"), given).error());
    EXPECT_EQ(s.getMatrix(plug("t1.ro2")).m[0][1], static_cast<double>(0.1f));
    ASSERT_NE(matrixIf(given), nullptr);
    EXPECT_EQ(matrixIf(given)->m[0][1], 0.1);
    // A wrong kind is refused with a message.
    std::string err;
    // A double Value given to a matrix plug is refused with a "Wrong value kind" message.
    EXPECT_TRUE(s.set(plug("t1.mi"), Value(1.0), &err).error());
    EXPECT_NE(err.find("Wrong value kind"), std::string::npos);
}

TEST_F(SceneTest, ConnectionsAndPullEvaluation) {
    Node* a = s.createNode("addDoubleLinear", "a");
    Node* b = s.createNode("addDoubleLinear", "b");
    s.createNode("transform", "t");
    s.setDouble(plug("a.i1"), 2);
    s.setDouble(plug("a.i2"), 3);
    ASSERT_FALSE(s.connect(plug("a.o"), plug("b.i1")).error());
    s.setDouble(plug("b.i2"), 10);
    ASSERT_FALSE(s.connect(plug("b.o"), plug("t.tx")).error());
    ASSERT_FALSE(s.connect(plug("b.o"), plug("t.ty")).error());  // fan-out
    // a.o = 2 + 3 = 5, then b.o = 5 + 10 = 15, and both fanned-out destinations read 15.
    EXPECT_EQ(s.getDouble(plug("t.tx")), 15);
    EXPECT_EQ(s.getDouble(plug("t.ty")), 15);
    s.setDouble(plug("a.i1"), 5);
    // Changing a.i1 to 5 makes a.o 8 and b.o 18. Reading tx sees this with no explicit recompute.
    EXPECT_EQ(s.getDouble(plug("t.tx")), 18);
    // One source per destination unless forced; connected destinations refuse setAttr.
    std::string err;
    // tx already has b.o as its source, so an unforced second connection is refused, and so is a
    // direct write.
    EXPECT_TRUE(s.connect(plug("a.o"), plug("t.tx"), false, &err).error());
    EXPECT_TRUE(s.setDouble(plug("t.tx"), 1).error());
    // A forced connection replaces b.o with a.o, so tx reads 8 and b.o is left driving only ty.
    EXPECT_FALSE(s.connect(plug("a.o"), plug("t.tx"), true).error());
    EXPECT_EQ(s.getDouble(plug("t.tx")), 8);
    EXPECT_EQ(s.destinationsOf(plug("b.o")).size(), 1u);
    // Incompatible kinds.
    EXPECT_TRUE(s.connect(plug("t.wm[0]"), plug("b.i2"), false, &err).error());
    // Deleting a node drops its connections.
    ASSERT_FALSE(s.deleteNode(a).error());
    // Deleting a removes its connection, leaving tx with no source.
    EXPECT_TRUE(s.sourceOf(plug("t.tx")).isNull());
    (void)b;
}

TEST_F(SceneTest, DagOrderAndWorldMatrices) {
    Node* g = s.createNode("transform", "g");
    Node* c1 = s.createNode("transform", "c1", g);
    Node* c2 = s.createNode("transform", "c2", g);
    Node* c3 = s.createNode("transform", "c3");
    // The last argument 0 puts c3 first among g's children, ahead of c1 and c2 which were created
    // earlier.
    ASSERT_FALSE(s.reparent(c3, g, false, nullptr, 0).error());
    // The returned order holds only g's descendants, not g itself.
    std::vector<Node*> order = s.dagDepthFirst(g);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], c3);
    EXPECT_EQ(order[1], c1);
    EXPECT_EQ(order[2], c2);
    // Parent translated and rotated 90 degrees about Z; child translated along x.
    s.setNumbers(g->plug("translate"), {1, 0, 0});
    s.setNumbers(g->plug("rotate"), {0, 0, M_PI / 2});
    s.setNumbers(c1->plug("translate"), {2, 0, 0});
    Matrix4 w = s.getMatrix(c1->plug("worldMatrix").element(0));
    EXPECT_NEAR(w.m[3][0], 1.0, 1e-9);
    EXPECT_NEAR(w.m[3][1], 2.0, 1e-9);
    Matrix4 wi = s.getMatrix(c1->plug("worldInverseMatrix").element(0));
    // The world matrix times its inverse must give identity within 1e-9.
    EXPECT_TRUE((w * wi).isIdentity(1e-9));
    MDagPath p;
    ASSERT_FALSE(MDagPath::getAPathTo(MObject(s.ptr(c1)), p).error());
    EXPECT_EQ(p.fullPathName(), "|g|c1");
    EXPECT_EQ(p.length(), 2u);
    // Keeping the world placement while reparenting to the world.
    ASSERT_FALSE(s.reparent(c1, nullptr, true).error());
    Matrix4 w2 = s.getMatrix(c1->plug("worldMatrix").element(0));
    EXPECT_NEAR(w2.m[3][1], 2.0, 1e-9);
}

TEST_F(SceneTest, JointInverseScale) {
    Node* j1 = s.createNode("joint", "j1");
    Node* j2 = s.createNode("joint", "j2", j1);
    // Connecting j1's scale to j2's inverseScale lets j2 cancel its parent's scale.
    ASSERT_FALSE(s.connect(j1->plug("scale"), j2->plug("inverseScale")).error());
    s.setNumbers(j1->plug("scale"), {2, 2, 2});
    s.setNumbers(j2->plug("translate"), {1, 0, 0});
    s.setNumbers(j2->plug("jointOrient"), {0, 0, M_PI / 2});
    // With segment scale compensation the parent's scale does not stretch the child's frame.
    Matrix4 w = s.getMatrix(j2->plug("worldMatrix").element(0));
    EXPECT_NEAR(w.m[3][0], 2.0, 1e-9);  // translation is in the scaled parent space
    EXPECT_NEAR(w.m[0][1], 1.0, 1e-9);  // x axis rotated onto y, unit length
}

// Keys sit at frames 1 and 11, given as frame/24, with linear tangents. At frame 6 the fraction is
// (6 - 1)/(11 - 1) = 0.5, giving 5.
TEST_F(SceneTest, AnimCurveDrivesTranslateAsTimeChanges) {
    Node* t = s.createNode("transform", "t");
    Node* c = s.createNode("animCurveTL", "t_translateX");
    AnimCurve curve;
    curve.addKey(1.0 / 24, 0.0, AnimCurve::kTangentLinear, AnimCurve::kTangentLinear);
    curve.addKey(11.0 / 24, 10.0, AnimCurve::kTangentLinear, AnimCurve::kTangentLinear);
    ASSERT_FALSE(writeAnimCurve(*c, curve).error());
    ASSERT_FALSE(s.connect(c->plug("output"), t->plug("translateX")).error());
    s.setCurrentTime(6.0 / 24);
    EXPECT_NEAR(s.getDouble(t->plug("tx")), 5.0, 1e-9);
    s.setCurrentTime(11.0 / 24);
    EXPECT_NEAR(s.getDouble(t->plug("tx")), 10.0, 1e-9);
    EXPECT_EQ(readAnimCurve(*c).numKeys(), 2u);
}

TEST_F(SceneTest, NewSceneDefaultNodes) {
    for (const char* n : {"time1", "persp", "perspShape", "top", "topShape", "front", "frontShape", "side",
                          "sideShape", "initialShadingGroup", "lambert1", "defaultLayer", "layerManager"})
        EXPECT_NE(s.find(n), nullptr) << n;
    EXPECT_TRUE(s.find("perspShape")->hasFn(MFn::kCamera));
    EXPECT_EQ(s.find("perspShape")->parent, s.find("persp"));
    EXPECT_EQ(s.getNumbers(s.find("persp")->plug("translate")), (std::vector<double>{28, 21, 28}));
    EXPECT_EQ(s.sourceOf(s.find("initialShadingGroup")->plug("surfaceShader")).node, s.find("lambert1"));
    EXPECT_TRUE(s.find("time1")->isDefault);
    // time1 is a default node, so deleting it returns an error.
    EXPECT_TRUE(s.deleteNode(s.find("time1")).error());
    s.createNode("transform", "mine");
    // A new scene drops user-made nodes and brings the defaults back.
    s.newScene();
    EXPECT_EQ(s.find("mine"), nullptr);
}

TEST_F(SceneTest, PerFaceSetMembership) {
    Node* m = s.createNode("mesh", "shp");
    Node* sg = s.createNode("shadingEngine", "red");
    Node* init = s.find("initialShadingGroup");
    ASSERT_FALSE(s.addToSet(init, m, {"f[0:5]"}).error());
    // Adding faces 2 and 3 to red is expected to take them out of initialShadingGroup, leaving it
    // faces 0, 1, 4 and 5.
    ASSERT_FALSE(s.addToSet(sg, m, {"f[2:3]"}).error());
    auto mem = s.membershipsOf(m);
    ASSERT_EQ(mem.size(), 2u);
    for (const SetMembership& x : mem) {
        ComponentListData cl;
        cl.items = x.components;
        if (x.set == sg) EXPECT_EQ(cl.indices("f"), (std::vector<int>{2, 3}));
        else EXPECT_EQ(cl.indices("f"), (std::vector<int>{0, 1, 4, 5}));
    }
    EXPECT_EQ(s.setMembers(sg).size(), 1u);
}

TEST_F(SceneTest, WildcardMatch) {
    s.createNode("transform", "pCube1");
    s.createNode("transform", "pCube2");
    s.createNode("transform", "pSphere1");
    // "p*1" matches both pCube1 and pSphere1, and '?' stands for exactly one character.
    EXPECT_EQ(s.match("pCube*").size(), 2u);
    EXPECT_EQ(s.match("p*1").size(), 2u);
    EXPECT_TRUE(wildcardMatch("a?c", "abc"));
    EXPECT_FALSE(wildcardMatch("a?c", "abbc"));
}
}  // namespace

#include <maya/MItDag.h>
#include <maya/MItDependencyNodes.h>

namespace {
TEST_F(SceneTest, ItDagFiltersAndPrunes) {
    Node* g = s.createNode("transform", "g");
    Node* m = s.createNode("mesh", "gShape", g);
    Node* j = s.createNode("joint", "j", g);
    std::vector<std::string> meshes;
    // The kMesh filter skips g and j but still walks below g to reach gShape.
    for (MItDag it(MItDag::kDepthFirst, MFn::kMesh); !it.isDone(); it.next()) meshes.push_back(it.fullPathName().str());
    EXPECT_EQ(meshes, (std::vector<std::string>{"|g|gShape"}));
    std::vector<std::string> under;
    MItDag it2;
    // Rooting at g with a kTransform filter yields g itself and the joint j, which the filter also
    // accepts as a transform.
    it2.reset(MObject(s.ptr(g)), MItDag::kDepthFirst, MFn::kTransform);
    for (; !it2.isDone(); it2.next()) under.push_back(it2.partialPathName().str());
    EXPECT_EQ(under, (std::vector<std::string>{"g", "j"}));
    // n counts camera nodes in the MItDependencyNodes loop further down.
    unsigned n = 0;
    // Depth counts from the traversal's root: the root itself is 0; from the
    // world, top-level nodes are 1.
    Node* k = s.createNode("transform", "k", j);
    std::vector<unsigned> depths;
    for (it2.reset(MObject(s.ptr(j)), MItDag::kDepthFirst, MFn::kInvalid); !it2.isDone(); it2.next())
        depths.push_back(it2.depth());
    EXPECT_EQ(depths, (std::vector<unsigned>{0, 1}));
    depths.clear();
    for (MItDag all; !all.isDone(); all.next())
        if (all.fullPathName() == "|g" || all.fullPathName() == "|g|j|k") depths.push_back(all.depth());
    EXPECT_EQ(depths, (std::vector<unsigned>{1, 3}));
    for (MItDependencyNodes dn(MFn::kCamera); !dn.isDone(); dn.next()) ++n;
    // The test creates no cameras, so all four counted belong to the new scene's defaults
    // (perspShape, topShape, frontShape, sideShape).
    EXPECT_EQ(n, 4u);
    (void)m;
    (void)j;
    (void)k;
}
}  // namespace
