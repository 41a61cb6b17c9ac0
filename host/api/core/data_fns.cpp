// Data function sets: values of typed plugs as data objects (matrix, string,
// numeric compounds), created detached and handed to MPlug::setValue or a
// data handle.
#include <maya/MFnData.h>
#include <maya/MFnMatrixData.h>
#include <maya/MFnNumericData.h>
#include <maya/MFnStringData.h>
#include <maya/MTransformationMatrix.h>

#include "api/core/numeric_data.h"
#include "scene/core/scene.h"

using namespace host::scene;

namespace {
// Returns null both for a null MObject and for one whose held object is not a T, so each caller
// can test a single pointer.
template <typename T>
std::shared_ptr<T> dataOf(const MObject& o) {
    return o.isNull() ? nullptr : std::dynamic_pointer_cast<T>(o.object());
}
// Binds the function set, copies the status into st when one is given and returns it as well.
MStatus attach(MFnBase& fn, const MObject& o, MStatus* st) {
    MStatus s = fn.setObject(o);
    if (st) *st = s;
    return s;
}
// A false result always reports kInvalidParameter, never kFailure.
void setStatus(MStatus* st, bool ok) {
    if (st) *st = ok ? MStatus::kSuccess : MStatus::kInvalidParameter;
}
}  // namespace

namespace host::scene {
// Counts the doubles that a value of type t stores: 2, 3 or 4 for compounds, 0 for kInvalid, kLast
// and kAddr (which create refuses), and 1 for every other type; for example, k3Float gives 3.
int NumericData::count(MFnNumericData::Type t) {
    switch (t) {
    case MFnNumericData::k2Short: case MFnNumericData::k2Long: case MFnNumericData::k2Float: case MFnNumericData::k2Double: return 2;
    case MFnNumericData::k3Short: case MFnNumericData::k3Long: case MFnNumericData::k3Float: case MFnNumericData::k3Double: return 3;
    case MFnNumericData::k4Double: return 4;
    case MFnNumericData::kInvalid: case MFnNumericData::kLast: case MFnNumericData::kAddr: return 0;
    default: return 1;
    }
}
}  // namespace host::scene

MFnData::MFnData(const MObject& o, MStatus* st) { attach(*this, o, st); }

// ---------------------------------------------------------------- matrix

MFnMatrixData::MFnMatrixData(const MObject& o, MStatus* st) { attach(*this, o, st); }
MObject MFnMatrixData::create(MStatus* st) { return create(MMatrix(), st); }
// Copies the 16 elements into a fresh MatrixData and attaches the function set to it, so later
// matrix() and set() calls act on this new object.
MObject MFnMatrixData::create(const MMatrix& m, MStatus* st) {
    auto d = std::make_shared<MatrixData>();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) d->value.m[i][j] = m.matrix[i][j];
    obj_ = MObject(d);
    setStatus(st, true);
    return obj_;
}
// A function set not attached to matrix data yields a default MMatrix and kInvalidParameter.
MMatrix MFnMatrixData::matrix(MStatus* st) const {
    auto d = dataOf<MatrixData>(obj_);
    setStatus(st, d != nullptr);
    return d ? MMatrix(d->value.m) : MMatrix();
}
MTransformationMatrix MFnMatrixData::transformation(MStatus* st) const { return MTransformationMatrix(matrix(st)); }
// Writes into the shared data object in place, so every MObject holding it sees the new matrix; an
// object of another kind is left untouched.
MStatus MFnMatrixData::set(const MMatrix& m) {
    auto d = dataOf<MatrixData>(obj_);
    if (!d) return MStatus::kInvalidParameter;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) d->value.m[i][j] = m.matrix[i][j];
    return MStatus::kSuccess;
}

// ---------------------------------------------------------------- string

MFnStringData::MFnStringData(const MObject& o, MStatus* st) { attach(*this, o, st); }
MObject MFnStringData::create(MStatus* st) { return create(MString(), st); }
// Stores the text as a std::string and attaches the function set to the new object.
MObject MFnStringData::create(const MString& s, MStatus* st) {
    auto d = std::make_shared<StringData>();
    d->value = s.str();
    obj_ = MObject(d);
    setStatus(st, true);
    return obj_;
}
MString MFnStringData::string(MStatus* st) const {
    auto d = dataOf<StringData>(obj_);
    setStatus(st, d != nullptr);
    return d ? MString(d->value) : MString();
}
// Changes the existing data object in place, like the matrix set.
MStatus MFnStringData::set(const MString& s) {
    auto d = dataOf<StringData>(obj_);
    if (!d) return MStatus::kInvalidParameter;
    d->value = s.str();
    return MStatus::kSuccess;
}

// ---------------------------------------------------------------- numeric

MFnNumericData::MFnNumericData(const MObject& o, MStatus* st) { attach(*this, o, st); }
// A type whose count is 0 returns a null MObject and leaves obj_ as it was; otherwise the
// components start at zero, so k2Float gives {0, 0}.
MObject MFnNumericData::create(Type t, MStatus* st) {
    int n = NumericData::count(t);
    if (n == 0) {
        setStatus(st, false);
        return MObject();
    }
    auto d = std::make_shared<NumericData>();
    d->type = t;
    d->values.assign(static_cast<size_t>(n), 0.0);
    obj_ = MObject(d);
    setStatus(st, true);
    return obj_;
}
MFnNumericData::Type MFnNumericData::numericType(MStatus* st) const {
    auto d = dataOf<NumericData>(obj_);
    setStatus(st, d != nullptr);
    return d ? d->type : kInvalid;
}

namespace {
// Reads or writes exactly n components; a data object of another size refuses.
template <typename T>
MStatus getN(const MObject& o, std::initializer_list<T*> out) {
    // Values are stored as doubles and cast on the way out, so an int read truncates toward zero.
    // On a size mismatch nothing is written: reading a k3Double object through a two-value getData
    // fails.
    auto d = dataOf<NumericData>(o);
    if (!d || d->values.size() != out.size()) return MStatus::kInvalidParameter;
    size_t i = 0;
    for (T* p : out) *p = static_cast<T>(d->values[i++]);
    return MStatus::kSuccess;
}
MStatus setN(const MObject& o, std::initializer_list<double> in) {
    auto d = dataOf<NumericData>(o);
    if (!d || d->values.size() != in.size()) return MStatus::kInvalidParameter;
    // Replaces all components at once; the size check above guarantees that the count stays equal
    // to the type's.
    d->values.assign(in.begin(), in.end());
    return MStatus::kSuccess;
}
}  // namespace

// Each overload chooses its component count by its number of arguments, and getN checks that count
// against the stored one.
MStatus MFnNumericData::getData(double& a, double& b) const { return getN<double>(obj_, {&a, &b}); }
MStatus MFnNumericData::getData(double& a, double& b, double& c) const { return getN<double>(obj_, {&a, &b, &c}); }
MStatus MFnNumericData::getData(float& a, float& b) const { return getN<float>(obj_, {&a, &b}); }
MStatus MFnNumericData::getData(float& a, float& b, float& c) const { return getN<float>(obj_, {&a, &b, &c}); }
MStatus MFnNumericData::getData(int& a, int& b) const { return getN<int>(obj_, {&a, &b}); }
MStatus MFnNumericData::getData(int& a, int& b, int& c) const { return getN<int>(obj_, {&a, &b, &c}); }
MStatus MFnNumericData::setData(double a, double b) { return setN(obj_, {a, b}); }
MStatus MFnNumericData::setData(double a, double b, double c) { return setN(obj_, {a, b, c}); }
MStatus MFnNumericData::setData(float a, float b) { return setN(obj_, {a, b}); }
MStatus MFnNumericData::setData(float a, float b, float c) { return setN(obj_, {a, b, c}); }
// Ints are widened to double, the only form in which NumericData keeps values.
MStatus MFnNumericData::setData(int a, int b) { return setN(obj_, {double(a), double(b)}); }
MStatus MFnNumericData::setData(int a, int b, int c) { return setN(obj_, {double(a), double(b), double(c)}); }
