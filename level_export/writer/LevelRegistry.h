#pragma once
// The object kinds of one export and the objects made from the scene, kept
// per kind in creation order. Created afresh for every export; it owns its
// factories and objects.
#include "LevelObject.h"

#include <memory>
#include <vector>

namespace vl2 {

class LevelObjectRegistry {
public:
    // Kind numbers run from 1 to kMaxKind (0 is never used).
    static constexpr int kMaxKind = 21;

    // Adds a kind; matches are tried in the order kinds are added. False for
    // a kind number out of range or already taken.
    bool add(int kind, std::unique_ptr<LevelObjectFactory> factory);

    // Makes, reads and counts an object of the first kind that matches the
    // object type. Null when no kind matches.
    LevelObject* dispatch(const MString& objectType, MObject node);

    // Objects of one kind in creation order.
    const std::vector<std::unique_ptr<LevelObject>>& objects(int kind) const;
    // Whether the kind's objects go into DetermChunk (set when one is made).
    bool isDeterministic(int kind) const;
    const LevelCounts& counts() const { return counts_; }

    // Writes the blocks of one chunk function: every kind whose flag matches,
    // in ascending kind order, each non-empty kind followed by an empty line.
    void writeObjects(ScriptFile& file, bool deterministic) const;

private:
    struct Kind {
        int number;
        std::unique_ptr<LevelObjectFactory> factory;
    };
    std::vector<Kind> kinds_;
    std::vector<std::unique_ptr<LevelObject>> objects_[kMaxKind + 1];
    bool deterministic_[kMaxKind + 1] = {};
    // Every object by chunk, in creation order (the per-kind lists own them).
    std::vector<LevelObject*> determ_, nonDeterm_;
    LevelCounts counts_;
};

}  // namespace vl2
