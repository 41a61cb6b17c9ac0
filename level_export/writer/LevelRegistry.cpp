/*
 * Implements the kind list, dispatch and chunk writing of LevelObjectRegistry. Dispatch tries
 * factories in the order they were added, stores the new object under its kind and in its chunk
 * list, then reads it and adds its counts. writeObjects later walks the per-kind lists by kind
 * number.
 */
#include "LevelRegistry.h"

#include <cstdio>

namespace vl2 {

bool objectTypeMatches(const MString& objectType, const MString& word, TypeMatch match) {
    if (match == TypeMatch::Exact) return objectType == word;
    const unsigned n = word.length();
    // MString::substring takes an inclusive end, so the first n characters run from 0 to n - 1.
    // For example, the word "nebula" against the type "nebulaMesh" compares characters 0 to 5. An
    // empty word matches any type.
    return objectType.length() >= n && (n == 0 || objectType.substring(0, static_cast<int>(n) - 1) == word);
}

bool LevelObjectRegistry::add(int kind, std::unique_ptr<LevelObjectFactory> factory) {
    if (kind < 1 || kind > kMaxKind || !factory) return false;
    for (const Kind& k : kinds_)
        if (k.number == kind) return false;
    kinds_.push_back({kind, std::move(factory)});
    return true;
}

LevelObject* LevelObjectRegistry::dispatch(const MString& objectType, MObject node) {
    for (const Kind& k : kinds_) {
        if (!k.factory->matches(objectType)) continue;
        const bool determ = k.factory->isDeterministic();
        std::unique_ptr<LevelObject> made = k.factory->create();
        if (!made) return nullptr;
        LevelObject* object = made.get();
        (determ ? determ_ : nonDeterm_).push_back(object);
        objects_[k.number].push_back(std::move(made));
        deterministic_[k.number] = determ;
        if (object->read(node).error()) std::printf("Error creating %s\n", object->name().asChar());
        object->addToCounts(counts_, k.number);
        return object;
    }
    return nullptr;
}

const std::vector<std::unique_ptr<LevelObject>>& LevelObjectRegistry::objects(int kind) const {
    static const std::vector<std::unique_ptr<LevelObject>> none;
    return kind >= 0 && kind <= kMaxKind ? objects_[kind] : none;
}

bool LevelObjectRegistry::isDeterministic(int kind) const {
    return kind >= 0 && kind <= kMaxKind && deterministic_[kind];
}

void LevelObjectRegistry::writeObjects(ScriptFile& file, bool deterministic) const {
    for (int k = 0; k <= kMaxKind; ++k) {
        if (deterministic_[k] != deterministic) continue;
        for (const auto& object : objects_[k]) object->write(file);
        if (!objects_[k].empty()) file.printf("\n");
    }
}

}  // namespace vl2
