#pragma once
// The pieces every level object kind is built from: the object itself, the
// factory that recognises its "objectType" and makes it, and the count table
// the file's summary is written from.
#include "ScriptFile.h"

#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <vector>

namespace vl2 {

// Object counts per kind number; missing kinds count 0.
class LevelCounts {
public:
    void add(int kind, int n) { counts_[kind] += n; }
    int operator[](int kind) const {
        auto it = counts_.find(kind);
        return it == counts_.end() ? 0 : it->second;
    }

private:
    std::map<int, int> counts_;
};

// One tagged scene object, read from its transform and written as the lines
// of the level script that place it.
class LevelObject {
public:
    virtual ~LevelObject() = default;
    // Fills the object from a scene transform; a failure leaves the fields
    // read so far, and the object is still written.
    virtual MStatus read(MObject node) = 0;
    virtual void write(ScriptFile& file) = 0;
    // The name shown in messages (which field it is differs per kind).
    virtual MString name() const = 0;
    // What the object adds to the file's counts, once read: one for its own
    // kind; kinds that expand into many objects add more.
    virtual void addToCounts(LevelCounts& counts, int kind) const { counts.add(kind, 1); }
};

// Recognises one kind by its "objectType" text and makes its objects.
class LevelObjectFactory {
public:
    virtual ~LevelObjectFactory() = default;
    virtual bool matches(const MString& objectType) const = 0;
    virtual std::unique_ptr<LevelObject> create() const = 0;
    // Whether the kind's lines go into DetermChunk (else NonDetermChunk).
    virtual bool isDeterministic() const = 0;
};

enum class TypeMatch { Exact, Prefix };

// True when the object type is the word (Exact, case-sensitive) or begins
// with it (Prefix).
bool objectTypeMatches(const MString& objectType, const MString& word, TypeMatch match);

// The usual factory: any of a few "objectType" words makes a T.
template <class T>
class TypedFactory : public LevelObjectFactory {
public:
    TypedFactory(std::initializer_list<const char*> words, bool deterministic, TypeMatch match = TypeMatch::Exact)
        : deterministic_(deterministic), match_(match) {
        for (const char* w : words) words_.emplace_back(w);
    }
    bool matches(const MString& objectType) const override {
        for (const MString& w : words_)
            if (objectTypeMatches(objectType, w, match_)) return true;
        return false;
    }
    std::unique_ptr<LevelObject> create() const override { return std::make_unique<T>(); }
    bool isDeterministic() const override { return deterministic_; }

private:
    std::vector<MString> words_;
    bool deterministic_;
    TypeMatch match_;
};

}  // namespace vl2
