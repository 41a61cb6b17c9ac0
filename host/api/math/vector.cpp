// Vectors and points; products with matrices use row vectors.
#include <maya/MFloatMatrix.h>
#include <maya/MFloatPoint.h>
#include <maya/MFloatVector.h>
#include <maya/MEulerRotation.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MQuaternion.h>
#include <maya/MVector.h>
#include <platform/number_casts.h>

#include <algorithm>
#include <cmath>
#include <ostream>

// ---------------------------------------------------------------- MVector

const MVector MVector::zero(0.0, 0.0, 0.0);
const MVector MVector::one(1.0, 1.0, 1.0);
const MVector MVector::xAxis(1.0, 0.0, 0.0);
const MVector MVector::yAxis(0.0, 1.0, 0.0);
const MVector MVector::zAxis(0.0, 0.0, 1.0);
const MVector MVector::xNegAxis(-1.0, 0.0, 0.0);
const MVector MVector::yNegAxis(0.0, -1.0, 0.0);
const MVector MVector::zNegAxis(0.0, 0.0, -1.0);

// The point constructors copy x, y and z as stored and drop w without dividing by it, so a point
// with w = 2 gives its homogeneous coordinates, not its cartesian position.
MVector::MVector(const MFloatVector& v) : x(v.x), y(v.y), z(v.z) {}
MVector::MVector(const MPoint& p) : x(p.x), y(p.y), z(p.z) {}
MVector::MVector(const MFloatPoint& p) : x(p.x), y(p.y), z(p.z) {}

// Row-vector product v * M: each output component dots (x, y, z) with one column of the upper-left
// 3x3, and row 3 is never read, so translation does not move a vector. For example, (1, 0, 0) * M
// gives M's first row: matrix[0][0], matrix[0][1], matrix[0][2].
MVector MVector::operator*(const MMatrix& m) const {
    return MVector(x * m.matrix[0][0] + y * m.matrix[1][0] + z * m.matrix[2][0],
                   x * m.matrix[0][1] + y * m.matrix[1][1] + z * m.matrix[2][1],
                   x * m.matrix[0][2] + y * m.matrix[1][2] + z * m.matrix[2][2]);
}

// Going through the binary operator builds the whole product from the old x, y, z before any
// component is overwritten.
MVector& MVector::operator*=(const MMatrix& m) { return *this = *this * m; }

// Column form M * v dots each row of the 3x3 with v, which equals v * transpose(M); for a
// non-symmetric M this differs from v * M.
MVector operator*(const MMatrix& m, const MVector& v) {
    return MVector(m.matrix[0][0] * v.x + m.matrix[0][1] * v.y + m.matrix[0][2] * v.z,
                   m.matrix[1][0] * v.x + m.matrix[1][1] * v.y + m.matrix[1][2] * v.z,
                   m.matrix[2][0] * v.x + m.matrix[2][1] * v.y + m.matrix[2][2] * v.z);
}

// Both rotation overloads turn the rotation into a matrix and apply the row-vector product, so
// they follow the same convention as operator*(MMatrix).
MVector MVector::rotateBy(const MQuaternion& q) const { return *this * q.asMatrix(); }
MVector MVector::rotateBy(const MEulerRotation& e) const { return *this * e.asMatrix(); }
// kXaxis and kYaxis pick their unit axes and every other value falls through to zAxis; kWaxis then
// returns the vector unchanged before any quaternion is built.
MVector MVector::rotateBy(Axis axis, double angle) const {
    MVector a = axis == kXaxis ? xAxis : axis == kYaxis ? yAxis : zAxis;
    if (axis == kWaxis) return *this;
    return rotateBy(MQuaternion(angle, a));
}
// The quaternion comes from MQuaternion's two-vector constructor, taking this vector toward
// target.
MQuaternion MVector::rotateTo(const MVector& target) const { return MQuaternion(*this, target); }

// d must hold three doubles; the status is kSuccess in every case.
MStatus MVector::get(double d[3]) const {
    d[0] = x; d[1] = y; d[2] = z;
    return MStatus::kSuccess;
}

double MVector::length() const { return std::sqrt(x * x + y * y + z * z); }

// Normalizes a copy, so this vector stays unchanged; a zero vector comes back as zero.
MVector MVector::normal() const {
    MVector r(*this);
    r.normalize();
    return r;
}

// A zero-length vector is left as it is, and the status is kSuccess whether or not the vector was
// scaled.
MStatus MVector::normalize() {
    double l = length();
    if (l > 0.0) { x /= l; y /= l; z /= l; }
    return MStatus::kSuccess;
}

// The cross product (^) gives the sine term and the dot product (*) gives the cosine term, so the
// result lies in [0, pi]. Both terms are zero only when one input has zero length, and that case
// returns 0. Example: (1,0,0) and (0,1,0) give c = 1, d = 0, so the angle is pi/2.
double MVector::angle(const MVector& o) const {
    // atan2 of |a x b| and a.b stays accurate near 0 and pi.
    double c = (*this ^ o).length();
    double d = *this * o;
    if (c == 0.0 && d == 0.0) return 0.0;
    return std::atan2(c, d);
}

// Compares the Euclidean distance, not each component: (0,0,0) and (0.6,0.8,0) are 1 apart, so
// they are equivalent at tol = 1.
bool MVector::isEquivalent(const MVector& o, double tol) const {
    return (*this - o).length() <= tol;
}

// Compares |cos| with 1, so opposite directions count as parallel, and a zero vector counts as
// parallel to anything. tol bounds the cosine, not the angle: tol = 0.01 admits about 8 degrees,
// since cos 8° ≈ 0.990.
bool MVector::isParallel(const MVector& o, double tol) const {
    double la = length(), lb = o.length();
    if (la == 0.0 || lb == 0.0) return true;
    return std::fabs(std::fabs((*this * o) / (la * lb)) - 1.0) <= tol;
}

// Normals go through the inverse-transpose so they stay perpendicular to the transformed surface
// under non-uniform scale; the result is renormalized because that matrix also changes length.
MVector MVector::transformAsNormal(const MMatrix& m) const {
    MVector r = *this * m.inverse().transpose();
    return r.normal();
}

// Prints the form "[x, y, z]".
std::ostream& operator<<(std::ostream& os, const MVector& v) {
    return os << "[" << v.x << ", " << v.y << ", " << v.z << "]";
}

// ----------------------------------------------------------- MFloatVector

const MFloatVector MFloatVector::zero(0.0f, 0.0f, 0.0f);
const MFloatVector MFloatVector::one(1.0f, 1.0f, 1.0f);
const MFloatVector MFloatVector::xAxis(1.0f, 0.0f, 0.0f);
const MFloatVector MFloatVector::yAxis(0.0f, 1.0f, 0.0f);
const MFloatVector MFloatVector::zAxis(0.0f, 0.0f, 1.0f);
const MFloatVector MFloatVector::xNegAxis(-1.0f, 0.0f, 0.0f);
const MFloatVector MFloatVector::yNegAxis(0.0f, -1.0f, 0.0f);
const MFloatVector MFloatVector::zNegAxis(0.0f, 0.0f, -1.0f);

// Each double component is narrowed through vl2platform::toFloat.
MFloatVector::MFloatVector(const MVector& v)
    : x(vl2platform::toFloat(v.x)), y(vl2platform::toFloat(v.y)), z(vl2platform::toFloat(v.z)) {}
// Drops w without dividing by it, the same as the double-precision point conversions.
MFloatVector::MFloatVector(const MFloatPoint& p) : x(p.x), y(p.y), z(p.z) {}

// Same row-vector convention as MVector::operator*(MMatrix), in float: row 3 (translation) is not
// read.
MFloatVector MFloatVector::operator*(const MFloatMatrix& m) const {
    return MFloatVector(x * m.matrix[0][0] + y * m.matrix[1][0] + z * m.matrix[2][0],
                        x * m.matrix[0][1] + y * m.matrix[1][1] + z * m.matrix[2][1],
                        x * m.matrix[0][2] + y * m.matrix[1][2] + z * m.matrix[2][2]);
}
MFloatVector& MFloatVector::operator*=(const MFloatMatrix& m) { return *this = *this * m; }
// Column form, equal to v * transpose(m).
MFloatVector operator*(const MFloatMatrix& m, const MFloatVector& v) {
    return MFloatVector(m.matrix[0][0] * v.x + m.matrix[0][1] * v.y + m.matrix[0][2] * v.z,
                        m.matrix[1][0] * v.x + m.matrix[1][1] * v.y + m.matrix[1][2] * v.z,
                        m.matrix[2][0] * v.x + m.matrix[2][1] * v.y + m.matrix[2][2] * v.z);
}

MStatus MFloatVector::get(float d[3]) const {
    d[0] = x; d[1] = y; d[2] = z;
    return MStatus::kSuccess;
}
// Length is computed in float, so very large components lose precision sooner than in MVector.
float MFloatVector::length() const { return std::sqrt(x * x + y * y + z * z); }
MFloatVector MFloatVector::normal() const {
    MFloatVector r(*this);
    r.normalize();
    return r;
}
MStatus MFloatVector::normalize() {
    float l = length();
    if (l > 0.0f) { x /= l; y /= l; z /= l; }
    return MStatus::kSuccess;
}
// Widens to double and reuses MVector::angle, so the float and double results differ only by
// rounding.
float MFloatVector::angle(const MFloatVector& o) const {
    return static_cast<float>(MVector(*this).angle(MVector(o)));
}
// Euclidean distance, like MVector::isEquivalent, not a per-component test.
bool MFloatVector::isEquivalent(const MFloatVector& o, float tol) const {
    return (*this - o).length() <= tol;
}
bool MFloatVector::isParallel(const MFloatVector& o, float tol) const {
    // tol is widened and tested on the cosine in double precision; zero and opposite vectors
    // follow MVector::isParallel.
    return MVector(*this).isParallel(MVector(o), tol);
}
// Inverse-transpose in float, then renormalized.
MFloatVector MFloatVector::transformAsNormal(const MFloatMatrix& m) const {
    return (*this * m.inverse().transpose()).normal();
}
std::ostream& operator<<(std::ostream& os, const MFloatVector& v) {
    return os << "[" << v.x << ", " << v.y << ", " << v.z << "]";
}

// ----------------------------------------------------------------- MPoint

const MPoint MPoint::origin(0.0, 0.0, 0.0, 1.0);

// Converting a float point keeps its w; converting a float vector sets w = 1, which makes it a
// position.
MPoint::MPoint(const MFloatPoint& p) : x(p.x), y(p.y), z(p.z), w(p.w) {}
MPoint::MPoint(const MFloatVector& v) : x(v.x), y(v.y), z(v.z), w(1.0) {}

namespace {
// Points with w != 1 take part in arithmetic by their cartesian form.
inline MVector cart(const MPoint& p) {
    // w == 0 marks a direction, and it is returned as is so there is no division by zero; any
    // other w divides through. Example: (2,4,6,2) becomes (1,2,3).
    if (p.w == 1.0 || p.w == 0.0) return MVector(p.x, p.y, p.z);
    return MVector(p.x / p.w, p.y / p.w, p.z / p.w);
}
}  // namespace

// The difference is taken between cartesian forms: (2,4,6,2) - (0,0,0,1) = (1,2,3).
MVector MPoint::operator-(const MPoint& o) const { return cart(*this) - cart(o); }
// The offset is applied to the cartesian form, so a point with w = 2 is divided down before v is
// added.
MPoint MPoint::operator+(const MVector& v) const { return MPoint(cart(*this) + v); }
MPoint MPoint::operator-(const MVector& v) const { return MPoint(cart(*this) - v); }
MPoint& MPoint::operator+=(const MVector& v) { return *this = *this + v; }
MPoint& MPoint::operator-=(const MVector& v) { return *this = *this - v; }
// Sums the cartesian forms, not the raw homogeneous components.
MPoint MPoint::operator+(const MPoint& o) const { return MPoint(cart(*this) + cart(o)); }
// Scales x, y and z but keeps w, so the cartesian position also scales by s.
MPoint MPoint::operator*(double s) const { return MPoint(x * s, y * s, z * s, w); }
MPoint MPoint::operator/(double s) const { return MPoint(x / s, y / s, z / s, w); }
MPoint& MPoint::operator*=(double s) { return *this = *this * s; }
MPoint& MPoint::operator/=(double s) { return *this = *this / s; }

// Full 4x4 row-vector product: translation in row 3 is weighted by w, so a w = 0 point ignores it.
// The output w is left as computed; cartesianize() brings it back to 1 after a projective matrix.
MPoint MPoint::operator*(const MMatrix& m) const {
    const auto& a = m.matrix;
    return MPoint(x * a[0][0] + y * a[1][0] + z * a[2][0] + w * a[3][0],
                  x * a[0][1] + y * a[1][1] + z * a[2][1] + w * a[3][1],
                  x * a[0][2] + y * a[1][2] + z * a[2][2] + w * a[3][2],
                  x * a[0][3] + y * a[1][3] + z * a[2][3] + w * a[3][3]);
}
MPoint& MPoint::operator*=(const MMatrix& m) { return *this = *this * m; }
// Column form: here translation is read from column 3, not row 3.
MPoint operator*(const MMatrix& m, const MPoint& p) {
    const auto& a = m.matrix;
    return MPoint(a[0][0] * p.x + a[0][1] * p.y + a[0][2] * p.z + a[0][3] * p.w,
                  a[1][0] * p.x + a[1][1] * p.y + a[1][2] * p.z + a[1][3] * p.w,
                  a[2][0] * p.x + a[2][1] * p.y + a[2][2] * p.z + a[2][3] * p.w,
                  a[3][0] * p.x + a[3][1] * p.y + a[3][2] * p.z + a[3][3] * p.w);
}

// Exact component equality: (1,1,1,1) and (2,2,2,2) name the same position but compare unequal.
bool MPoint::operator==(const MPoint& o) const {
    return x == o.x && y == o.y && z == o.z && w == o.w;
}

// Divides through by w and sets w to 1; w == 0 points are left untouched. Example: (2,4,6,2)
// becomes (1,2,3,1).
MPoint& MPoint::cartesianize() {
    if (w != 0.0 && w != 1.0) { x /= w; y /= w; z /= w; }
    if (w != 0.0) w = 1.0;
    return *this;
}
// Divides x, y, z by w but keeps w: (2,4,6,2) becomes (1,2,3,2).
MPoint& MPoint::rationalize() {
    if (w != 0.0 && w != 1.0) { x /= w; y /= w; z /= w; }
    return *this;
}
// Multiplies x, y, z by w, which undoes rationalize(): (1,2,3,2) becomes (2,4,6,2). With w == 0
// the result is (0,0,0,0).
MPoint& MPoint::homogenize() {
    x *= w; y *= w; z *= w;
    return *this;
}
MStatus MPoint::get(double d[4]) const {
    d[0] = x; d[1] = y; d[2] = z; d[3] = w;
    return MStatus::kSuccess;
}
// Each component is narrowed through vl2platform::toFloat.
MStatus MPoint::get(float d[4]) const {
    d[0] = vl2platform::toFloat(x); d[1] = vl2platform::toFloat(y);
    d[2] = vl2platform::toFloat(z); d[3] = vl2platform::toFloat(w);
    return MStatus::kSuccess;
}
// Distance between the cartesian forms, so w scaling is taken into account.
double MPoint::distanceTo(const MPoint& o) const { return (*this - o).length(); }
// Per-component test that includes w, unlike distanceTo: (1,1,1,1) and (2,2,2,2) are not
// equivalent at small tol.
bool MPoint::isEquivalent(const MPoint& o, double tol) const {
    return std::fabs(x - o.x) <= tol && std::fabs(y - o.y) <= tol &&
           std::fabs(z - o.z) <= tol && std::fabs(w - o.w) <= tol;
}
std::ostream& operator<<(std::ostream& os, const MPoint& p) {
    return os << "[" << p.x << ", " << p.y << ", " << p.z << ", " << p.w << "]";
}

// ------------------------------------------------------------ MFloatPoint

const MFloatPoint MFloatPoint::origin(0.0f, 0.0f, 0.0f, 1.0f);

// Each component, w included, is narrowed through vl2platform::toFloat.
MFloatPoint::MFloatPoint(const MPoint& p)
    : x(vl2platform::toFloat(p.x)), y(vl2platform::toFloat(p.y)),
      z(vl2platform::toFloat(p.z)), w(vl2platform::toFloat(p.w)) {}

namespace {
// Float counterpart of cart: w of 0 or 1 passes through unchanged, and any other w divides.
inline MFloatVector cartf(const MFloatPoint& p) {
    if (p.w == 1.0f || p.w == 0.0f) return MFloatVector(p.x, p.y, p.z);
    return MFloatVector(p.x / p.w, p.y / p.w, p.z / p.w);
}
}  // namespace

// Like MPoint, every point and vector combination works on the cartesian forms from cartf.
MFloatVector MFloatPoint::operator-(const MFloatPoint& o) const { return cartf(*this) - cartf(o); }
MFloatPoint MFloatPoint::operator+(const MFloatVector& v) const { return MFloatPoint(cartf(*this) + v); }
MFloatPoint MFloatPoint::operator-(const MFloatVector& v) const { return MFloatPoint(cartf(*this) - v); }
MFloatPoint& MFloatPoint::operator+=(const MFloatVector& v) { return *this = *this + v; }
MFloatPoint& MFloatPoint::operator-=(const MFloatVector& v) { return *this = *this - v; }
MFloatPoint MFloatPoint::operator+(const MFloatPoint& o) const { return MFloatPoint(cartf(*this) + cartf(o)); }
// Scales x, y, z and keeps w, as in MPoint.
MFloatPoint MFloatPoint::operator*(float s) const { return MFloatPoint(x * s, y * s, z * s, w); }
MFloatPoint MFloatPoint::operator/(float s) const { return MFloatPoint(x / s, y / s, z / s, w); }
// Float 4x4 row-vector product; translation is weighted by w.
MFloatPoint MFloatPoint::operator*(const MFloatMatrix& m) const {
    const auto& a = m.matrix;
    return MFloatPoint(x * a[0][0] + y * a[1][0] + z * a[2][0] + w * a[3][0],
                       x * a[0][1] + y * a[1][1] + z * a[2][1] + w * a[3][1],
                       x * a[0][2] + y * a[1][2] + z * a[2][2] + w * a[3][2],
                       x * a[0][3] + y * a[1][3] + z * a[2][3] + w * a[3][3]);
}
MFloatPoint& MFloatPoint::operator*=(const MFloatMatrix& m) { return *this = *this * m; }
// Column form; translation is read from column 3.
MFloatPoint operator*(const MFloatMatrix& m, const MFloatPoint& p) {
    const auto& a = m.matrix;
    return MFloatPoint(a[0][0] * p.x + a[0][1] * p.y + a[0][2] * p.z + a[0][3] * p.w,
                       a[1][0] * p.x + a[1][1] * p.y + a[1][2] * p.z + a[1][3] * p.w,
                       a[2][0] * p.x + a[2][1] * p.y + a[2][2] * p.z + a[2][3] * p.w,
                       a[3][0] * p.x + a[3][1] * p.y + a[3][2] * p.z + a[3][3] * p.w);
}
bool MFloatPoint::operator==(const MFloatPoint& o) const {
    return x == o.x && y == o.y && z == o.z && w == o.w;
}
// (2,4,6,2) becomes (1,2,3,1); w == 0 is left alone.
MFloatPoint& MFloatPoint::cartesianize() {
    if (w != 0.0f && w != 1.0f) { x /= w; y /= w; z /= w; }
    if (w != 0.0f) w = 1.0f;
    return *this;
}
MFloatPoint& MFloatPoint::rationalize() {
    if (w != 0.0f && w != 1.0f) { x /= w; y /= w; z /= w; }
    return *this;
}
// The inverse of rationalize() when w is not 0; with w == 0 it zeroes x, y, z.
MFloatPoint& MFloatPoint::homogenize() {
    x *= w; y *= w; z *= w;
    return *this;
}
MStatus MFloatPoint::get(float d[4]) const {
    d[0] = x; d[1] = y; d[2] = z; d[3] = w;
    return MStatus::kSuccess;
}
float MFloatPoint::distanceTo(const MFloatPoint& o) const { return (*this - o).length(); }
// Per-component test including w, unlike distanceTo.
bool MFloatPoint::isEquivalent(const MFloatPoint& o, float tol) const {
    return std::fabs(x - o.x) <= tol && std::fabs(y - o.y) <= tol &&
           std::fabs(z - o.z) <= tol && std::fabs(w - o.w) <= tol;
}
std::ostream& operator<<(std::ostream& os, const MFloatPoint& p) {
    return os << "[" << p.x << ", " << p.y << ", " << p.z << ", " << p.w << "]";
}
