// Plug-in data types: registration, the scene's values of them, the function
// set, and their words in scene files (written with writeASCII, read back
// with readASCII).
#include <maya/MFnPlugin.h>
#include <maya/MFnPluginData.h>
#include <maya/MPxData.h>

#include "api/plugin/plugin_data.h"
#include "files/ma_hooks.h"
#include "plugins/plugin_object.h"
#include "scene/commands/scene_commands.h"

#include <cctype>
#include <map>
#include <sstream>

namespace host::plugins {
namespace {

// One registered plug-in data type. live counts PluginData objects of this type name: the
// PluginData constructor raises it, the destructor lowers it, and deregistration refuses while it
// is above zero.
struct DataEntry {
    std::string name;
    unsigned id = 0;
    DataCreator creator = nullptr;
    int live = 0;  // values of the type in existence
};

// Never destroyed: scene values may outlive static destruction order.
std::map<std::string, DataEntry>& entries() {
    static auto* e = new std::map<std::string, DataEntry>();
    return *e;
}

DataEntry* findByName(const std::string& name) {
    auto it = entries().find(name);
    return it == entries().end() ? nullptr : &it->second;
}

// Linear scan by id. At most one entry can match, because registration rejects an id already in
// the table.
DataEntry* findById(unsigned id) {
    for (auto& [n, e] : entries())
        if (e.id == id) return &e;
    return nullptr;
}

// A null from the plug-in's creator becomes a null value rather than an empty PluginData, so
// callers see the failure.
std::shared_ptr<PluginData> make(DataEntry& e) {
    auto* raw = static_cast<MPxData*>(e.creator());
    if (!raw) return nullptr;
    return std::make_shared<PluginData>(e.name, raw);
}

}  // namespace

PluginData::PluginData(std::string typeName, MPxData* d) : type(std::move(typeName)), data(d) {
    // The entry is looked up by name. If the type is no longer registered, the count is simply not
    // touched.
    if (DataEntry* e = findByName(type)) ++e->live;
}

PluginData::~PluginData() {
    // The plug-in object is released before live drops, so deregistration cannot succeed while
    // that object still exists.
    data.reset();
    if (DataEntry* e = findByName(type)) --e->live;
}

scene::DataPtr PluginData::clone() const {
    DataEntry* e = findByName(type);
    if (!e) return nullptr;
    auto c = make(*e);
    // A copy is a fresh object from the type's creator, filled through the plug-in's own copy. It
    // is null if the type has been deregistered since.
    if (c && data) c->data->copy(*data);
    return c;
}

std::string pluginDataName(unsigned id) {
    DataEntry* e = findById(id);
    return e ? e->name : std::string();
}

std::shared_ptr<PluginData> createPluginData(unsigned id) {
    DataEntry* e = findById(id);
    return e ? make(*e) : nullptr;
}

MStatus registerPluginData(const std::string& name, unsigned id, DataCreator creator, std::string* error) {
    if (name.empty() || !creator) {
        if (error) *error = "A data type needs a name and a creator";
        return MStatus::kInvalidParameter;
    }
    // Rejects a name or id already in this table, and a name the scene already maps to a data
    // type.
    if (findByName(name) || findById(id) || scene::dataApiType(name) != MFn::kInvalid) {
        if (error) *error = "The data type '" + name + "' or its id " + std::to_string(id) + " is already registered";
        return MStatus::kFailure;
    }
    entries()[name] = DataEntry{name, id, creator, 0};
    // The scene's factory looks the entry up by name on each call, so after deregistration it
    // returns null instead of calling the old creator.
    scene::registerDataType(name, MFn::kPluginData, [name]() -> scene::DataPtr {
        DataEntry* e = findByName(name);
        return e ? make(*e) : nullptr;
    });
    scene::registerDataParser(name, [name](const scene::Plug&, const std::vector<std::string>& words,
                                           std::size_t& pos, std::string* err) -> scene::DataPtr {
        DataEntry* e = findByName(name);
        auto d = e ? make(*e) : nullptr;
        if (!d) {
            if (err) *err = "The data type '" + name + "' is not registered.";
            return nullptr;
        }
        // The statement's remaining words, from pos on, are passed to readASCII as an argument
        // list. last comes back as the index of the final word it used.
        MArgList args;
        for (std::size_t i = pos; i < words.size(); ++i) {
            MArgList::Word w;
            w.text = MString(words[i]);
            args.addWord(std::move(w));
        }
        unsigned last = 0;
        MStatus st = d->data->readASCII(args, last);
        if (st.error()) {
            if (err) *err = "The " + name + " value is malformed and cannot be read.";
            return nullptr;
        }
        // Moves pos past the words read: with pos 3 and last 1, pos becomes 5, so two words were
        // used. pos never passes the end, and an empty list or a pos already at the end leaves it
        // at words.size().
        pos = words.empty() || pos >= words.size() ? words.size() : std::min(words.size(), pos + last + 1);
        return d;
    });
    // Splits the plug-in's writeASCII text into the words written to the scene file. Returning
    // false means the value could not be formatted.
    files::registerDataFormatter(name, [](const scene::TypedData& data, std::vector<std::string>& words) {
        auto* p = dynamic_cast<const PluginData*>(&data);
        if (!p || !p->data) return false;
        std::ostringstream out;
        if (p->data->writeASCII(out).error()) return false;
        // Words as a MEL statement takes them: a double-quoted text (with
        // backslash escapes) is one word whatever it holds.
        const std::string text = out.str();
        std::size_t i = 0;
        while (i < text.size()) {
            if (std::isspace(static_cast<unsigned char>(text[i]))) {
                ++i;
                continue;
            }
            std::size_t start = i;
            // A quoted text is kept with its quotes, and a backslash skips the next character so
            // an escaped quote does not end it. For example, "a b" 3 gives two words: the quoted
            // text and 3.
            if (text[i] == '"') {
                for (++i; i < text.size() && text[i] != '"'; ++i)
                    if (text[i] == '\\') ++i;
                if (i >= text.size()) return false;  // unterminated text
                ++i;
            } else {
                while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != ';') ++i;
                // A bare semicolon would end the statement when the file is read back, so output
                // containing one is refused.
                if (i < text.size() && text[i] == ';') return false;
            }
            words.push_back(text.substr(start, i - start));
        }
        return true;
    });
    return MStatus::kSuccess;
}

MStatus deregisterPluginData(const std::string& name, std::string* error) {
    DataEntry* e = findByName(name);
    if (!e) {
        if (error) *error = "No data type '" + name + "'";
        return MStatus::kFailure;
    }
    if (e->live > 0) {
        if (error) *error = "Values of the data type '" + name + "' are still in use";
        return MStatus::kFailure;
    }
    entries().erase(name);
    // The name stays known to the scene but creates nothing any more.
    scene::registerDataType(name, MFn::kInvalid, nullptr);
    return MStatus::kSuccess;
}

}  // namespace host::plugins

using host::plugins::PluginData;

// ---------------------------------------------------------------- MPxData

MStatus MPxData::readASCII(const MArgList&, unsigned&) { return MStatus::kNotImplemented; }
// The base versions report kNotImplemented. Scene files use only the ASCII pair, so a type that
// does not override them can be neither saved nor loaded.
MStatus MPxData::readBinary(std::istream&, unsigned) { return MStatus::kNotImplemented; }
MStatus MPxData::writeASCII(std::ostream&) { return MStatus::kNotImplemented; }
MStatus MPxData::writeBinary(std::ostream&) { return MStatus::kNotImplemented; }

// ---------------------------------------------------------------- MFnPluginData

MFnPluginData::MFnPluginData(const MObject& object, MStatus* status) {
    // Binds through setObject and passes its status on unchanged.
    MStatus s = setObject(object);
    if (status) *status = s;
}

MObject MFnPluginData::create(const MTypeId& id, MStatus* status) {
    auto d = host::plugins::createPluginData(id.id());
    if (!d) {
        if (status) *status = MStatus::kInvalidParameter;
        return MObject();
    }
    // The new value is also bound to this function set, so data() reaches it afterwards.
    MObject o(d);
    obj_ = o;
    if (status) *status = MStatus::kSuccess;
    return o;
}

static PluginData* pluginDataOf(const MObject& o) {
    // Null for an empty object and for one holding any other kind of typed data.
    return o.isNull() ? nullptr : dynamic_cast<PluginData*>(o.object().get());
}

MTypeId MFnPluginData::typeId(MStatus* status) const {
    PluginData* p = pluginDataOf(obj_);
    if (status) *status = p ? MStatus::kSuccess : MStatus::kFailure;
    // The status only tells whether a plug-in value is bound. A bound value without a plug-in
    // object gives a default MTypeId together with success.
    return p && p->data ? p->data->typeId() : MTypeId();
}

MPxData* MFnPluginData::data(MStatus* status) {
    PluginData* p = pluginDataOf(obj_);
    if (status) *status = p ? MStatus::kSuccess : MStatus::kFailure;
    return p ? p->data.get() : nullptr;
}

const MPxData* MFnPluginData::constData(MStatus* status) const {
    PluginData* p = pluginDataOf(obj_);
    if (status) *status = p ? MStatus::kSuccess : MStatus::kFailure;
    return p ? p->data.get() : nullptr;
}
