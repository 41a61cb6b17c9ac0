#pragma once
// Tables keyed by names (node names, attribute names), looked up from a
// string_view: a command resolving "node.attr" builds no strings, and a
// lookup is one hash, one probe run in a small array and one key compare.
// Entries sit in fixed chunks, where they never move while the table
// grows: only the probe array (eight bytes a position) is rebuilt, from the
// hash bits it keeps itself. An erased entry's place is taken by the last.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host::scene {

inline std::uint64_t hashName(std::string_view s) {
    // Eight bytes at a time with a multiply-xorshift mix: names are short.
    std::uint64_t h = 0x9e3779b97f4a7c15ull ^ (static_cast<std::uint64_t>(s.size()) * 0xff51afd7ed558ccdull);
    const char* p = s.data();
    std::size_t n = s.size();
    while (n >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * 0xbf58476d1ce4e5b9ull;
        h ^= h >> 31;
        p += 8;
        n -= 8;
    }
    if (n) {
        std::uint64_t w = 0;
        std::memcpy(&w, p, n);
        h = (h ^ w) * 0x94d049bb133111ebull;
    }
    h ^= h >> 32;
    h *= 0xd6e8feb86659fd93ull;
    h ^= h >> 32;
    return h;
}

template <typename V>
class NameTable {
public:
    NameTable() = default;
    NameTable(const NameTable& o) { *this = o; }
    NameTable& operator=(const NameTable& o) {
        if (this == &o) return *this;
        chunks_.clear();
        count_ = 0;
        for (std::uint32_t i = 0; i < o.count_; ++i) append(o.at(i));
        slots_ = o.slots_;  // entries keep their indices: the probes hold as they are
        return *this;
    }
    NameTable(NameTable&& o) noexcept { *this = std::move(o); }
    NameTable& operator=(NameTable&& o) noexcept {
        if (this == &o) return *this;
        chunks_ = std::move(o.chunks_);
        slots_ = std::move(o.slots_);
        count_ = o.count_;
        o.clear();
        return *this;
    }

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    void clear() {
        chunks_.clear();
        slots_.clear();
        count_ = 0;
    }

    V* find(std::string_view key) {
        std::size_t s = slotOf(key, hashName(key));
        return s == npos ? nullptr : &at(slots_[s].ref - 1).value;
    }
    const V* find(std::string_view key) const { return const_cast<NameTable*>(this)->find(key); }
    bool contains(std::string_view key) const { return find(key) != nullptr; }

    // The value under key, made (default) when missing.
    V& operator[](std::string_view key) {
        const std::uint64_t h = hashName(key);
        std::size_t s = slotOf(key, h);
        if (s != npos) return at(slots_[s].ref - 1).value;
        return insertNew(key, h, V());
    }
    // Adds key -> v unless key is there already (that value stays); true when added.
    bool emplace(std::string_view key, V v) {
        const std::uint64_t h = hashName(key);
        if (slotOf(key, h) != npos) return false;
        insertNew(key, h, std::move(v));
        return true;
    }
    void erase(std::string_view key) {
        std::size_t s = slotOf(key, hashName(key));
        if (s == npos) return;
        const std::uint32_t hole = slots_[s].ref - 1;
        removeSlot(s);
        // The last entry fills the hole; its probe follows it.
        const std::uint32_t last = count_ - 1;
        if (hole != last) {
            at(hole) = std::move(at(last));
            const std::size_t mask = slots_.size() - 1;
            for (std::size_t k = at(hole).hash & mask;; k = (k + 1) & mask)
                if (slots_[k].ref == last + 1) {
                    slots_[k].ref = hole + 1;
                    break;
                }
        }
        at(last) = Entry{};  // frees the name now
        --count_;
    }

private:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    static constexpr unsigned kChunkBits = 6;
    static constexpr std::uint32_t kChunk = 1u << kChunkBits;
    struct Entry {
        std::string key;
        std::uint64_t hash = 0;
        V value{};
    };
    // A probe position: entry index + 1 (0 = empty) and the entry's hash
    // bits, which settle most mismatches and every rebuild without the entry.
    struct Probe {
        std::uint32_t ref = 0;
        std::uint32_t tag = 0;
    };

    Entry& at(std::uint32_t i) { return chunks_[i >> kChunkBits][i & (kChunk - 1)]; }
    const Entry& at(std::uint32_t i) const { return chunks_[i >> kChunkBits][i & (kChunk - 1)]; }
    void append(const Entry& e) {
        if ((count_ >> kChunkBits) == chunks_.size()) chunks_.push_back(std::make_unique<Entry[]>(kChunk));
        at(count_++) = e;
    }

    // Probe position holding key, or npos.
    std::size_t slotOf(std::string_view key, std::uint64_t h) const {
        if (slots_.empty()) return npos;
        const std::size_t mask = slots_.size() - 1;
        const std::uint32_t tag = static_cast<std::uint32_t>(h);
        for (std::size_t s = h & mask;; s = (s + 1) & mask) {
            const Probe p = slots_[s];
            if (p.ref == 0) return npos;
            if (p.tag != tag) continue;
            const Entry& en = at(p.ref - 1);
            if (en.hash == h && en.key.size() == key.size() && std::memcmp(en.key.data(), key.data(), key.size()) == 0)
                return s;
        }
    }
    V& insertNew(std::string_view key, std::uint64_t h, V v) {
        // At most half full: probe runs stay short.
        if ((std::size_t(count_) + 1) * 2 > slots_.size()) rehash(slots_.empty() ? 16 : slots_.size() * 2);
        if ((count_ >> kChunkBits) == chunks_.size()) chunks_.push_back(std::make_unique<Entry[]>(kChunk));
        Entry& e = at(count_++);
        e.key.assign(key.data(), key.size());
        e.hash = h;
        e.value = std::move(v);
        place(Probe{count_, static_cast<std::uint32_t>(h)});
        return e.value;
    }
    void place(Probe p) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t s = p.tag & mask;
        while (slots_[s].ref != 0) s = (s + 1) & mask;
        slots_[s] = p;
    }
    void rehash(std::size_t n) {
        // Masks stay below 2^32: the tag alone gives every home slot.
        std::vector<Probe> old(n);
        old.swap(slots_);
        for (const Probe& p : old)
            if (p.ref != 0) place(p);
    }
    // Empties slot s and moves later members of its probe run back, so that
    // every key stays reachable from its home slot without tombstones.
    void removeSlot(std::size_t s) {
        const std::size_t mask = slots_.size() - 1;
        slots_[s] = Probe{};
        for (std::size_t j = (s + 1) & mask; slots_[j].ref != 0; j = (j + 1) & mask) {
            const std::size_t home = slots_[j].tag & mask;
            // Movable when the hole lies on its way from home to j.
            if (((j - home) & mask) >= ((j - s) & mask)) {
                slots_[s] = slots_[j];
                slots_[j] = Probe{};
                s = j;
            }
        }
    }

    std::vector<std::unique_ptr<Entry[]>> chunks_;
    std::uint32_t count_ = 0;
    std::vector<Probe> slots_;  // size a power of two
};

}  // namespace host::scene
