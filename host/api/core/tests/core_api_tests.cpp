// Plug and data API pieces plug-in code leans on: data objects for typed and
// numeric compound plugs, unit values, plug state flags, array data handles.
#include <maya/MAngle.h>
#include <maya/MArgList.h>
#include <maya/MArrayDataHandle.h>
#include <maya/MDataBlock.h>
#include <maya/MDistance.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMatrixData.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNumericData.h>
#include <maya/MFloatPoint.h>
#include <maya/MFloatVector.h>
#include <maya/MFnStringData.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MPxNode.h>
#include <maya/MSelectionList.h>
#include <maya/MTime.h>
#include <maya/MVector.h>

#include "mel/interpreter.h"
#include "plugins/host_init.h"
#include "scene/core/scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Records what its compute saw through the array handle.
class Walker : public MPxNode {
public:
    // items is an array of doubles with default 0 that compute walks. count is a non-writable long
    // output that items affects, so reading count reruns compute.
    static MObject items, count;
    // Filled by each compute with (logical index, value) pairs in the order the handle yields
    // them, then one entry for element 7 with 100 added to its index. It is static, so nodes of
    // vl2Walker and vl2WalkerHeir share it, and each compute clears and refills it.
    static std::vector<std::pair<unsigned, double>> seen;
    // Statuses of the final next() inside the loop and of the jump to element 999, kept so a test
    // can inspect them after compute.
    static MStatus lastJumpMissing, lastNextAtEnd;
    static void* creator() { return new Walker; }
    // Order matters: setArray acts on the attribute n created last (items), and setWritable acts
    // on count. attributeAffects(items, count) dirties count whenever an items element changes,
    // which is why reading w.count reruns compute.
    static MStatus initialize() {
        MFnNumericAttribute n;
        items = n.create("items", "it", MFnNumericData::kDouble, 0.0);
        n.setArray(true);
        count = n.create("count", "cnt", MFnNumericData::kLong, 0);
        n.setWritable(false);
        addAttribute(items);
        addAttribute(count);
        attributeAffects(items, count);
        return MStatus::kSuccess;
    }
    MStatus compute(const MPlug& plug, MDataBlock& data) override {
        // Only count is computed here; any other plug is reported as not handled with
        // kUnknownParameter.
        if (!(plug == count)) return MStatus::kUnknownParameter;
        MArrayDataHandle h = data.inputArrayValue(items);
        seen.clear();
        // elementCount counts existing elements, not the highest logical index plus one: with
        // elements 2, 7 and 30 it is 3.
        unsigned n = h.elementCount();
        for (unsigned i = 0; i < n; ++i) {
            // elementIndex gives the logical index of the current element, so a sparse array
            // reports 2, 7, 30 rather than 0, 1, 2.
            seen.emplace_back(h.elementIndex(), h.inputValue().asDouble());
            MStatus st = h.next();
            // Only the status of the last next() is kept. That call moves past the final element,
            // and the test expects it to be an error.
            if (i + 1 == n) lastNextAtEnd = st;
        }
        // Element 999 is never set, so the jump fails on this input handle.
        lastJumpMissing = h.jumpToElement(999);
        // A successful jump to element 7 records a marker with its index offset by 100. So element
        // 7 holding 2.5 appears as (107, 2.5), distinct from the loop's entries.
        if (!h.jumpToElement(7).error()) seen.emplace_back(100 + h.elementIndex(), h.inputValue().asDouble());
        // The number of elements walked is what plug("w.count").asInt() later reads.
        data.outputValue(count).set(static_cast<int>(n));
        return MStatus::kSuccess;
    }
};
// Out-of-class definitions of the statics. Their values persist between tests, and only compute
// clears seen.
MObject Walker::items, Walker::count;
std::vector<std::pair<unsigned, double>> Walker::seen;
MStatus Walker::lastJumpMissing, Walker::lastNextAtEnd;

// Internal value that reads and writes its own plug inside the hooks: the
// stored value is what those inner calls reach.
class Echo : public MPxNode {
public:
    static MObject level;
    static void* creator() { return new Echo; }
    static MStatus initialize() {
        MFnNumericAttribute n;
        level = n.create("level", "lvl", MFnNumericData::kDouble, 0.0);
        // Marking level internal routes its sets and gets through setInternalValue and
        // getInternalValue below.
        n.setInternal(true);
        return addAttribute(level);
    }
    bool setInternalValue(const MPlug& plug, const MDataHandle& h) override {
        // Writes twice the incoming value through the same plug from inside the setter. The inner
        // write stores the value instead of entering this hook again, so setting 3 stores 6.
        MPlug(plug).setValue(h.asDouble() * 2);
        return true;
    }
    bool getInternalValue(const MPlug& plug, MDataHandle& h) override {
        // Reads the same plug inside the getter. The inner read returns the stored value without
        // re-entering this hook, so a stored 6 is answered as 7.
        h.set(plug.asDouble() + 1);
        return true;
    }
};
MObject Echo::level;

// Registers the test node types once per suite and gives each test a fresh scene, with MEL error
// text gathered in err.
class CoreApi : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        host::initialize();
        auto& s = host::scene::scene();
        // The findType guards let this setup run again in the same process, as
        // InheritAttributes::SetUpTestSuite does, without registering a type twice in the shared
        // scene.
        if (!s.findType("vl2Walker")) {
            // Arguments are the type name, an id, a creator and an initializer wrapped in lambdas,
            // the node kind, and a group name. The cast gives the MPxNode pointer the creator
            // lambda returns.
            ASSERT_FALSE(s.registerPluginType("vl2Walker", 0x7f0201, [] { return static_cast<MPxNode*>(Walker::creator()); },
                                              [] { return Walker::initialize(); }, MPxNode::kDependNode, "tests")
                             .error());
        }
        if (!s.findType("vl2Echo")) {
            ASSERT_FALSE(s.registerPluginType("vl2Echo", 0x7f0202, [] { return static_cast<MPxNode*>(Echo::creator()); },
                                              [] { return Echo::initialize(); }, MPxNode::kDependNode, "tests")
                             .error());
        }
    }
    void SetUp() override {
        host::scene::scene().newScene();
        // Each MEL error text is appended to err, so assertions can print it and tests can search
        // it for expected messages.
        host::mel::interpreter().setErrorSink([this](const std::string& t) { err += t; });
    }
    void TearDown() override {
        // resetSinks drops the lambda that captured this fixture before the fixture goes away.
        // newScene then leaves no nodes for the next test.
        host::mel::interpreter().resetSinks();
        host::scene::scene().newScene();
    }
    // A failing ASSERT only returns from this helper; the calling test keeps running with the
    // failure recorded, the script and the collected errors.
    void mel(const std::string& text) {
        auto r = host::mel::interpreter().execute(text);
        ASSERT_TRUE(r.ok) << text << "\n" << err;
    }
    // Resolves a name such as "w.count" through a selection list. On failure it records a failed
    // expectation and returns a default-constructed plug.
    MPlug plug(const char* name) {
        MSelectionList l;
        MPlug p;
        EXPECT_FALSE(l.add(name).error()) << name;
        EXPECT_FALSE(l.getPlug(0, p).error()) << name;
        return p;
    }
    std::string err;
};

TEST_F(CoreApi, ArrayHandleWalksExistingElementsInLogicalOrder) {
    // Elements are set sparse and out of order (7, 2, 30); the handle still yields them in
    // ascending logical order.
    mel("createNode vl2Walker -n w; setAttr w.items[7] 2.5; setAttr w.items[2] 1; setAttr w.items[30] -4;");
    // This read triggers compute, which fills seen for the checks below.
    EXPECT_EQ(plug("w.count").asInt(), 3);
    ASSERT_EQ(Walker::seen.size(), 4u);
    EXPECT_EQ(Walker::seen[0], (std::pair<unsigned, double>{2, 1.0}));
    EXPECT_EQ(Walker::seen[1], (std::pair<unsigned, double>{7, 2.5}));
    EXPECT_EQ(Walker::seen[2], (std::pair<unsigned, double>{30, -4.0}));
    EXPECT_EQ(Walker::seen[3], (std::pair<unsigned, double>{107, 2.5}));  // jumpToElement(7)
    EXPECT_TRUE(Walker::lastNextAtEnd.error());   // next() past the last element
    EXPECT_TRUE(Walker::lastJumpMissing.error()); // no element 999 on an input

    // Connected elements count, and an emptied array gives no elements.
    mel("createNode transform -n src; setAttr src.tx 6; connectAttr src.tx w.items[40];");
    // After the connection, count rises to 4. seen[3] becomes the connected element 40 with its
    // incoming value 6, so connected elements are walked too.
    EXPECT_EQ(plug("w.count").asInt(), 4);
    EXPECT_EQ(Walker::seen[3], (std::pair<unsigned, double>{40, 6.0}));

    // A handle on a plug that is no array reports it instead of walking garbage.
    MStatus st;
    // Builds an array handle on count, which is no array. The status reports the error,
    // elementCount is 0, and inputValue fails as well.
    MArrayDataHandle bad(MDataHandle(plug("w.count").plug(), false), &st);
    EXPECT_TRUE(st.error());
    EXPECT_EQ(bad.elementCount(), 0u);
    bad.inputValue(&st);
    EXPECT_TRUE(st.error());
}

TEST_F(CoreApi, DataObjectsCarryPlugValues) {
    mel("createNode transform -n t; setAttr t.t 1 2 3; addAttr -ln note -dt \"string\" t; addAttr -ln pose -dt \"matrix\" t;");

    // Numeric compounds come out and go in as numeric data.
    MObject d = plug("t.t").asMObject();
    // asMObject on the compound translate yields numeric data of type k3Double, with the
    // components in child order.
    MFnNumericData num(d);
    EXPECT_EQ(num.numericType(), MFnNumericData::k3Double);
    double x, y, z;
    ASSERT_FALSE(num.getData(x, y, z).error());
    // Checks order and values in one sum: x=1, y=2, z=3 gives 1+20+300 = 321.
    EXPECT_EQ(x + 10 * y + 100 * z, 321.0);
    double a, b;
    // Asking three-component data for two values fails rather than dropping one.
    EXPECT_TRUE(num.getData(a, b).error());  // wrong arity
    ASSERT_FALSE(num.setData(4.0, 5.0, 6.0).error());
    // Editing d changes nothing until it is set back on the plug; after setting 4, 5, 6, tz reads
    // 6.
    ASSERT_FALSE(plug("t.t").setValue(d).error());
    EXPECT_EQ(plug("t.tz").asDouble(), 6.0);
    MFnNumericData two;
    MObject d2 = two.create(MFnNumericData::k2Float);
    // k2Float data has two components while translate has three children, so the set fails.
    EXPECT_TRUE(plug("t.t").setValue(d2).error());  // 2 values for 3 children

    MFnStringData str;
    // String data set on a dynamic string attribute reads back both through asString and through
    // MFnStringData.
    ASSERT_FALSE(plug("t.note").setValue(str.create("hull plate")).error());
    EXPECT_EQ(plug("t.note").asString(), MString("hull plate"));
    EXPECT_EQ(MFnStringData(plug("t.note").asMObject()).string(), MString("hull plate"));

    // Rows with the translation 7, 8, 9 in the last row; back(3, 1) is row 3, column 1, so it is
    // 8.
    double rows[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {7, 8, 9, 1}};
    MFnMatrixData mat;
    ASSERT_FALSE(plug("t.pose").setValue(mat.create(MMatrix(rows))).error());
    MMatrix back = MFnMatrixData(plug("t.pose").asMObject()).matrix();
    EXPECT_EQ(back(3, 1), 8.0);
    // The world matrix plug answers as matrix data too.
    EXPECT_EQ(MFnMatrixData(plug("t.worldMatrix[0]").asMObject()).matrix()(3, 2), 6.0);

    // A function set refuses data of another kind.
    MStatus st;
    // The note plug holds string data, so attaching a matrix function set to it gives an error
    // status, and set through that function set fails too.
    MFnMatrixData wrong(plug("t.note").asMObject(), &st);
    EXPECT_TRUE(st.error());
    EXPECT_TRUE(wrong.set(MMatrix()).error());
}

// Plug-ins read plugs, handles and command arguments as narrower types; a
// value those types cannot hold (1e300, NaN from a file or a command)
// saturates instead of being an undefined conversion.
TEST_F(CoreApi, NarrowReadsSaturate) {
    // A dynamic double that each case writes, then reads back as narrower types.
    mel("createNode transform -n t; addAttr -ln d -at double t;");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const float fmax = std::numeric_limits<float>::max();
    struct Case {
        double value;
        int asInt;
        short asShort;
        float asFloat;  // NaN: NaN expected
    };
    // In range, values truncate toward zero (7.9 gives 7, -7.9 gives -7). Out of range, they clamp
    // to the type's limits (1e300 gives 2147483647, 32767 and the float maximum). -3e9 clamps for
    // int and short but fits a float. NaN reads as 0 for integers and stays NaN as a float.
    const Case cases[] = {
        {7.9, 7, 7, 7.9f},
        {-7.9, -7, -7, -7.9f},
        {1e300, 2147483647, 32767, fmax},
        {-1e300, -2147483647 - 1, -32768, -fmax},
        {-3e9, -2147483647 - 1, -32768, -3e9f},
        {nan, 0, 0, std::numeric_limits<float>::quiet_NaN()},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(plug("t.d").setValue(c.value).error());
        MPlug p = plug("t.d");
        host::scene::Plug hp;
        // parsePlug gives the scene's own plug record, so the same value can also be read through
        // an MDataHandle.
        ASSERT_TRUE(host::scene::scene().parsePlug("t.d", hp));
        const MDataHandle h(hp, false);
        // NaN never compares equal, so both sides map NaN to 0 before checking that the stored
        // double came back unchanged.
        ASSERT_EQ(std::isnan(h.asDouble()) ? 0.0 : h.asDouble(), std::isnan(c.value) ? 0.0 : c.value) << c.value;
        EXPECT_EQ(p.asInt(), c.asInt) << c.value;
        EXPECT_EQ(h.asInt(), c.asInt) << c.value;
        EXPECT_EQ(p.asShort(), c.asShort) << c.value;
        EXPECT_EQ(h.asShort(), c.asShort) << c.value;
        // The float reading is checked four ways: plug, handle, and the narrowing conversions from
        // MVector to MFloatVector and from MPoint to MFloatPoint.
        for (float f : {p.asFloat(), h.asFloat(), MFloatVector(MVector(c.value, 0, 0)).x, MFloatPoint(MPoint(0, c.value, 0)).y}) {
            if (std::isnan(c.asFloat)) EXPECT_TRUE(std::isnan(f)) << c.value;
            else EXPECT_EQ(f, c.asFloat) << c.value;
        }
    }
    MArgList args;
    // addArg returns the list, so the calls chain. The string arguments are parsed as numbers and
    // saturate the same way plug reads do.
    args.addArg(MString("1e300")).addArg(MString("-1e300")).addArg(MString("12"));
    EXPECT_EQ(args.asInt(0), 2147483647);
    EXPECT_EQ(args.asInt(1), -2147483647 - 1);
    EXPECT_EQ(args.asInt(2), 12);
}

TEST_F(CoreApi, UnitValuesUseInternalUnits) {
    mel("createNode transform -n t; setAttr t.rx 90; setAttr t.tx 2.5; currentTime 12;");
    EXPECT_NEAR(plug("t.rx").asMAngle().asDegrees(), 90.0, 1e-9);
    // Angles are stored in radians: 90 degrees reads as pi/2.
    EXPECT_NEAR(plug("t.rx").asDouble(), M_PI / 2, 1e-12);  // radians inside
    MDistance dist;
    ASSERT_FALSE(plug("t.tx").getValue(dist).error());
    // Distances are stored in centimetres: 2.5 reads as 25 mm.
    EXPECT_NEAR(dist.as(MDistance::kMillimeters), 25.0, 1e-9);
    // currentTime 12 drives time1.outTime, which reads as 12 in film units.
    EXPECT_NEAR(plug("time1.outTime").asMTime().as(MTime::kFilm), 12.0, 1e-9);
    ASSERT_FALSE(plug("t.ry").setValue(MAngle(180, MAngle::kDegrees)).error());
    EXPECT_NEAR(plug("t.ry").asDouble(), M_PI, 1e-12);
    ASSERT_FALSE(plug("t.ty").setValue(MDistance(1, MDistance::kMeters)).error());
    // One metre set through MDistance is stored as 100 centimetres.
    EXPECT_NEAR(plug("t.ty").asDouble(), 100.0, 1e-9);
}

TEST_F(CoreApi, PlugFlagsMatchTheCommands) {
    mel("createNode transform -n t; createNode transform -n u; connectAttr u.ty t.ty;");
    MPlug tx = plug("t.tx");
    EXPECT_TRUE(tx.isKeyable());
    ASSERT_FALSE(tx.setKeyable(false).error());
    // Calls execute directly rather than mel so the returned value can be read.
    auto r = host::mel::interpreter().execute("getAttr -k t.tx");
    // getAttr -k sees the setKeyable(false) made through the API and returns 0.
    EXPECT_EQ(r.value.asInt(), 0);
    mel("setAttr -cb true t.tx;");
    EXPECT_TRUE(tx.isChannelBoxFlagSet());

    EXPECT_TRUE(tx.isFreeToChange());
    EXPECT_FALSE(plug("t.ty").isFreeToChange());        // connected
    // The arguments are (check parents, check children). With child checking on, t.t is not free
    // because its child ty is connected; with it off, t.t is free.
    EXPECT_FALSE(plug("t.t").isFreeToChange(true, true));  // a child is connected
    EXPECT_TRUE(plug("t.t").isFreeToChange(true, false));
    mel("setAttr -l true t.s;");
    // Locking the parent scale makes its child sx not free, unless the first argument turns parent
    // checking off.
    EXPECT_FALSE(plug("t.sx").isFreeToChange());         // parent locked
    EXPECT_TRUE(plug("t.sx").isFreeToChange(false, false));
    // Only ty among translate's children is connected.
    EXPECT_EQ(plug("t.t").numConnectedChildren(), 1u);

    MPlug wm = plug("t.worldMatrix[0]");
    // Sets the index of the nearest array plug in the path, here worldMatrix itself, moving it
    // from 0 to 3. On tx, whose path has no array, the call fails.
    ASSERT_FALSE(wm.selectAncestorLogicalIndex(3).error());
    EXPECT_EQ(wm.logicalIndex(), 3u);
    EXPECT_TRUE(tx.selectAncestorLogicalIndex(1).error());  // no array above
}

TEST_F(CoreApi, InternalValueHooksReachingTheirOwnPlugDoNotRecurse) {
    mel("createNode vl2Echo -n e; setAttr e.level 3;");
    EXPECT_EQ(plug("e.level").asDouble(), 7.0);  // stored 3*2 by the setter, +1 by the getter
}

TEST_F(CoreApi, AttributeClassAndWhatASaveWrites) {
    mel("createNode transform -n t; addAttr -ln extra -at double t; createNode transform -n u;");
    MSelectionList l;
    l.add("t");
    l.add("persp");
    MObject t, persp;
    l.getDependNode(0, t);
    l.getDependNode(1, persp);
    MFnDependencyNode fn(t);
    // extra was added to this node with addAttr, so it is local dynamic; translateX belongs to the
    // node type, so it is normal.
    EXPECT_EQ(fn.attributeClass(fn.attribute("extra")), MFnDependencyNode::kLocalDynamicAttr);
    EXPECT_EQ(fn.attributeClass(fn.attribute("translateX")), MFnDependencyNode::kNormalAttr);
    MStatus st;
    MFnDependencyNode other(persp);
    // Asking persp about an attribute object that exists only on t gives kInvalidAttr and an error
    // status.
    EXPECT_EQ(other.attributeClass(fn.attribute("extra"), &st), MFnDependencyNode::kInvalidAttr);  // not on persp
    EXPECT_TRUE(st.error());
    EXPECT_TRUE(fn.canBeWritten());
    EXPECT_FALSE(other.canBeWritten());  // a default camera of the new scene
}

// ---------------------------------------------------------------- inherited attributes

// Test-only node types whose initialize inherits the attributes of another type.
struct HeirSetup {
    // Type name to register; registerHeir passes it with the id and the node kind px.
    const char* name;
    unsigned id;
    MPxNode::Type px;
    // Type whose attributes initialize inherits; it may name no registered type.
    const char* from;
    bool ownFirst;  // add the own attribute before inheriting
};
// Status of the latest inheritAttributesFrom call made by any Heir initialize. It is global so a
// test can inspect it after a registration fails.
MStatus lastInheritStatus;

// Each N is a separate class with its own setup and extra, so one template yields several node
// types.
template <int N>
class Heir : public MPxNode {
public:
    static HeirSetup setup;
    static MObject extra;
    // With ownFirst, the own attribute is named translate and added before inheriting, so
    // inheriting from transform meets a name clash. Otherwise it is named extra, defaults to 4 and
    // is added after inheriting. An inherit failure is returned unchanged and fails the
    // registration.
    static MStatus initialize() {
        MFnNumericAttribute n;
        extra = n.create(setup.ownFirst ? "translate" : "extra", setup.ownFirst ? "tr" : "ex", MFnNumericData::kDouble, 4.0);
        if (setup.ownFirst) addAttribute(extra);
        lastInheritStatus = inheritAttributesFrom(setup.from);
        if (lastInheritStatus.error()) return lastInheritStatus;
        return setup.ownFirst ? MStatus(MStatus::kSuccess) : addAttribute(extra);
    }
};
template <int N> MObject Heir<N>::extra;

// Inherits a plug-in type: its compute, written against the parent's static
// attribute handles, runs on nodes of the new type.
class WalkerHeir : public Walker {
public:
    static void* creator() { return new WalkerHeir; }
    // Adds nothing of its own. Because the attributes are inherited from vl2Walker,
    // Walker::compute's check against Walker::count still matches on these nodes. vl2Walker must
    // already be registered, which CoreApi::SetUpTestSuite does first.
    static MStatus initialize() { return inheritAttributesFrom("vl2Walker"); }
};

// Heir<0> and Heir<3> inherit from transform as dependency nodes, and Heir<1> does so as a
// locator. Heir<2> names a type that does not exist. Only 0 and 1 are registered in the suite
// setup.
template <>
HeirSetup Heir<0>::setup{"vl2HeirOfTransform", 0x7f0210, MPxNode::kDependNode, "transform", false};
template <>
HeirSetup Heir<1>::setup{"vl2LocatorHeir", 0x7f0211, MPxNode::kLocatorNode, "transform", false};
template <>
HeirSetup Heir<2>::setup{"vl2HeirOfNothing", 0x7f0212, MPxNode::kDependNode, "noSuchNodeType", false};
template <>
HeirSetup Heir<3>::setup{"vl2HeirClash", 0x7f0213, MPxNode::kDependNode, "transform", true};

class InheritAttributes : public CoreApi {
protected:
    // Skips a type already known to the scene; otherwise returns the registration status, with its
    // message written to error.
    template <int N>
    static MStatus registerHeir(std::string* error) {
        auto& s = host::scene::scene();
        if (s.findType(Heir<N>::setup.name)) return MStatus::kSuccess;
        return s.registerPluginType(Heir<N>::setup.name, Heir<N>::setup.id, [] { return new Heir<N>; },
                                    [] { return Heir<N>::initialize(); }, Heir<N>::setup.px, "tests", error);
    }
    // Only the heirs expected to succeed, plus WalkerHeir, are registered here. Heir<2> and
    // Heir<3> are left to the test that expects them to fail.
    static void SetUpTestSuite() {
        CoreApi::SetUpTestSuite();
        std::string error;
        ASSERT_FALSE(registerHeir<0>(&error).error()) << error;
        ASSERT_FALSE(registerHeir<1>(&error).error()) << error;
        auto& s = host::scene::scene();
        if (!s.findType("vl2WalkerHeir")) {
            ASSERT_FALSE(s.registerPluginType("vl2WalkerHeir", 0x7f0214, [] { return static_cast<MPxNode*>(WalkerHeir::creator()); },
                                              [] { return WalkerHeir::initialize(); }, MPxNode::kDependNode, "tests", &error)
                             .error())
                << error;
        }
    }
    // Unlike mel, this only expects success, so the test goes on and compares the result as a
    // string.
    std::string melString(const std::string& text) {
        auto r = host::mel::interpreter().execute(text);
        EXPECT_TRUE(r.ok) << text << "\n" << err;
        return r.value.asString();
    }
};

TEST_F(InheritAttributes, NodesAnswerForInheritedAttributesWithTheirDefaults) {
    // Shared attributes (dependNode base) and copied ones (locator base).
    for (const char* type : {"vl2HeirOfTransform", "vl2LocatorHeir"}) {
        SCOPED_TRACE(type);
        // Each type starts from a fresh scene so the node name h can be reused.
        host::scene::scene().newScene();
        mel(std::string("createNode ") + type + " -n h;");
        struct Case {
            const char* query;
            const char* expected;
        } cases[] = {
            {"getAttr h.translateX", "0"},
            {"getAttr h.sy", "1"},              // scale defaults to one
            {"getAttr h.rotateOrder", "0"},
            {"getAttr -type h.translate", "double3"},
            {"getAttr h.extra", "4"},           // own attribute added after inheriting
            {"attributeQuery -n h -ex visibility", "1"},
            {"attributeQuery -n h -ex rotatePivotX", "1"},
            {"attributeQuery -n h -ex noSuchAttr", "0"},
        };
        for (const Case& c : cases) EXPECT_EQ(melString(c.query), c.expected) << c.query;

        mel("setAttr h.tx 2.5; setAttr h.rotate 10 20 30; setAttr h.extra 7;");
        EXPECT_EQ(plug("h.translateX").asDouble(), 2.5);
        // rotate was set in degrees by setAttr and is stored in radians, so it is converted back
        // for the comparison.
        EXPECT_EQ(plug("h.rotateY").asDouble() * 180 / M_PI, 20.0);
        EXPECT_EQ(melString("getAttr h.extra"), "7");
        // A plain transform is untouched by the new type's values.
        mel("createNode transform -n plain;");
        // The inherited attributes hold per-node values: a plain transform keeps tx at 0.
        EXPECT_EQ(melString("getAttr plain.tx"), "0");
    }
}

TEST_F(InheritAttributes, InheritedPlugInAttributesKeepTheParentsCompute) {
    mel("createNode vl2WalkerHeir -n w; setAttr w.items[3] 1.5; setAttr w.items[9] 2;");
    EXPECT_EQ(plug("w.count").asInt(), 2);
    // seen was filled by Walker's compute running on a vl2WalkerHeir node.
    ASSERT_GE(Walker::seen.size(), 2u);
    EXPECT_EQ(Walker::seen[0], (std::pair<unsigned, double>{3, 1.5}));
    EXPECT_EQ(melString("attributeQuery -n w -ex items"), "1");
}

TEST_F(InheritAttributes, BadRequestsFailWithAMessage) {
    std::string error;
    // Inheriting from an unknown type fails with kInvalidParameter and a message naming the type,
    // and the new type is not left registered.
    MStatus st = registerHeir<2>(&error);
    EXPECT_TRUE(st.error());
    EXPECT_EQ(lastInheritStatus, MStatus(MStatus::kInvalidParameter));
    EXPECT_NE(err.find("unknown node type 'noSuchNodeType'"), std::string::npos) << err;
    EXPECT_EQ(host::scene::scene().findType("vl2HeirOfNothing"), nullptr);

    // A clash between an own attribute and an inherited one.
    err.clear();
    // The own translate added before inheriting from transform clashes; the message names the
    // attribute and the type is not registered.
    EXPECT_TRUE(registerHeir<3>(&error).error());
    EXPECT_NE(err.find("'translate'"), std::string::npos) << err;
    EXPECT_EQ(host::scene::scene().findType("vl2HeirClash"), nullptr);

    // Outside any initialize function.
    err.clear();
    // Called outside any registration's initialize, the call fails with a message mentioning
    // initialize.
    EXPECT_TRUE(MPxNode::inheritAttributesFrom("transform").error());
    EXPECT_NE(err.find("initialize"), std::string::npos) << err;
}

}  // namespace
