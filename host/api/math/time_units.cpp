// Time, angle and distance units and their names in MEL and scene files.
#include "api/math/units.h"

#include <maya/MAngle.h>
#include <maya/MDistance.h>
#include <maya/MTime.h>

#include <cmath>
#include <cstdlib>
#include <ostream>

namespace {

// Process-wide UI units, shared by every caller; the default MTime constructor reads gTimeUI at
// the moment of construction.
MTime::Unit gTimeUI = MTime::kFilm;
MAngle::Unit gAngleUI = MAngle::kDegrees;
MDistance::Unit gDistanceUI = MDistance::kCentimeters;

constexpr double kPi = 3.14159265358979323846;

// Frame rates of the kNFPS units, in enum order from k2FPS.
const int kFpsUnits[] = {2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 40, 75, 80, 100, 120, 125, 150,
                         200, 240, 250, 300, 375, 400, 500, 600, 750, 1200, 1500, 2000, 3000, 6000};
// Entry i stands for unit k2FPS + i. Units outside that range have no per-second rate here.
constexpr int kFpsCount = sizeof(kFpsUnits) / sizeof(kFpsUnits[0]);

// A unit is valid exactly when unitRatio knows it, because secondsPerUnit returns 0 for unknown
// units.
bool validTimeUnit(MTime::Unit u) { return MTime::secondsPerUnit(u) > 0.0; }

// Times compare equal within a small fraction of the finest unit (1/6000 s).
constexpr double kTimeEpsilon = 1.0e-9;

}  // namespace

// ------------------------------------------------------------------ MTime

namespace {
// Seconds per unit as the exact ratio num / den, so conversions between
// frame units round once (1 film frame is exactly 1.25 ntsc frames).
bool unitRatio(MTime::Unit u, double& num, double& den) {
    // num defaults to 1, so most cases set only den; kFilm, for example, is 1/24 s.
    num = 1.0;
    switch (u) {
        case MTime::kHours: num = 3600.0; den = 1.0; return true;
        case MTime::kMinutes: num = 60.0; den = 1.0; return true;
        case MTime::kSeconds: den = 1.0; return true;
        case MTime::kMilliseconds: den = 1000.0; return true;
        case MTime::kGames: den = 15.0; return true;
        case MTime::kFilm: den = 24.0; return true;
        case MTime::kPALFrame: den = 25.0; return true;
        case MTime::kNTSCFrame: den = 30.0; return true;
        case MTime::kShowScan: den = 48.0; return true;
        case MTime::kPALField: den = 50.0; return true;
        case MTime::kNTSCField: den = 60.0; return true;
        // Drop-frame 29.97 counts frames at the 29.97 rate; only its
        // timecode labels skip numbers.
        case MTime::k23_976FPS: num = 1001.0; den = 24000.0; return true;
        case MTime::k29_97FPS:
        // Both 29.97 units share one ratio, 1001/30000 s, about 0.0333667 s per frame.
        case MTime::k29_97DF: num = 1001.0; den = 30000.0; return true;
        case MTime::k47_952FPS: num = 1001.0; den = 48000.0; return true;
        case MTime::k59_94FPS: num = 1001.0; den = 60000.0; return true;
        case MTime::k44100FPS: den = 44100.0; return true;
        case MTime::k48000FPS: den = 48000.0; return true;
        case MTime::k90FPS: den = 90.0; return true;
        default: break;
    }
    // Maps the remaining enum values onto kFpsUnits; for example, k2FPS + 2 gives den 4 (4 fps).
    int i = static_cast<int>(u) - static_cast<int>(MTime::k2FPS);
    if (i >= 0 && i < kFpsCount) {
        den = kFpsUnits[i];
        return true;
    }
    // On failure `den` is left unset, so callers must check the return value.
    return false;
}
}  // namespace

double MTime::secondsPerUnit(Unit u) {
    double num, den;
    return unitRatio(u, num, den) ? num / den : 0.0;
}

MTime::MTime() : value_(0.0), unit_(uiUnit()) {}

// An unknown unit falls back to seconds, and the value is kept as given, not converted.
MTime::MTime(double value, Unit unit) : value_(value), unit_(validTimeUnit(unit) ? unit : kSeconds) {}

MStatus MTime::setUnit(Unit unit) {
    if (!validTimeUnit(unit)) return MStatus::kInvalidParameter;
    // The value is converted first so the length of time stays the same: 48 film frames become 60
    // ntsc frames (2 s).
    value_ = as(unit);
    unit_ = unit;
    return MStatus::kSuccess;
}

double MTime::as(Unit unit) const {
    if (unit == unit_) return value_;
    double nf, df, nt, dt;
    if (!unitRatio(unit_, nf, df) || !unitRatio(unit, nt, dt)) return 0.0;
    // Both units are taken as exact ratios. Film to 23.976 fps gives (1 × 24000) / (24 × 1001) =
    // 1000/1001, so 24 film frames become 23.976 frames. Either unit unknown gives 0.
    return value_ * ((nf * dt) / (df * nt));
}

// The result keeps the left operand's unit; the right operand is converted into it.
MTime MTime::operator+(const MTime& o) const { return MTime(value_ + o.as(unit_), unit_); }
MTime MTime::operator-(const MTime& o) const { return MTime(value_ - o.as(unit_), unit_); }
MTime& MTime::operator+=(const MTime& o) { value_ += o.as(unit_); return *this; }
MTime& MTime::operator-=(const MTime& o) { value_ -= o.as(unit_); return *this; }

bool MTime::operator==(const MTime& o) const {
    // Compared in seconds within 1e-9 s, so 24 film frames equal 30 ntsc frames.
    return std::fabs(as(kSeconds) - o.as(kSeconds)) <= kTimeEpsilon;
}
bool MTime::operator<(const MTime& o) const {
    // Less only by more than the epsilon, so times that are equal within it are neither less nor
    // greater.
    return as(kSeconds) < o.as(kSeconds) - kTimeEpsilon;
}

MTime::Unit MTime::uiUnit() { return gTimeUI; }
MStatus MTime::setUIUnit(Unit unit) {
    if (!validTimeUnit(unit)) return MStatus::kInvalidParameter;
    gTimeUI = unit;
    return MStatus::kSuccess;
}

// Prints only the number, with no unit.
std::ostream& operator<<(std::ostream& os, const MTime& t) { return os << t.value(); }

// ----------------------------------------------------------------- MAngle

double MAngle::radiansPerUnit(Unit u) {
    // Zero marks an unknown unit, and every validity check in MAngle relies on that.
    switch (u) {
        case kRadians: return 1.0;
        case kDegrees: return kPi / 180.0;
        case kAngMinutes: return kPi / (180.0 * 60.0);
        case kAngSeconds: return kPi / (180.0 * 3600.0);
        default: return 0.0;
    }
}

// An unknown unit falls back to radians, keeping the value unconverted.
MAngle::MAngle(double value, Unit unit) : value_(value), unit_(radiansPerUnit(unit) > 0.0 ? unit : kRadians) {}

MStatus MAngle::setUnit(Unit unit) {
    if (radiansPerUnit(unit) <= 0.0) return MStatus::kInvalidParameter;
    value_ = as(unit);
    unit_ = unit;
    return MStatus::kSuccess;
}

double MAngle::as(Unit unit) const {
    if (unit == unit_) return value_;
    double to = radiansPerUnit(unit);
    if (to <= 0.0) return 0.0;
    // Degrees and radians convert with one expression, value*pi/180 or value*180/pi, rather than
    // through two per-unit factors.
    if (unit_ == kDegrees && unit == kRadians) return value_ * kPi / 180.0;
    if (unit_ == kRadians && unit == kDegrees) return value_ * 180.0 / kPi;
    // Other pairs go through radians: 90 degrees to angular minutes is 90 × (pi/180) / (pi/10800)
    // = 5400.
    return value_ * radiansPerUnit(unit_) / to;
}

MAngle::Unit MAngle::uiUnit() { return gAngleUI; }
MStatus MAngle::setUIUnit(Unit unit) {
    if (radiansPerUnit(unit) <= 0.0) return MStatus::kInvalidParameter;
    gAngleUI = unit;
    return MStatus::kSuccess;
}
// Converts radians to the current UI unit; pi/2 gives 90 while the UI unit is degrees.
double MAngle::internalToUI(double v) { return MAngle(v, kRadians).as(gAngleUI); }
double MAngle::uiToInternal(double v) { return MAngle(v, gAngleUI).as(kRadians); }

// -------------------------------------------------------------- MDistance

double MDistance::centimetersPerUnit(Unit u) {
    // Zero marks an unknown unit, and every validity check in MDistance relies on that.
    switch (u) {
        case kInches: return 2.54;
        case kFeet: return 30.48;
        case kYards: return 91.44;
        case kMiles: return 160934.4;
        case kMillimeters: return 0.1;
        case kCentimeters: return 1.0;
        case kKilometers: return 100000.0;
        case kMeters: return 100.0;
        default: return 0.0;
    }
}

MDistance::MDistance(double value, Unit unit)
    : value_(value), unit_(centimetersPerUnit(unit) > 0.0 ? unit : kCentimeters) {}

MStatus MDistance::setUnit(Unit unit) {
    if (centimetersPerUnit(unit) <= 0.0) return MStatus::kInvalidParameter;
    value_ = as(unit);
    unit_ = unit;
    return MStatus::kSuccess;
}

double MDistance::as(Unit unit) const {
    if (unit == unit_) return value_;
    double to = centimetersPerUnit(unit);
    if (to <= 0.0) return 0.0;
    // Goes through centimetres: 1 mile in kilometres is 160934.4 / 100000 = 1.609344.
    return value_ * centimetersPerUnit(unit_) / to;
}

MDistance::Unit MDistance::uiUnit() { return gDistanceUI; }
MStatus MDistance::setUIUnit(Unit unit) {
    if (centimetersPerUnit(unit) <= 0.0) return MStatus::kInvalidParameter;
    gDistanceUI = unit;
    return MStatus::kSuccess;
}
// Centimetres are the internal unit; uiToInternal is its inverse.
double MDistance::internalToUI(double v) { return MDistance(v, kCentimeters).as(gDistanceUI); }
double MDistance::uiToInternal(double v) { return MDistance(v, gDistanceUI).as(kCentimeters); }

// ------------------------------------------------------------ unit names

namespace host::math {

namespace {
struct TimeName {
    const char* name;
    MTime::Unit unit;
};
// Canonical names, each unit listed once, so timeUnitName's reverse lookup is unambiguous.
const TimeName kTimeNames[] = {
    {"hour", MTime::kHours},         {"min", MTime::kMinutes},     {"sec", MTime::kSeconds},
    {"millisec", MTime::kMilliseconds}, {"game", MTime::kGames},   {"film", MTime::kFilm},
    {"pal", MTime::kPALFrame},       {"ntsc", MTime::kNTSCFrame},  {"show", MTime::kShowScan},
    {"palf", MTime::kPALField},      {"ntscf", MTime::kNTSCField},
    {"23.976fps", MTime::k23_976FPS}, {"29.97fps", MTime::k29_97FPS}, {"29.97df", MTime::k29_97DF},
    {"47.952fps", MTime::k47_952FPS}, {"59.94fps", MTime::k59_94FPS}, {"44100fps", MTime::k44100FPS},
    {"48000fps", MTime::k48000FPS},  {"90fps", MTime::k90FPS},
};
// Accepted when parsing only; names are always written from kTimeNames.
const TimeName kTimeAliases[] = {
    {"hours", MTime::kHours},   {"minute", MTime::kMinutes}, {"minutes", MTime::kMinutes},
    {"second", MTime::kSeconds}, {"seconds", MTime::kSeconds}, {"ms", MTime::kMilliseconds},
    {"millisecond", MTime::kMilliseconds}, {"milliseconds", MTime::kMilliseconds},
    {"games", MTime::kGames},   {"showscan", MTime::kShowScan},
};

struct LinearName {
    const char* name;
    MDistance::Unit unit;
};
const LinearName kLinearNames[] = {
    {"in", MDistance::kInches},      {"ft", MDistance::kFeet},        {"yd", MDistance::kYards},
    {"mi", MDistance::kMiles},       {"mm", MDistance::kMillimeters}, {"cm", MDistance::kCentimeters},
    {"km", MDistance::kKilometers},  {"m", MDistance::kMeters},
};
const LinearName kLinearAliases[] = {
    {"inch", MDistance::kInches},          {"inches", MDistance::kInches},
    {"foot", MDistance::kFeet},            {"feet", MDistance::kFeet},
    {"yard", MDistance::kYards},           {"yards", MDistance::kYards},
    {"mile", MDistance::kMiles},           {"miles", MDistance::kMiles},
    {"millimeter", MDistance::kMillimeters}, {"millimeters", MDistance::kMillimeters},
    {"centimeter", MDistance::kCentimeters}, {"centimeters", MDistance::kCentimeters},
    {"kilometer", MDistance::kKilometers}, {"kilometers", MDistance::kKilometers},
    {"meter", MDistance::kMeters},         {"meters", MDistance::kMeters},
};

struct AngleName {
    const char* name;
    MAngle::Unit unit;
};
// "min" and "sec" also appear among the time names; the tables are searched separately per kind of
// unit, so they never clash.
const AngleName kAngleNames[] = {
    {"rad", MAngle::kRadians}, {"deg", MAngle::kDegrees},
    {"min", MAngle::kAngMinutes}, {"sec", MAngle::kAngSeconds},
};
const AngleName kAngleAliases[] = {
    {"radian", MAngle::kRadians}, {"radians", MAngle::kRadians},
    {"degree", MAngle::kDegrees}, {"degrees", MAngle::kDegrees},
};

// A linear scan with exact, case-sensitive comparison; the first match wins, and `out` is left
// untouched on a miss.
template <typename Table, typename Unit>
bool lookup(const Table& t, const std::string& name, Unit& out) {
    for (const auto& e : t)
        if (name == e.name) {
            out = e.unit;
            return true;
        }
    return false;
}

}  // namespace

bool timeUnitFromName(const std::string& name, MTime::Unit& unit) {
    // Fixed names are tried first, so "29.97fps" and "90fps" never reach the numeric parse below.
    if (lookup(kTimeNames, name, unit) || lookup(kTimeAliases, name, unit)) return true;
    // "<n>fps"
    if (name.size() > 3 && name.compare(name.size() - 3, 3, "fps") == 0) {
        std::string digits = name.substr(0, name.size() - 3);
        // Only 1 to 5 plain digits pass, so atoi cannot overflow; "fps" alone fails the size test
        // and "-5fps" fails the digit test.
        if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        int fps = std::atoi(digits.c_str());
        // Rates that have named units map to them, so "24fps" gives kFilm, not a kNFPS unit.
        switch (fps) {
            case 15: unit = MTime::kGames; return true;
            case 24: unit = MTime::kFilm; return true;
            case 25: unit = MTime::kPALFrame; return true;
            case 30: unit = MTime::kNTSCFrame; return true;
            case 48: unit = MTime::kShowScan; return true;
            case 50: unit = MTime::kPALField; return true;
            case 60: unit = MTime::kNTSCField; return true;
            default: break;
        }
        // Other rates must appear in kFpsUnits: "120fps" is entry 14, giving k2FPS + 14, while
        // "7fps" matches nothing and returns false.
        for (int i = 0; i < kFpsCount; ++i)
            if (kFpsUnits[i] == fps) {
                unit = static_cast<MTime::Unit>(MTime::k2FPS + i);
                return true;
            }
    }
    return false;
}

std::string timeUnitName(MTime::Unit unit) {
    for (const auto& e : kTimeNames)
        if (e.unit == unit) return e.name;
    // kNFPS units are written as "<n>fps", which timeUnitFromName reads back to the same unit.
    // Unknown units give an empty string.
    int i = static_cast<int>(unit) - static_cast<int>(MTime::k2FPS);
    if (i >= 0 && i < kFpsCount) return std::to_string(kFpsUnits[i]) + "fps";
    return std::string();
}

bool linearUnitFromName(const std::string& name, MDistance::Unit& unit) {
    return lookup(kLinearNames, name, unit) || lookup(kLinearAliases, name, unit);
}

std::string linearUnitName(MDistance::Unit unit) {
    for (const auto& e : kLinearNames)
        if (e.unit == unit) return e.name;
    return std::string();
}

bool angleUnitFromName(const std::string& name, MAngle::Unit& unit) {
    return lookup(kAngleNames, name, unit) || lookup(kAngleAliases, name, unit);
}

std::string angleUnitName(MAngle::Unit unit) {
    for (const auto& e : kAngleNames)
        if (e.unit == unit) return e.name;
    return std::string();
}

// The inverse of secondsPerUnit: k29_97FPS gives 30000/1001, about 29.97, and an unknown unit
// gives 0.
double framesPerSecond(MTime::Unit unit) {
    double s = MTime::secondsPerUnit(unit);
    return s > 0.0 ? 1.0 / s : 0.0;
}

}  // namespace host::math
