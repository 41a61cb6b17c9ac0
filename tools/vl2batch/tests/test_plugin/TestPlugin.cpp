// A plug-in used only by the tests: a translator that writes the DAG with
// world positions (and reads such a file back as locators' transforms), and
// a command with a syntax; a surface shape and a locator with the node hooks
// (internal values, compute over an array input, bounds), and a command that
// reports a DAG node's bounds.
#include <maya/MArgDatabase.h>
#include <maya/MArrayDataHandle.h>
#include <maya/MBoundingBox.h>
#include <maya/MDataBlock.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MPxSurfaceShape.h>
#include <maya/MSelectionList.h>
#include <maya/MDagPath.h>
#include <maya/MFileObject.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>
#include <maya/MItDag.h>
#include <maya/MMatrix.h>
#include <maya/MPxCommand.h>
#include <maya/MPxFileTranslator.h>
#include <maya/MSyntax.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// Registered as "dagList". The writer lists every non-default transform with its world position,
// after an options line and a mode line. The reader accepts only files whose first line is
// DAGLIST.
class DagListTranslator : public MPxFileTranslator {
public:
    static void* creator() { return new DagListTranslator; }

    MStatus writer(const MFileObject& file, const MString& options, FileAccessMode mode) override {
        std::ofstream out(file.fullName().asChar());
        if (!out) return MStatus::kFailure;
        // The options string and the numeric access mode come first so the tests can see what
        // vl2batch passed. The tests expect 4 for a whole-scene export and 5 with -selected.
        out << "options " << options.asChar() << "\n";
        out << "mode " << static_cast<int>(mode) << "\n";
        MItDag it(MItDag::kDepthFirst, MFn::kTransform);
        for (; !it.isDone(); it.next()) {
            MDagPath path;
            it.getPath(path);
            MFnDagNode fn(path);
            // Default nodes such as the startup cameras are left out, so only transforms the
            // script made appear.
            if (fn.isDefaultNode()) continue;
            MMatrix m = path.inclusiveMatrix();
            // The inclusive (world) matrix keeps its translation in row 3. For b at 10 0 0 under a
            // at 1 2 3, this prints 11 2 3.
            out << path.fullPathName().asChar() << " " << m(3, 0) << " " << m(3, 1) << " " << m(3, 2) << "\n";
        }
        // Checking the stream after the loop makes a write error on any line fail the export.
        return out ? MStatus::kSuccess : MStatus::kFailure;
    }

    // Each "name x y z" line becomes a transform at that position.
    MStatus reader(const MFileObject& file, const MString&, FileAccessMode) override {
        std::ifstream in(file.fullName().asChar());
        if (!in) return MStatus::kFailure;
        std::string line;
        std::getline(in, line);
        // The first line must be exactly DAGLIST; anything else fails the import before any node
        // is made.
        if (line != "DAGLIST") return MStatus::kFailure;
        while (std::getline(in, line)) {
            std::istringstream ls(line);
            std::string name;
            double x, y, z;
            // A line with fewer than four fields, or a non-number among them, fails the whole
            // import.
            if (!(ls >> name >> x >> y >> z)) return MStatus::kFailure;
            std::ostringstream mel;
            mel << "createNode transform -n \"" << name << "\"; setAttr \"" << name << ".t\" " << x << " " << y
                << " " << z << ";";
            // A MEL command that fails stops the import at that line.
            if (MGlobal::executeCommand(MString(mel.str().c_str())).error()) return MStatus::kFailure;
        }
        return MStatus::kSuccess;
    }

    bool haveReadMethod() const override { return true; }
    bool haveWriteMethod() const override { return true; }
    MString defaultExtension() const override { return "dagl"; }
    MFileKind identifyFile(const MFileObject&, const char* buffer, short size) const override {
        // Only the first 7 bytes the host offers are examined, and buffers shorter than that are
        // never claimed.
        return size >= 7 && std::string(buffer, 7) == "DAGLIST" ? kIsMyFileType : kNotMyFileType;
    }
};

// testGreet [-n/-name S] [-r/-repeat N] words...: returns a greeting per word.
class GreetCommand : public MPxCommand {
public:
    static void* creator() { return new GreetCommand; }
    // "-n" takes a string and "-r" an integer, and any number of plain words, including none,
    // follow as objects.
    static MSyntax newSyntax() {
        MSyntax s;
        s.addFlag("-n", "-name", MSyntax::kString);
        s.addFlag("-r", "-repeat", MSyntax::kLong);
        s.setObjectType(MSyntax::kStringObjects, 0);
        return s;
    }
    MStatus doIt(const MArgList& args) override {
        MStatus st;
        MArgDatabase db(syntax(), args, &st);
        // An unknown flag or a wrong argument type fails here. The tests expect the text "Invalid
        // flag '-bogus'".
        if (st.error()) {
            displayError(db.errorText());
            return st;
        }
        MString who = "world";
        if (db.isFlagSet("-n")) db.getFlagArgument("-n", 0, who);
        int repeat = 1;
        if (db.isFlagSet("-r")) db.getFlagArgument("-r", 0, repeat);
        if (repeat < 0) {
            displayError("testGreet: -repeat must not be negative");
            return MStatus::kInvalidParameter;
        }
        MStringArray objects;
        db.getObjects(objects);
        clearResult();
        // The result is repeat copies of "hello who" followed by one "hi word" per object. For
        // example, -n Ann -r 2 x y gives "hello Ann" twice, then "hi x" and "hi y". With -r 0,
        // only the per-word greetings remain.
        for (int i = 0; i < repeat; ++i) appendToResult(MString("hello ") + who);
        for (const MString& o : objects) appendToResult(MString("hi ") + o);
        return MStatus::kSuccess;
    }
};

// testBlob: a sphere-like shape. "radius" is an internal value the node keeps
// itself (negative radii become 0); "total" sums the "weights" array and
// scales it by the radius.
class BlobShape : public MPxSurfaceShape {
public:
    static const MTypeId id;
    static MObject radius, weights, total;
    static void* creator() { return new BlobShape; }
    // radius is internal, so the get/setInternalValue overrides handle it. total is output-only
    // and not saved. The two affects links make a change to radius or to any weights element mark
    // total dirty, so the next read recomputes it.
    static MStatus initialize() {
        MFnNumericAttribute n;
        radius = n.create("radius", "rad", MFnNumericData::kDouble, 1.0);
        n.setInternal(true);
        weights = n.create("weights", "wt", MFnNumericData::kDouble, 0.0);
        n.setArray(true);
        total = n.create("total", "tot", MFnNumericData::kDouble, 0.0);
        n.setWritable(false);
        n.setStorable(false);
        // Stops at the first attribute that fails to add.
        for (MObject* a : {&radius, &weights, &total}) {
            MStatus st = addAttribute(*a);
            if (st.error()) return st;
        }
        attributeAffects(radius, total);
        attributeAffects(weights, total);
        return MStatus::kSuccess;
    }
    // Sets the kept radius to the attribute's default of 1.0 and records that construction
    // finished.
    void postConstructor() override { radius_ = 1.0; constructed_ = true; }
    bool getInternalValue(const MPlug& plug, MDataHandle& h) override {
        if (!(plug == radius)) return MPxSurfaceShape::getInternalValue(plug, h);
        // Until postConstructor runs, the getter reports -100, so reading 1 in the tests shows the
        // hook ran before the first get.
        h.set(constructed_ ? radius_ : -100.0);
        return true;
    }
    bool setInternalValue(const MPlug& plug, const MDataHandle& h) override {
        if (!(plug == radius)) return MPxSurfaceShape::setInternalValue(plug, h);
        double r = h.asDouble();
        // Negatives clamp to 0: setAttr radius -5 reads back as 0.
        radius_ = r < 0 ? 0 : r;
        return true;
    }
    MStatus compute(const MPlug& plug, MDataBlock& data) override {
        // Only total is computed here; every other plug reports kUnknownParameter.
        if (!(plug == total)) return MStatus::kUnknownParameter;
        MStatus st;
        MArrayDataHandle w = data.inputArrayValue(weights, &st);
        if (st.error()) return st;
        double sum = 0;
        for (unsigned i = 0; i < w.elementCount(); ++i, w.next())
            sum += w.inputValue().asDouble() * (w.elementIndex() + 1);
        data.outputValue(total).set(sum * data.inputValue(radius).asDouble());
        // Marking the plug clean lets later reads use the stored value until an input changes.
        data.setClean(plug);
        return MStatus::kSuccess;
    }
    bool isBounded() const override { return true; }
    MBoundingBox boundingBox() const override {
        // A cube of half-width radius_ around the origin: radius 3 gives -3..3 on each axis.
        return MBoundingBox(MPoint(-radius_, -radius_, -radius_), MPoint(radius_, radius_, radius_));
    }

private:
    double radius_ = 0;
    bool constructed_ = false;
};
const MTypeId BlobShape::id(0x7f0101);
MObject BlobShape::radius, BlobShape::weights, BlobShape::total;

// testMarker: a locator 2 units wide, raised 1 unit.
class MarkerLocator : public MPxLocatorNode {
public:
    static const MTypeId id;
    static void* creator() { return new MarkerLocator; }
    static MStatus initialize() { return MStatus::kSuccess; }
    bool isBounded() const override { return true; }
    // x and z span -1..1 and y spans 0..2.
    MBoundingBox boundingBox() const override { return MBoundingBox(MPoint(-1, 0, -1), MPoint(1, 2, 1)); }
};
const MTypeId MarkerLocator::id(0x7f0102);

// testBounds NODE: the node's object-space bounds as min x y z, max x y z.
class BoundsCommand : public MPxCommand {
public:
    static void* creator() { return new BoundsCommand; }
    MStatus doIt(const MArgList& args) override {
        MSelectionList list;
        MObject node;
        // Requires exactly one argument, naming a node that exists; anything else gets the single
        // error below.
        if (args.length() != 1 || list.add(args.asString(0)).error() || list.getDependNode(0, node).error()) {
            displayError("testBounds: give one existing DAG node");
            return MStatus::kInvalidParameter;
        }
        MStatus st;
        // Fails for dependency nodes that are not part of the DAG.
        MFnDagNode fn(node, &st);
        if (st.error()) {
            displayError("testBounds: not a DAG node");
            return st;
        }
        MBoundingBox b = fn.boundingBox();
        clearResult();
        for (const MPoint& p : {b.min(), b.max()})
            for (double v : {p.x, p.y, p.z}) appendToResult(v);
        return MStatus::kSuccess;
    }
};

}  // namespace

MStatus initializePlugin(MObject obj) {
    // The vendor and version are what pluginInfo -vd and -v report.
    MFnPlugin plugin(obj, "Test Vendor", "0.1", "Any");
    // The dagList translator is registered with no icon and no options script; a failure stops
    // loading at once.
    MStatus st = plugin.registerFileTranslator("dagList", nullptr, DagListTranslator::creator, nullptr, "", false);
    if (st.error()) {
        st.perror("registerFileTranslator");
        return st;
    }
    st = plugin.registerCommand("testGreet", GreetCommand::creator, GreetCommand::newSyntax);
    if (st.error()) {
        st.perror("registerCommand testGreet");
        return st;
    }
    st = plugin.registerCommand("testBounds", BoundsCommand::creator);
    // The last three registrations stop at the first failure and share one error message.
    if (!st.error())
        st = plugin.registerShape("testBlob", BlobShape::id, BlobShape::creator, BlobShape::initialize, nullptr);
    if (!st.error())
        st = plugin.registerNode("testMarker", MarkerLocator::id, MarkerLocator::creator, MarkerLocator::initialize,
                                 MPxNode::kLocatorNode);
    if (st.error()) st.perror("register testBounds/testBlob/testMarker");
    return st;
}

MStatus uninitializePlugin(MObject obj) {
    MFnPlugin plugin(obj, "Unknown", "Unknown", "Any");
    MStatus st = plugin.deregisterFileTranslator("dagList");
    if (st.error()) st.perror("deregisterFileTranslator");
    MStatus st2 = plugin.deregisterCommand("testGreet");
    if (st2.error()) st2.perror("deregisterCommand testGreet");
    // Every deregistration is tried even after one fails. The translator's error is returned
    // first; otherwise the last failure among the rest.
    for (MStatus one : {plugin.deregisterCommand("testBounds"), plugin.deregisterNode(BlobShape::id),
                        plugin.deregisterNode(MarkerLocator::id)})
        if (one.error()) st2 = one;
    return st.error() ? st : st2;
}
