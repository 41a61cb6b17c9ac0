// Instanced DAG nodes through the API: each path of a node that sits below
// several parents (parent -add) is its own MDagPath, with its own instance
// number, names and world matrix, and MItDag visits every one of them.
#include <maya/MDagPath.h>
#include <maya/MDagPathArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MItDag.h>
#include <maya/MMatrix.h>
#include <maya/MSelectionList.h>

#include "mel/interpreter.h"
#include "plugins/host_init.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

host::mel::ExecResult mel(const std::string& text) { return host::mel::interpreter().execute(text, "", false); }

MObject nodeNamed(const char* name) {
    MSelectionList l;
    l.add(MString(name));
    MObject o;
    l.getDependNode(0, o);
    return o;
}

// a2 (below a1) is instanced below b1; the locator m (below a3) also below b3:
// m has the four paths a1|a2|a3, b1|a2|a3, a1|a2|b3, b1|a2|b3.
class Instances : public ::testing::Test {
protected:
    void SetUp() override {
        host::initialize();
        host::mel::ExecResult r = mel(
            "file -f -new;"
            "createNode transform -n a1; setAttr a1.tx 1;"
            "createNode transform -n a2 -p a1; setAttr a2.ty 2;"
            "createNode transform -n a3 -p a2; setAttr a3.tz 3;"
            "createNode locator -n m -p a3;"
            "createNode transform -n b3 -p a2; setAttr b3.tz -5;"
            "createNode transform -n b1; setAttr b1.tx 10;"
            "parent -s -nc -r -add \"|a1|a2\" b1;"
            "parent -s -nc -r -add \"|a1|a2|a3|m\" \"|a1|a2|b3\";");
        ASSERT_TRUE(r.ok) << r.error;
    }
    void TearDown() override { mel("file -f -new;"); }
};

TEST_F(Instances, PathsInInstanceOrderWithTheirOwnNamesAndMatrices) {
    MDagPathArray paths;
    ASSERT_EQ(MDagPath::getAllPathsTo(nodeNamed("m"), paths), MStatus::kSuccess);
    struct Want {
        const char* full;
        const char* partial;
        double x, y, z;
    };
    const std::vector<Want> want = {
        {"|a1|a2|a3|m", "a1|a2|a3|m", 1, 2, 3},
        {"|b1|a2|a3|m", "b1|a2|a3|m", 10, 2, 3},
        {"|a1|a2|b3|m", "a1|a2|b3|m", 1, 2, -5},
        {"|b1|a2|b3|m", "b1|a2|b3|m", 10, 2, -5},
    };
    ASSERT_EQ(paths.length(), want.size());
    for (unsigned i = 0; i < paths.length(); ++i) {
        SCOPED_TRACE(want[i].full);
        const MDagPath& p = paths[i];
        EXPECT_EQ(p.fullPathName().str(), want[i].full);
        EXPECT_EQ(p.partialPathName().str(), want[i].partial);
        EXPECT_EQ(p.instanceNumber(), i);
        EXPECT_TRUE(p.isInstanced());
        EXPECT_EQ(p.length(), 4u);
        MMatrix w = p.inclusiveMatrix();
        EXPECT_DOUBLE_EQ(w(3, 0), want[i].x);
        EXPECT_DOUBLE_EQ(w(3, 1), want[i].y);
        EXPECT_DOUBLE_EQ(w(3, 2), want[i].z);
        // The transform above the shape is the one on this path.
        EXPECT_EQ(MFnDagNode(p.transform()).name().str(), std::string(i < 2 ? "a3" : "b3"));
        for (unsigned j = 0; j < i; ++j) EXPECT_FALSE(p == paths[j]);
    }
    // The node's own path is its first instance.
    MDagPath first;
    ASSERT_EQ(MDagPath::getAPathTo(nodeNamed("m"), first), MStatus::kSuccess);
    EXPECT_TRUE(first == paths[0]);

    // Walking up and down keeps the instance.
    MDagPath p = paths[3];
    ASSERT_EQ(p.pop(), MStatus::kSuccess);
    EXPECT_EQ(p.fullPathName().str(), "|b1|a2|b3");
    EXPECT_EQ(p.instanceNumber(), 1u);
    ASSERT_EQ(p.extendToShape(), MStatus::kSuccess);
    EXPECT_TRUE(p == paths[3]);
    ASSERT_EQ(p.pop(3), MStatus::kSuccess);
    EXPECT_EQ(p.fullPathName().str(), "|b1");
    EXPECT_FALSE(p.isInstanced());
}

TEST_F(Instances, FunctionSetCountsParentsAndInstances) {
    MFnDagNode m(nodeNamed("m")), a3(nodeNamed("a3")), a1(nodeNamed("a1"));
    EXPECT_EQ(m.parentCount(), 2u);
    EXPECT_EQ(MFnDagNode(m.parent(0)).name().str(), "a3");
    EXPECT_EQ(MFnDagNode(m.parent(1)).name().str(), "b3");
    EXPECT_TRUE(m.parent(2).isNull());
    EXPECT_EQ(m.instanceCount(false), 2u);
    EXPECT_EQ(m.instanceCount(true), 4u);
    EXPECT_TRUE(m.isInstanced(false));
    // a3 has one parent but two paths, through a2.
    EXPECT_FALSE(a3.isInstanced(false));
    EXPECT_TRUE(a3.isInstanced(true));
    EXPECT_EQ(a3.instanceCount(true), 2u);
    EXPECT_FALSE(a1.isInstanced(true));
    EXPECT_TRUE(MFnDagNode(nodeNamed("b1")).hasChild(nodeNamed("a2")));
    EXPECT_TRUE(MFnDagNode(nodeNamed("a2")).hasParent(nodeNamed("b1")));
    // Adding a child while keeping its parents instances it.
    MObject a3o = nodeNamed("a3");
    MFnDagNode b1(nodeNamed("b1"));
    ASSERT_EQ(b1.addChild(a3o, MFnDagNode::kNextPos, true), MStatus::kSuccess);
    EXPECT_EQ(MFnDagNode(a3o).parentCount(), 2u);
    EXPECT_EQ(MFnDagNode(a3o).instanceCount(true), 3u);  // |a1|a2|a3, |b1|a2|a3, |b1|a3
}

TEST_F(Instances, DagIteratorVisitsEveryPath) {
    std::vector<std::string> seen;
    std::vector<unsigned> numbers, depths;
    for (MItDag it(MItDag::kDepthFirst, MFn::kLocator); !it.isDone(); it.next()) {
        MDagPath p;
        ASSERT_EQ(it.getPath(p), MStatus::kSuccess);
        seen.push_back(it.fullPathName().str());
        numbers.push_back(p.instanceNumber());
        depths.push_back(it.depth());
        EXPECT_TRUE(it.isInstanced(false));
    }
    // Depth-first in parenting order: everything below a1 first, then below b1.
    EXPECT_EQ(seen, (std::vector<std::string>{"|a1|a2|a3|m", "|a1|a2|b3|m", "|b1|a2|a3|m", "|b1|a2|b3|m"}));
    EXPECT_EQ(numbers, (std::vector<unsigned>{0, 2, 1, 3}));
    EXPECT_EQ(depths, (std::vector<unsigned>{4, 4, 4, 4}));

    // Breadth-first from one instance of a2 stays on that instance.
    MDagPathArray a2;
    MDagPath::getAllPathsTo(nodeNamed("a2"), a2);
    ASSERT_EQ(a2.length(), 2u);
    seen.clear();
    MItDag it;
    ASSERT_EQ(it.reset(a2[1], MItDag::kBreadthFirst), MStatus::kSuccess);
    for (; !it.isDone(); it.next()) seen.push_back(it.fullPathName().str());
    EXPECT_EQ(seen, (std::vector<std::string>{"|b1|a2", "|b1|a2|a3", "|b1|a2|b3", "|b1|a2|a3|m", "|b1|a2|b3|m"}));
}

TEST_F(Instances, RemovingAndDeletingInstancesKeepsTheOthers) {
    ASSERT_TRUE(mel("parent -rm \"|a1|a2|b3|m\";").ok);
    MDagPathArray paths;
    MDagPath::getAllPathsTo(nodeNamed("m"), paths);
    ASSERT_EQ(paths.length(), 2u);
    EXPECT_EQ(paths[1].fullPathName().str(), "|b1|a2|a3|m");

    // Taking away the first instance makes the next one the first.
    ASSERT_TRUE(mel("parent -rm \"|a1|a2\";").ok);
    MDagPath::getAllPathsTo(nodeNamed("m"), paths);
    ASSERT_EQ(paths.length(), 1u);
    EXPECT_EQ(paths[0].fullPathName().str(), "|b1|a2|a3|m");
    EXPECT_FALSE(paths[0].isInstanced());
    EXPECT_DOUBLE_EQ(paths[0].inclusiveMatrix()(3, 0), 10);

    // Deleting a parent of an instanced node leaves it below the others.
    ASSERT_TRUE(mel("parent -s -nc -r -add \"|b1|a2\" a1; delete b1;").ok);
    MDagPath::getAllPathsTo(nodeNamed("a2"), paths);
    ASSERT_EQ(paths.length(), 1u);
    EXPECT_EQ(paths[0].fullPathName().str(), "|a1|a2");
    EXPECT_FALSE(nodeNamed("m").isNull());

    // The last instance taken away takes the node with it.
    ASSERT_TRUE(mel("parent -rm \"|a1|a2|a3|m\";").ok);
    EXPECT_TRUE(nodeNamed("m").isNull());
}

TEST_F(Instances, RefusesLoopsAndDuplicates) {
    EXPECT_FALSE(mel("parent -add a1 \"|a1|a2|a3\";").ok);  // below itself
    EXPECT_FALSE(mel("parent -add \"|a1|a2\" a1;").ok);     // already there
    EXPECT_FALSE(mel("parent -add m;").ok);                 // nowhere to go
    EXPECT_FALSE(mel("parent -rm \"|b3|nothing\";").ok);
}

}  // namespace

namespace {

// Nodes below a shape (an image plane under a camera shape) are the shape's
// underworld: the iterator enters it only when told to.
TEST(Underworld, DagIteratorEntersOnlyWhenAsked) {
    host::initialize();
    ASSERT_TRUE(mel("file -f -new; createNode transform -n cam; createNode camera -n camShape -p cam;"
                    "createNode transform -n plane -p camShape; createNode transform -n inner -p plane;")
                    .ok);
    auto visit = [](bool under) {
        std::vector<std::string> seen;
        MItDag it;
        it.traverseUnderWorld(under);
        it.reset(nodeNamed("cam"));
        for (; !it.isDone(); it.next()) seen.push_back(it.partialPathName().str());
        return seen;
    };
    EXPECT_EQ(visit(false), (std::vector<std::string>{"cam", "camShape"}));
    EXPECT_EQ(visit(true), (std::vector<std::string>{"cam", "camShape", "plane", "inner"}));
    MFnDagNode plane(nodeNamed("plane"));
    EXPECT_EQ(MFnDagNode(plane.parent(0)).name().str(), "camShape");
    mel("file -f -new;");
}

}  // namespace
