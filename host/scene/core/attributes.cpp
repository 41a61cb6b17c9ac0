/*
 * Describes attributes as a tree of Attribute records and answers type questions about them.
 * apiType maps each kind, plus its numeric subtype or unit, to a function-set type. hasFn widens
 * that to the base and family types a kind also answers to, and typeString gives the type name
 * written in scene files. The make* factories fill in name, short name, kind and default, using
 * the long name when no short name is given. The compound builders then call adoptChildren so each
 * child points back to its parent and knows its position, which top, inArray and child rely on.
 */
#include "scene/core/scene.h"

namespace host::scene {

// Only the listed 2-, 3- and 4-component numeric subtypes get their own type. Every scalar
// numeric, including booleans and bytes, falls to kNumericAttribute. A unit compound reports
// kAttribute3Double whatever its child count, so a two-child unit compound also reports it.
MFn::Type Attribute::apiType() const {
    switch (kind) {
    case AttrKind::Numeric:
        switch (numeric) {
        case NumericType::k2Double: return MFn::kAttribute2Double;
        case NumericType::k2Float: return MFn::kAttribute2Float;
        case NumericType::k2Long: return MFn::kAttribute2Int;
        case NumericType::k2Short: return MFn::kAttribute2Short;
        case NumericType::k3Double: return MFn::kAttribute3Double;
        case NumericType::k3Float: return MFn::kAttribute3Float;
        case NumericType::k3Long: return MFn::kAttribute3Int;
        case NumericType::k3Short: return MFn::kAttribute3Short;
        case NumericType::k4Double: return MFn::kAttribute4Double;
        default: return MFn::kNumericAttribute;
        }
    case AttrKind::Enum: return MFn::kEnumAttribute;
    case AttrKind::Unit:
        // Compounds are checked before the unit, so a compound of angles reports a 3-double type
        // rather than kDoubleAngleAttribute.
        if (isCompound()) return MFn::kAttribute3Double;
        return unit == UnitType::kAngle ? MFn::kDoubleAngleAttribute
             : unit == UnitType::kTime  ? MFn::kTimeAttribute
                                        : MFn::kDoubleLinearAttribute;
    case AttrKind::Typed: return MFn::kTypedAttribute;
    case AttrKind::Compound: return MFn::kCompoundAttribute;
    case AttrKind::Message: return MFn::kMessageAttribute;
    case AttrKind::Matrix: return MFn::kMatrixAttribute;
    case AttrKind::FloatMatrix: return MFn::kFloatMatrixAttribute;
    case AttrKind::Generic: return MFn::kGenericAttribute;
    }
    // Reached only for a kind value outside the cases above.
    return MFn::kAttribute;
}

// Answers whether function set t applies. kBase and kAttribute always match, then the exact
// apiType, then a family type: numeric kinds match kNumericAttribute, any compound matches
// kCompoundAttribute, unit kinds match kUnitAttribute, and float matrices also match
// kMatrixAttribute. For example, a rotate unit compound matches kAttribute3Double,
// kCompoundAttribute and kUnitAttribute.
bool Attribute::hasFn(MFn::Type t) const {
    if (t == MFn::kBase || t == MFn::kAttribute) return true;
    MFn::Type a = apiType();
    if (t == a) return true;
    if (t == MFn::kNumericAttribute && kind == AttrKind::Numeric) return true;
    if (t == MFn::kCompoundAttribute && isCompound()) return true;
    if (t == MFn::kUnitAttribute && kind == AttrKind::Unit) return true;
    if (t == MFn::kMatrixAttribute && kind == AttrKind::FloatMatrix) return true;
    return false;
}

// Enum and unit attributes count as scalar numbers too. Anything with children, such as a double3,
// does not.
bool Attribute::isScalarNumeric() const {
    return (kind == AttrKind::Numeric || kind == AttrKind::Enum || kind == AttrKind::Unit) && children.empty();
}

// Searches direct children only, matching either the long or the short name, and returns the first
// hit. It returns nullptr when nothing matches. The returned pointer is owned by the child's
// shared pointer in children.
Attribute* Attribute::child(const std::string& n) const {
    for (const auto& c : children)
        if (c->name == n || c->shortName == n) return c.get();
    return nullptr;
}

// Follows the parent links set by adoptChildren up to the root attribute. An attribute with no
// parent returns itself.
Attribute* Attribute::top() {
    Attribute* a = this;
    while (a->parent) a = a->parent;
    return a;
}

// True if this attribute or any ancestor is an array. A child of an array compound, such as a key
// time inside keyTimeValue, therefore counts as in an array.
bool Attribute::inArray() const {
    for (const Attribute* a = this; a; a = a->parent)
        if (a->array) return true;
    return false;
}

// Gives the type name used in scene files. Scalar numerics map one to one, and unlisted numeric
// subtypes fall back to double. Unit compounds choose double2 or double3 from their child count.
// Typed attributes report their dataType, or typed when it is empty.
std::string Attribute::typeString() const {
    switch (kind) {
    case AttrKind::Numeric:
        switch (numeric) {
        case NumericType::kBoolean: return "bool";
        case NumericType::kByte: return "byte";
        case NumericType::kChar: return "char";
        case NumericType::kShort: return "short";
        case NumericType::k2Short: return "short2";
        case NumericType::k3Short: return "short3";
        case NumericType::kLong: return "long";
        case NumericType::k2Long: return "long2";
        case NumericType::k3Long: return "long3";
        case NumericType::kInt64: return "int64";
        case NumericType::kFloat: return "float";
        case NumericType::k2Float: return "float2";
        case NumericType::k3Float: return "float3";
        case NumericType::kDouble: return "double";
        case NumericType::k2Double: return "double2";
        case NumericType::k3Double: return "double3";
        case NumericType::k4Double: return "double4";
        default: return "double";
        }
    case AttrKind::Enum: return "enum";
    case AttrKind::Unit:
        if (isCompound()) return children.size() == 2 ? "double2" : "double3";
        return unit == UnitType::kAngle ? "doubleAngle" : unit == UnitType::kTime ? "time" : "doubleLinear";
    case AttrKind::Typed: return dataType.empty() ? "typed" : dataType;
    case AttrKind::Compound: return "TdataCompound";
    case AttrKind::Message: return "message";
    case AttrKind::Matrix: return "matrix";
    case AttrKind::FloatMatrix: return "fltMatrix";
    case AttrKind::Generic: return "generic";
    }
    // Only reached for a kind outside the listed cases.
    return "";
}

// Must run after children is filled. It sets each child's parent back-pointer and position; for
// example, the Z child of translate gets childIndex 2. The parent pointer is raw, so it is only
// meaningful while the parent object lives.
void adoptChildren(Attribute& a) {
    for (size_t i = 0; i < a.children.size(); ++i) {
        a.children[i]->parent = &a;
        a.children[i]->childIndex = static_cast<int>(i);
    }
}

// An empty short name falls back to the long name, so lookups by either name still find the
// attribute; every maker below applies the same rule.
AttrPtr makeNumeric(const std::string& ln, const std::string& sn, NumericType t, double def) {
    auto a = std::make_shared<Attribute>();
    a->name = ln;
    a->shortName = sn.empty() ? ln : sn;
    a->kind = AttrKind::Numeric;
    a->numeric = t;
    a->defaultNumber = def;
    return a;
}

// Gives the element type used for the children of a numeric compound subtype. Scalar types map to
// themselves.
static NumericType scalarOf(NumericType t) {
    switch (t) {
    case NumericType::k2Short: case NumericType::k3Short: return NumericType::kShort;
    case NumericType::k2Long: case NumericType::k3Long: return NumericType::kLong;
    case NumericType::k2Float: case NumericType::k3Float: return NumericType::kFloat;
    case NumericType::k2Double: case NumericType::k3Double: case NumericType::k4Double: return NumericType::kDouble;
    default: return t;
    }
}

// Builds one child per suffix, named long plus suffix and short plus suffix, each of the scalar
// element type and sharing def. For example, k3Float with suffixes X, Y, Z under translate/t gives
// float children translateX/tX through translateZ/tZ.
AttrPtr makeNumericCompound(const std::string& ln, const std::string& sn, NumericType t,
                            const std::vector<std::string>& suffixes, double def) {
    std::vector<AttrPtr> kids;
    for (const std::string& s : suffixes) kids.push_back(makeNumeric(ln + s, sn + s, scalarOf(t), def));
    return makeNumericCompound(ln, sn, t, std::move(kids));
}

AttrPtr makeNumericCompound(const std::string& ln, const std::string& sn, NumericType t,
                            std::vector<AttrPtr> children) {
    // Called without a default, so the compound's own defaultNumber is the declared default of
    // makeNumeric; the children keep theirs.
    auto a = makeNumeric(ln, sn, t);
    a->children = std::move(children);
    adoptChildren(*a);
    return a;
}

AttrPtr makeUnit(const std::string& ln, const std::string& sn, UnitType u, double def) {
    auto a = std::make_shared<Attribute>();
    a->name = ln;
    a->shortName = sn.empty() ? ln : sn;
    a->kind = AttrKind::Unit;
    a->unit = u;
    a->numeric = NumericType::kDouble;
    a->defaultNumber = def;
    return a;
}

// childShort is read at each index of childLong, so it needs at least as many entries. Two names
// make a k2Double compound and any other count makes k3Double. def goes to every child, while the
// compound itself gets 0.
AttrPtr makeUnitCompound(const std::string& ln, const std::string& sn, UnitType u,
                         const std::vector<std::string>& childLong, const std::vector<std::string>& childShort,
                         double def) {
    auto a = makeUnit(ln, sn, u, 0);
    a->numeric = childLong.size() == 2 ? NumericType::k2Double : NumericType::k3Double;
    for (size_t i = 0; i < childLong.size(); ++i)
        a->children.push_back(makeUnit(childLong[i], childShort[i], u, def));
    adoptChildren(*a);
    return a;
}

// Fields are stored as given, so their values need not be contiguous. The numeric type is fixed to
// short.
AttrPtr makeEnum(const std::string& ln, const std::string& sn, std::vector<std::pair<std::string, int>> fields,
                 int def) {
    auto a = std::make_shared<Attribute>();
    a->name = ln;
    a->shortName = sn.empty() ? ln : sn;
    a->kind = AttrKind::Enum;
    a->numeric = NumericType::kShort;
    a->fields = std::move(fields);
    a->defaultNumber = def;
    return a;
}

AttrPtr makeTyped(const std::string& ln, const std::string& sn, const std::string& dataType) {
    auto a = std::make_shared<Attribute>();
    a->name = ln;
    a->shortName = sn.empty() ? ln : sn;
    a->kind = AttrKind::Typed;
    a->dataType = dataType;
    return a;
}

// Message attributes are created not storable.
AttrPtr makeMessage(const std::string& ln, const std::string& sn) {
    auto a = std::make_shared<Attribute>();
    a->name = ln;
    a->shortName = sn.empty() ? ln : sn;
    a->kind = AttrKind::Message;
    a->storable = false;
    return a;
}

// isFloat selects the FloatMatrix kind, which hasFn also treats as a matrix.
AttrPtr makeMatrix(const std::string& ln, const std::string& sn, bool isFloat) {
    auto a = std::make_shared<Attribute>();
    a->name = ln;
    a->shortName = sn.empty() ? ln : sn;
    a->kind = isFloat ? AttrKind::FloatMatrix : AttrKind::Matrix;
    return a;
}

// Generic compound of kind Compound, unlike the numeric and unit compounds above. apiType
// therefore reports kCompoundAttribute and typeString reports TdataCompound.
AttrPtr makeCompound(const std::string& ln, const std::string& sn, std::vector<AttrPtr> children) {
    auto a = std::make_shared<Attribute>();
    a->name = ln;
    a->shortName = sn.empty() ? ln : sn;
    a->kind = AttrKind::Compound;
    a->children = std::move(children);
    adoptChildren(*a);
    return a;
}

AttrPtr makeGeneric(const std::string& ln, const std::string& sn) {
    auto a = std::make_shared<Attribute>();
    a->name = ln;
    a->shortName = sn.empty() ? ln : sn;
    a->kind = AttrKind::Generic;
    return a;
}

}  // namespace host::scene
