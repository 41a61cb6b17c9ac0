/*
 * Defines the star-field shape node and the plug-in data type that carries its stars through a
 * scene file. Setting inputMesh or density runs generate, which walks the named node's DAG and
 * scatters stars over each triangle in proportion to the face's red colour, the density and the
 * area, storing them in geometry_. The colour and weight attributes live in members, and the
 * colour text that getInternalValue writes is the same "r, g, b" form that setInternalValue
 * parses. starList passes geometry_ out and back in as a StarFieldData, whose readASCII and
 * writeASCII give the stars their text form in saved scenes.
 */
#include "StarFieldMayaObj.h"

#include <maya/MArgList.h>
#include <maya/MColorArray.h>
#include <maya/MDataHandle.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPluginData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MGlobal.h>
#include <maya/MItDag.h>
#include <maya/MItMeshPolygon.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

// ---------------------------------------------------------------- StarFieldData

const MTypeId StarFieldData::s_id(0x80777);
const char* const StarFieldData::s_typeName = "StarFieldData";

StarFieldData::StarFieldData() = default;
StarFieldData::~StarFieldData() = default;
void* StarFieldData::creator() { return new StarFieldData(); }
MTypeId StarFieldData::typeId() const { return s_id; }
MString StarFieldData::name() const { return MString(s_typeName); }

// A source of any other data type leaves this one unchanged.
void StarFieldData::copy(const MPxData& src) {
    if (const auto* o = dynamic_cast<const StarFieldData*>(&src)) field_ = o->field_;
}

namespace {

// A whole word as a finite number; false for anything else.
bool numberWord(const MString& w, double& out) {
    // Words longer than 64 characters are refused before parsing; the end-pointer check rejects
    // trailing text such as "1.5x", and isfinite and ERANGE reject infinities, NaN and results
    // that strtod reports as out of range.
    const std::string& s = w.str();
    if (s.empty() || s.size() > 64) return false;
    char* end = nullptr;
    // errno is cleared first because strtod only ever sets it, and a value left over from an
    // earlier call would otherwise fail a good word.
    errno = 0;
    out = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(out) && errno != ERANGE;
}

// Writes the string between double quotes, escaping quotes and backslashes, spelling newline and
// tab as \n and \t, and turning other control characters into spaces.
void quoted(std::ostream& out, const std::string& s) {
    out << '"';
    for (char c : s) {
        if (c == '"' || c == '\\') out << '\\' << c;
        else if (c == '\n') out << "\\n";
        else if (c == '\t') out << "\\t";
        else if (static_cast<unsigned char>(c) < 0x20 || c == ' ') out << ' ';  // no other control text in a word
        else out << c;
    }
    out << '"';
}

}  // namespace

// Parses into a local StarField and assigns field_ only after every star has been read, so a
// failed read leaves the previous stars in place.
MStatus StarFieldData::readASCII(const MArgList& args, unsigned& endOfTheLastParsedElement) {
    const unsigned n = args.length();
    if (n < 2) {
        std::cerr << "StarFieldData: the star list needs a mesh name and a star count." << std::endl;
        return MStatus::kFailure;
    }
    const std::string name = args.asString(0).str();
    double countValue = 0;
    // The count must be a whole, non-negative finite number: "3" passes, while "2.5", "-1" and
    // "1e400" fail.
    if (!numberWord(args.asString(1), countValue) || countValue < 0 || countValue != std::floor(countValue)) {
        std::cerr << "StarFieldData: the star count '" << args.asString(1).str() << "' is not a count." << std::endl;
        return MStatus::kFailure;
    }
    // The words must be there before anything is reserved for them.
    if (countValue > (n - 2) / 7.0) {
        // Each star takes seven words after the name and the count, so 16 words in all (14 after
        // those two) hold at most 2 stars, and announcing 3 stops here.
        std::cerr << "StarFieldData: the star list announces " << countValue << " stars but holds " << (n - 2) / 7
                  << "." << std::endl;
        return MStatus::kFailure;
    }
    const std::size_t count = static_cast<std::size_t>(countValue);
    StarField f;
    f.setInputMesh(name);
    f.reserve(count);
    // at walks the argument words, and the first star's numbers start at word 2.
    unsigned at = 2;
    for (std::size_t i = 0; i < count; ++i) {
        // Filled in the order position x, y, z, then colour r, g, b, then size, which is the order
        // writeASCII prints them.
        double v[7];
        for (double& x : v) {
            if (!numberWord(args.asString(at), x)) {
                std::cerr << "StarFieldData: word " << at + 1 << " of the star list ('" << args.asString(at).str()
                          << "') is not a number." << std::endl;
                return MStatus::kFailure;
            }
            ++at;
        }
        StarField::Star s;
        s.position = Vec3(v[0], v[1], v[2]);
        s.color = Vec3(v[3], v[4], v[5]);
        s.size = v[6];
        f.addStar(s);
    }
    field_ = std::move(f);
    // Reports the index of the last word consumed: with one star that is word 8, and with zero
    // stars it is the count word, 1.
    endOfTheLastParsedElement = at - 1;
    return MStatus::kSuccess;
}

// Prints the quoted mesh name, the star count and then seven numbers per star, the layout that
// readASCII expects.
MStatus StarFieldData::writeASCII(std::ostream& out) {
    quoted(out, field_.getInputMesh());
    const auto& stars = field_.getStarList();
    out << ' ' << stars.size();
    char buf[40];
    auto num = [&](double v) {
        // %.17g prints enough significant digits for a double to read back as the same value, and
        // 40 bytes hold the longest such number plus its leading space.
        std::snprintf(buf, sizeof buf, " %.17g", v);
        out << buf;
    };
    for (const StarField::Star& s : stars) {
        num(s.position.x); num(s.position.y); num(s.position.z);
        num(s.color.x); num(s.color.y); num(s.color.z);
        num(s.size);
    }
    // If the stream went bad during any of the writes, the result is a failure status.
    return out ? MStatus::kSuccess : MStatus::kFailure;
}

// ---------------------------------------------------------------- StarFieldMayaObj

const MTypeId StarFieldMayaObj::s_id(0x33334);
MObject StarFieldMayaObj::s_inputMesh;
MObject StarFieldMayaObj::s_density;
MObject StarFieldMayaObj::s_color[4];
MObject StarFieldMayaObj::s_colorWeight[4];
MObject StarFieldMayaObj::s_sizeWeight[3];
MObject StarFieldMayaObj::s_starList;

namespace {
// The three sizes are picked by the three size weights in order. The two weight tables are the
// attribute defaults that initialize uses.
const double kSizes[3] = {1.0, 2.0, 3.0};
const float kColorWeights[4] = {0.4f, 0.2f, 0.1f, 0.2f};
const float kSizeWeights[3] = {0.6f, 0.3f, 0.1f};

// The C library's generator, unseeded here; its range is 0 ... RAND_MAX
// (32767 on the original platform, far more elsewhere).
double unitRand() { return static_cast<double>(std::rand()) / RAND_MAX; }
}  // namespace

// The four default star colours. Alpha stays 1, and setInternalValue keeps it when it replaces a
// colour's RGB.
StarFieldMayaObj::StarFieldMayaObj() {
    colors_[0] = MColor(1.0f, 1.0f, 1.0f, 1.0f);
    colors_[1] = MColor(0.5f, 0.2f, 0.2f, 1.0f);
    colors_[2] = MColor(0.5f, 0.5f, 0.2f, 1.0f);
    colors_[3] = MColor(0.2f, 0.2f, 0.5f, 1.0f);
}

// Default-constructs the base class, then copies the star field, density, colours and weights
// through operator=.
StarFieldMayaObj::StarFieldMayaObj(const StarFieldMayaObj& o) : MPxSurfaceShape() { *this = o; }

StarFieldMayaObj& StarFieldMayaObj::operator=(const StarFieldMayaObj& o) {
    if (this == &o) return *this;
    geometry_ = o.geometry_;
    density_ = o.density_;
    for (int i = 0; i < 4; ++i) {
        colors_[i] = o.colors_[i];
        colorWeights_[i] = o.colorWeights_[i];
    }
    for (int i = 0; i < 3; ++i) sizeWeights_[i] = o.sizeWeights_[i];
    return *this;
}

StarFieldMayaObj::~StarFieldMayaObj() = default;

void* StarFieldMayaObj::creator() { return new StarFieldMayaObj(); }

// Every attribute is marked internal, so its value lives in members that are read and written
// through getInternalValue and setInternalValue rather than in the data block.
MStatus StarFieldMayaObj::initialize() {
    MStatus st;
    MFnTypedAttribute typed;
    MFnNumericAttribute numeric;
    auto add = [](const MObject& a) {
        MStatus s = addAttribute(a);
        if (s.error()) s.perror("StarFieldMayaObj::initialize");
    };
    auto flags = [](MFnAttribute& fn, bool readable, bool storable, bool keyable) {
        fn.setReadable(readable);
        fn.setWritable(true);
        fn.setStorable(storable);
        fn.setKeyable(keyable);
        fn.setInternal(true);
        fn.setHidden(false);
    };

    // inputMesh is write-only and not stored; only its effect, the generated stars, reaches the
    // scene, through starList.
    s_inputMesh = typed.create("inputMesh", "in", MFnData::kString, &st);
    if (st.error()) return st;
    flags(typed, false, false, false);
    add(s_inputMesh);

    s_density = numeric.create("density", "de", MFnNumericData::kFloat, 25.0, &st);
    if (st.error()) return st;
    flags(numeric, true, true, true);
    add(s_density);

    // Creates color1…color4 (c1…c4), then color1Weight…color4Weight (cw1…cw4), then
    // size1Weight…size3Weight (sw1…sw3).
    char longName[32], shortName[16];
    for (int i = 0; i < 4; ++i) {
        std::snprintf(longName, sizeof longName, "color%d", i + 1);
        std::snprintf(shortName, sizeof shortName, "c%d", i + 1);
        s_color[i] = typed.create(longName, shortName, MFnData::kString, &st);
        if (st.error()) return st;
        flags(typed, true, true, true);
        add(s_color[i]);
    }
    for (int i = 0; i < 4; ++i) {
        std::snprintf(longName, sizeof longName, "color%dWeight", i + 1);
        std::snprintf(shortName, sizeof shortName, "cw%d", i + 1);
        s_colorWeight[i] = numeric.create(longName, shortName, MFnNumericData::kFloat, kColorWeights[i], &st);
        if (st.error()) return st;
        flags(numeric, true, true, true);
        add(s_colorWeight[i]);
    }
    for (int i = 0; i < 3; ++i) {
        std::snprintf(longName, sizeof longName, "size%dWeight", i + 1);
        std::snprintf(shortName, sizeof shortName, "sw%d", i + 1);
        s_sizeWeight[i] = numeric.create(longName, shortName, MFnNumericData::kFloat, kSizeWeights[i], &st);
        if (st.error()) return st;
        flags(numeric, true, true, true);
        add(s_sizeWeight[i]);
    }

    // starList is readable and storable, so the stars are written with the scene and come back on
    // load through setInternalValue.
    s_starList = typed.create("starList", "sl", StarFieldData::s_id, MObject::kNullObj, &st);
    if (st.error()) return st;
    flags(typed, true, true, false);
    add(s_starList);
    return MStatus::kSuccess;
}

StarFieldMayaObj* StarFieldMayaObj::asStarFieldMayaObj(const MObject& node) {
    MStatus st;
    MFnDependencyNode fn(node, &st);
    if (st.error()) {
        std::cerr << "Error: unable to extract star field from dependency node." << std::endl;
        return nullptr;
    }
    MPxNode* user = fn.userNode(&st);
    if (st.error() || !user) {
        std::cerr << "Error: unable to extract user defined star field node." << std::endl;
        return nullptr;
    }
    // Other plug-in nodes may carry the same attribute names; only our type counts.
    if (user->typeId() != s_id) return nullptr;
    return dynamic_cast<StarFieldMayaObj*>(user);
}

void StarFieldMayaObj::postConstructor() {
    MFnDependencyNode fn(thisMObject());
    // Only the host's automatic name is replaced: a name given at creation
    // (a scene file naming its nodes) must stay, or the file's later
    // statements would miss the node.
    const std::string current = fn.name().str();
    const std::string typeName = fn.typeName().str();
    // A name counts as automatic when it is the type name followed only by digits: with type name
    // T, both "T3" and "T" count, while "mySky" does not.
    const bool automatic = current.compare(0, typeName.size(), typeName) == 0 &&
                           current.find_first_not_of("0123456789", typeName.size()) == std::string::npos;
    // The trailing # lets the host fill in a number, so each node gets a distinct name.
    if (automatic) fn.setName("StarFieldMayaObjShape#");
    setRenderable(true);
}

// Nothing is computed in the data block; kUnknownParameter tells the host that this node does not
// handle the plug.
MStatus StarFieldMayaObj::compute(const MPlug&, MDataBlock&) { return MStatus::kUnknownParameter; }

MStatus StarFieldMayaObj::connectionMade(const MPlug&, const MPlug&, bool) { return MStatus::kUnknownParameter; }

bool StarFieldMayaObj::isBounded() const { return true; }

MBoundingBox StarFieldMayaObj::boundingBox() const {
    Vec3 d = geometry_.getBBox().Max() - geometry_.getBBox().Min();
    return MBoundingBox(MPoint(-d.x / 2, -d.y / 2, -d.z / 2), MPoint(d.x / 2, d.y / 2, d.z / 2));
}

// Answers reads of the internal attributes from members; any plug not listed here falls through to
// the base class.
bool StarFieldMayaObj::getInternalValue(const MPlug& plug, MDataHandle& handle) {
    if (plug == s_starList) {
        MStatus st;
        // Each read of starList builds a new data object holding a copy of geometry_, so the value
        // handed out does not follow later regenerations.
        MFnPluginData fn;
        MObject data = fn.create(StarFieldData::s_id, &st);
        if (st.error()) {
            std::cerr << "compute : error creating Cached StarFieldData" << std::endl;
            return false;
        }
        auto* sf = dynamic_cast<StarFieldData*>(fn.data(&st));
        if (st.error() || !sf) {
            std::cerr << " error gettin proxy cached StarFieldData object" << std::endl;
            return false;
        }
        sf->starField() = geometry_;
        if (handle.set(data).error()) std::perror("Error: StarFieldMayaObj::getInternalValue");
        return true;
    }
    if (plug == s_density) {
        handle.set(density_);
        return true;
    }
    for (int i = 0; i < 4; ++i) {
        if (plug == s_color[i]) {
            char text[128];
            // Two decimals per channel, as in "0.50, 0.20, 0.20", which is the comma-separated
            // text that setInternalValue splits.
            std::snprintf(text, sizeof text, "%.2f, %.2f, %.2f", colors_[i].r, colors_[i].g, colors_[i].b);
            handle.set(MString(text));
            return true;
        }
        if (plug == s_colorWeight[i]) {
            handle.set(colorWeights_[i]);
            return true;
        }
    }
    for (int i = 0; i < 3; ++i) {
        if (plug == s_sizeWeight[i]) {
            handle.set(sizeWeights_[i]);
            return true;
        }
    }
    return MPxSurfaceShape::getInternalValue(plug, handle);
}

// Stores the new value in the member it belongs to, then always hands the plug to the base class
// as well.
bool StarFieldMayaObj::setInternalValue(const MPlug& plug, const MDataHandle& handle) {
    if (plug == s_inputMesh) {
        // A new mesh name regenerates at once. An empty or unknown name returns before geometry_
        // is reset, so the old stars stay.
        generate(handle.asString());
    } else if (plug == s_starList) {
        MFnPluginData fn(handle.data());
        // Data of another type is ignored, and geometry_ stays as it was.
        if (const auto* sf = dynamic_cast<const StarFieldData*>(fn.constData())) geometry_ = sf->starField();
    } else if (plug == s_density) {
        density_ = handle.asFloat();
        // A density change regenerates from the stored mesh name. Before any mesh has been set
        // that name is empty, so nothing changes.
        generate(MString(geometry_.getInputMesh()));
    } else {
        bool done = false;
        for (int i = 0; i < 4 && !done; ++i) {
            if (plug == s_color[i]) {
                std::string text = handle.asString().str();
                std::vector<std::string> parts;
                std::size_t start = 0;
                // Splits at every comma: "1, 0.5, 0" gives three parts, "1,2" gives two and ""
                // gives one.
                for (;;) {
                    std::size_t comma = text.find(',', start);
                    parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
                    if (comma == std::string::npos) break;
                    start = comma + 1;
                }
                // A number no float holds (or NaN) makes the text malformed.
                double rgb[3] = {0, 0, 0};
                bool fits = parts.size() == 3;
                for (std::size_t k = 0; fits && k < 3; ++k) {
                    // atof turns unreadable text into 0, so only the part count and the float
                    // range can reject a colour; a rejected colour keeps its old value.
                    rgb[k] = std::atof(parts[k].c_str());
                    fits = std::fabs(rgb[k]) <= std::numeric_limits<float>::max();
                }
                if (fits) colors_[i] = MColor(float(rgb[0]), float(rgb[1]), float(rgb[2]), colors_[i].a);
                done = true;
            } else if (plug == s_colorWeight[i]) {
                colorWeights_[i] = handle.asFloat();
                done = true;
            }
        }
        for (int i = 0; i < 3 && !done; ++i) {
            if (plug == s_sizeWeight[i]) {
                sizeWeights_[i] = handle.asFloat();
                done = true;
            }
        }
    }
    return MPxSurfaceShape::setInternalValue(plug, handle);
}

// Clears the star list only after the name resolves, then adds stars from every non-intermediate
// mesh found depth-first under each selected node.
MStatus StarFieldMayaObj::generate(const MString& meshName) {
    if (meshName.length() == 0) return MStatus::kFailure;
    MSelectionList list;
    if (MGlobal::getSelectionListByName(meshName, list).error()) {
        std::cerr << "Error: input mesh (" << meshName.str() << ") not found." << std::endl;
        return MStatus::kFailure;
    }
    geometry_.reset();
    geometry_.setInputMesh(meshName.str());
    // Scaling each weight set to sum to 1 lets the roulette picks in buildStarField span the whole
    // range of unitRand.
    normalizeWeights();

    int total = 0;
    for (unsigned i = 0; i < list.length(); ++i) {
        MObject item;
        if (list.getDependNode(i, item).error()) continue;
        MItDag it;
        if (it.reset(item, MItDag::kDepthFirst).error()) continue;
        for (; !it.isDone(); it.next()) {
            MObject node = it.currentItem();
            MFnDagNode dag(node);
            if (dag.isIntermediateObject() || !node.hasFn(MFn::kMesh)) continue;
            MDagPath path;
            if (it.getPath(path).error()) {
                std::cerr << "Failure getting DAG path." << std::endl;
                return MStatus::kFailure;
            }
            int count = 0;
            buildStarField(path, count);
            total += count;
        }
    }
    std::cerr << "generate: " << total << " stars.\n";
    return MStatus::kSuccess;
}

// count receives the number of stars added for this path. It stays 0 when the mesh is not all
// triangles or its data cannot be read.
MStatus StarFieldMayaObj::buildStarField(const MDagPath& path, int& count) {
    count = 0;
    if (!isTriangulatedMesh(path)) {
        MGlobal::displayError("Input mesh must be triangulated.");
        std::cerr << "Error: input mesh must be triangulated.\n";
        return MStatus::kFailure;
    }
    MStatus st;
    MFnMesh mesh(path, &st);
    if (st.error()) {
        std::cerr << "Failure in MFnMesh initialization.\n";
        return st;
    }
    MColorArray colors;
    if (mesh.getColors(colors).error()) {
        std::cerr << "Unable to retrieve color array.\n";
        return MStatus::kFailure;
    }
    MPointArray points;
    if (mesh.getPoints(points, MSpace::kObject).error()) {
        std::cerr << "Unable to retrieve point array.\n";
        return MStatus::kFailure;
    }
    MItMeshPolygon poly(path, MObject::kNullObj, &st);
    if (st.error()) {
        std::cerr << "Failure in MItMeshPolygon initialization.\n";
        return st;
    }
    for (; !poly.isDone(); poly.next()) {
        double area = 0;
        poly.getArea(area, MSpace::kObject);
        MColor c;
        poly.getColor(c);
        // The expected number of stars scales with the face's red colour, the density and the
        // area, and the fractional part becomes one more star with that probability. For example,
        // red 0.5, density 25 and area 0.3 give 3.75: three stars, plus a fourth when unitRand is
        // below 0.75.
        const double expected = c.r * density_ * area;
        int n = static_cast<int>(expected);
        const double f = expected - n;
        if (unitRand() < f) ++n;
        const int i0 = poly.vertexIndex(0), i1 = poly.vertexIndex(1), i2 = poly.vertexIndex(2);
        const int np = static_cast<int>(points.length());
        // A triangle whose corner numbers fall outside the point array is skipped and adds nothing
        // to count.
        if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= np || i1 >= np || i2 >= np) continue;
        const MPoint p0 = points[i0], p1 = points[i1], p2 = points[i2];
        for (int k = 0; k < n; ++k) {
            StarField::Star s;
            // a, b and cc are non-negative and sum to 1, so the blend of the three corners lies
            // inside the triangle.
            const double a = unitRand();
            const double b = unitRand() * (1.0 - a);
            const double cc = 1.0 - a - b;
            s.position = Vec3(a * p0.x + b * p1.x + cc * p2.x, a * p0.y + b * p1.y + cc * p2.y,
                              a * p0.z + b * p1.z + cc * p2.z);
            // Roulette pick over the normalised colour weights. With weights 0.44, 0.22, 0.11,
            // 0.22 and r = 0.5, the first weight fails, r drops to 0.06, and the second colour is
            // taken.
            double r = unitRand();
            bool taken = false;
            for (int i = 0; i < 4; ++i) {
                if (colorWeights_[i] >= r) {
                    s.color = Vec3(colors_[i].r, colors_[i].g, colors_[i].b);
                    taken = true;
                    break;
                }
                r -= colorWeights_[i];
            }
            // When rounding or all-zero weights leave r beyond every weight, the first colour is
            // used.
            if (!taken) s.color = Vec3(colors_[0].r, colors_[0].g, colors_[0].b);
            r = unitRand();
            // Size falls back to 1.0 in the same case; otherwise the same roulette picks from
            // kSizes.
            s.size = 1.0;
            for (int i = 0; i < 3; ++i) {
                if (sizeWeights_[i] >= r) {
                    s.size = kSizes[i];
                    break;
                }
                r -= sizeWeights_[i];
            }
            geometry_.addStar(s);
        }
        count += n;
    }
    return MStatus::kSuccess;
}

// Reports whether every face has exactly three vertices; a single quad or larger face makes the
// result false.
bool StarFieldMayaObj::isTriangulatedMesh(const MDagPath& path) {
    MStatus st;
    MFnMesh mesh(path, &st);
    if (st.error()) {
        std::cerr << "Failure in MFnMesh initialization.\n";
        return true;
    }
    MItMeshPolygon poly(path, MObject::kNullObj, &st);
    if (st.error()) {
        std::cerr << "Failure in MItMeshPolygon initialization.\n";
        return true;
    }
    for (; !poly.isDone(); poly.next())
        if (poly.polygonVertexCount() != 3) return false;
    return true;
}

// Divides each weight set by its sum so that it adds up to 1. A set whose sum is zero or less is
// left unchanged.
void StarFieldMayaObj::normalizeWeights() {
    float sum = 0;
    for (float w : colorWeights_) sum += w;
    if (sum > 0)
        for (float& w : colorWeights_) w /= sum;
    sum = 0;
    for (float w : sizeWeights_) sum += w;
    if (sum > 0)
        for (float& w : sizeWeights_) w /= sum;
}

namespace {
// Sets one weight, clamped to 0…1, and rescales the others so the set sums to 1 if it did before.
// For weights 0.6, 0.3, 0.1 with index 0 set to 0.2, the others sum to 0.4 and are scaled by
// 0.8/0.4 = 2, giving 0.2, 0.6, 0.2.
template <int N>
void updateWeight(float (&weights)[N], int index, float value) {
    if (index < 0 || index >= N) return;
    float w = value < 0 ? 0.0f : value > 1 ? 1.0f : value;
    const float old = weights[index];
    weights[index] = w;
    // An unchanged value needs no rescale.
    if (w == old) return;
    float others = 0;
    for (int i = 0; i < N; ++i)
        if (i != index) others += weights[i];
    if (others > 0) {
        for (int i = 0; i < N; ++i)
            if (i != index) weights[i] *= (1 - w) / others;
    } else {
        // With every other weight at zero there is nothing to rescale, so the chosen weight takes
        // the whole sum.
        weights[index] = 1;
    }
}
}  // namespace

// Both forward to updateWeight with the matching array; an index outside that array is ignored.
void StarFieldMayaObj::updateColorWeight(int index, float value) { updateWeight(colorWeights_, index, value); }
void StarFieldMayaObj::updateSizeWeight(int index, float value) { updateWeight(sizeWeights_, index, value); }
