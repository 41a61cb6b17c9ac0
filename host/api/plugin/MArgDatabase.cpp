/*
 * Command words are parsed against a syntax description once, in the constructor; every accessor
 * afterwards only reads the stored results. Parsing first takes the leading run of flag words. It
 * toggles query or edit when the syntax allows, looks up each other flag, checks its typed values
 * and stores them as strings, one entry per use. Any remaining words fill the declared command
 * arguments in order, and after that become objects if the syntax takes objects. The first error
 * stops parsing, sets error_ and becomes the reported status. Values are kept as text and
 * converted only when a getter asks.
 */
#include <maya/MArgDatabase.h>
#include <platform/number_casts.h>

#include "plugins/syntax_data.h"

namespace {
// Array and quoted words are never flags. A lone "-" is too short to be one, so "-x" is a flag
// while "-" and "-3" are not.
bool isFlagWord(const MArgList::Word& w) {
    if (w.isArray || w.isString) return false;
    const MString& t = w.text;
    // "-3" and "-0.5" are numbers, not flags.
    return t.length() >= 2 && t.asChar()[0] == '-' && !t.isDouble();
}

// Numeric types only check that the text parses as a number. So "2.5" passes for kLong and is
// reduced to an integer later, when read. Types not listed accept any text.
bool convertible(const MString& v, MSyntax::MArgType type) {
    switch (type) {
    case MSyntax::kBoolean:
        return v.isDouble() || v == "true" || v == "false" || v == "on" || v == "off" || v == "yes" || v == "no";
    case MSyntax::kLong:
    case MSyntax::kUnsigned:
    case MSyntax::kDouble:
    case MSyntax::kDistance:
    case MSyntax::kAngle:
    case MSyntax::kTime:
        return v.isDouble();
    default:
        return true;
    }
}
}  // namespace

// The index i is shared by both phases, so the positional phase starts at the first word that did
// not parse as a flag.
MArgParser::MArgParser(const MSyntax& syntax, const MArgList& args, MStatus* status) {
    const MSyntax::Data& d = syntax.data();
    const auto& words = args.words();
    MStatus st = MStatus::kSuccess;
    size_t i = 0;
    for (; i < words.size(); ++i) {
        const MArgList::Word& w = words[i];
        if (!isFlagWord(w)) break;
        std::string name = w.text.str();
        // -q and -e count as query or edit only when the syntax enables them. Otherwise they go
        // through d.find like any other flag and may be rejected as invalid.
        if ((name == "-q" || name == "-query") && d.query) {
            query_ = true;
            continue;
        }
        if ((name == "-e" || name == "-edit") && d.edit) {
            edit_ = true;
            continue;
        }
        const MSyntax::Data::Flag* f = d.find(name);
        if (!f) {
            error_ = MString("Invalid flag '") + w.text + "'";
            st = MStatus::kInvalidParameter;
            break;
        }
        // Uses are stored under the flag's short name, so the long and short spellings count as
        // the same flag for the single-use check.
        auto& uses = flags_[f->shortName];
        if (!uses.empty() && !f->multiUse) {
            error_ = MString("Flag '") + w.text + "' must be used only once";
            st = MStatus::kInvalidParameter;
            break;
        }
        FlagUse use;
        // In query mode the host takes flags without their arguments.
        if (!query_) {
            for (MSyntax::MArgType t : f->args) {
                if (i + 1 >= words.size()) {
                    error_ = MString("Flag '") + w.text + "' must be passed a value";
                    st = MStatus::kInvalidParameter;
                    break;
                }
                // Advancing i here means the consumed values are not read again as flags.
                const MString& v = words[++i].text;
                if (!convertible(v, t)) {
                    error_ = MString("Invalid argument for flag '") + w.text + "': '" + v + "'";
                    st = MStatus::kInvalidParameter;
                    break;
                }
                use.values.push_back(v);
            }
        }
        // The break inside the value loop leaves only that loop, so this check is what stops the
        // outer flag loop.
        if (st.error()) break;
        uses.push_back(std::move(use));
    }
    if (!st.error()) {
        size_t a = 0;
        for (; i < words.size(); ++i) {
            const MArgList::Word& w = words[i];
            // The first commandArgs.size() words are taken as command arguments even if they look
            // like flags. After that, a flag-like word is an error, since flags must come before
            // positional words.
            if (a < d.commandArgs.size()) {
                if (!convertible(w.text, d.commandArgs[a])) {
                    error_ = MString("Invalid argument: '") + w.text + "'";
                    st = MStatus::kInvalidParameter;
                    break;
                }
                commandArgs_.push_back(w.text);
                ++a;
                continue;
            }
            if (isFlagWord(w)) {
                error_ = MString("Invalid flag '") + w.text + "'";
                st = MStatus::kInvalidParameter;
                break;
            }
            if (d.objectFormat == MSyntax::kNone || d.objectFormat == MSyntax::kInvalidObjectFormat) {
                error_ = MString("Too many arguments: '") + w.text + "'";
                st = MStatus::kInvalidParameter;
                break;
            }
            // An array word adds each of its elements as a separate object.
            if (w.isArray) {
                for (const MString& e : w.elements) objects_.push_back(e);
            } else {
                objects_.push_back(w.text);
            }
        }
        if (!st.error() && a < d.commandArgs.size()) {
            error_ = "Not enough arguments";
            st = MStatus::kInvalidParameter;
        }
        // The object-count range is enforced only when the command does not fall back to the
        // selection. For example, with minObjects 1 and useSelection set, zero objects is
        // accepted.
        if (!st.error() && d.objectFormat != MSyntax::kNone && !d.useSelection &&
            (objects_.size() < d.minObjects || objects_.size() > d.maxObjects)) {
            error_ = objects_.size() < d.minObjects ? "Too few objects given" : "Too many objects given";
            st = MStatus::kInvalidParameter;
        }
    }
    if (status) *status = st;
}

// Keys are the syntax's short names, so only that spelling is found here.
bool MArgParser::isFlagSet(const char* flag, MStatus* status) const {
    if (status) *status = MStatus::kSuccess;
    if (!flag) return false;
    auto it = flags_.find(flag);
    if (it != flags_.end()) return true;
    return false;
}

bool MArgParser::isQuery(MStatus* status) const {
    if (status) *status = MStatus::kSuccess;
    return query_;
}
bool MArgParser::isEdit(MStatus* status) const {
    if (status) *status = MStatus::kSuccess;
    return edit_;
}

unsigned int MArgParser::numberOfFlagUses(const char* flag) const {
    auto it = flag ? flags_.find(flag) : flags_.end();
    return it == flags_.end() ? 0u : static_cast<unsigned int>(it->second.size());
}

// The uses of every flag are summed. Query and edit are not included, since they never enter
// flags_.
unsigned int MArgParser::numberOfFlagsUsed() const {
    unsigned int n = 0;
    for (const auto& kv : flags_) n += static_cast<unsigned int>(kv.second.size());
    return n;
}

// Only the first use of a flag is read; index selects among that use's values. A flag parsed in
// query mode has no values, so every index fails here.
const MString* MArgParser::flagValue(const char* flag, unsigned int index, MStatus* status) const {
    auto it = flag ? flags_.find(flag) : flags_.end();
    if (it == flags_.end() || it->second.empty() || index >= it->second.front().values.size()) {
        if (status) *status = MStatus::kFailure;
        return nullptr;
    }
    if (status) *status = MStatus::kSuccess;
    return &it->second.front().values[index];
}

MStatus MArgParser::getFlagArgument(const char* flag, unsigned int index, bool& v) const {
    MStatus s;
    // True for "true", "on" or "yes", or for any text whose numeric value is non-zero. The output
    // is left untouched when the lookup fails.
    if (const MString* t = flagValue(flag, index, &s)) v = (*t == "true" || *t == "on" || *t == "yes") || t->asDouble() != 0.0;
    return s;
}
MStatus MArgParser::getFlagArgument(const char* flag, unsigned int index, int& v) const {
    MStatus s;
    if (const MString* t = flagValue(flag, index, &s)) v = vl2platform::truncToInt(t->asDouble());
    return s;
}
MStatus MArgParser::getFlagArgument(const char* flag, unsigned int index, unsigned int& v) const {
    MStatus s;
    if (const MString* t = flagValue(flag, index, &s)) v = vl2platform::truncTo<unsigned int>(t->asDouble());
    return s;
}
MStatus MArgParser::getFlagArgument(const char* flag, unsigned int index, double& v) const {
    MStatus s;
    if (const MString* t = flagValue(flag, index, &s)) v = t->asDouble();
    return s;
}
MStatus MArgParser::getFlagArgument(const char* flag, unsigned int index, MString& v) const {
    MStatus s;
    if (const MString* t = flagValue(flag, index, &s)) v = *t;
    return s;
}

// Unlike getFlagArgument, a particular use is chosen by its position. Its values are returned as
// plain words, not arrays or strings.
MStatus MArgParser::getFlagArgumentList(const char* flag, unsigned int use, MArgList& out) const {
    auto it = flag ? flags_.find(flag) : flags_.end();
    if (it == flags_.end() || use >= it->second.size()) return MStatus::kFailure;
    out = MArgList();
    for (const MString& v : it->second[use].values) out.addWord({v, {}, false, false});
    return MStatus::kSuccess;
}

MStatus MArgParser::getCommandArgument(unsigned int index, bool& v) const {
    if (index >= commandArgs_.size()) return MStatus::kFailure;
    // True for any non-zero numeric text, or for "true" or "on".
    v = commandArgs_[index].asDouble() != 0.0 || commandArgs_[index] == "true" || commandArgs_[index] == "on";
    return MStatus::kSuccess;
}
MStatus MArgParser::getCommandArgument(unsigned int index, int& v) const {
    if (index >= commandArgs_.size()) return MStatus::kFailure;
    v = vl2platform::truncToInt(commandArgs_[index].asDouble());
    return MStatus::kSuccess;
}
MStatus MArgParser::getCommandArgument(unsigned int index, double& v) const {
    if (index >= commandArgs_.size()) return MStatus::kFailure;
    v = commandArgs_[index].asDouble();
    return MStatus::kSuccess;
}
MStatus MArgParser::getCommandArgument(unsigned int index, MString& v) const {
    if (index >= commandArgs_.size()) return MStatus::kFailure;
    v = commandArgs_[index];
    return MStatus::kSuccess;
}

// Any previous contents of out are replaced. The result is an empty array when no objects were
// given, still with kSuccess.
MStatus MArgParser::getObjects(MStringArray& out) const {
    out.clear();
    for (const MString& o : objects_) out.append(o);
    return MStatus::kSuccess;
}
