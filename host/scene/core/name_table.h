#pragma once
// Tables keyed by names (node names, attribute names), looked up from a
// string_view: a command resolving "node.attr" builds no strings, and a
// lookup is one hash, one probe run in a small array and one key compare.
// Entries sit in a deque, where they never move while the table grows:
// probes point at them, and a rebuild of the probe array reads only the
// hash bits the probes keep. An erased entry's place is taken by the last.
#include <cstdint>
#include <cstring>
#include <deque>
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
    NameTable(const NameTable& o) : entries_(o.entries_) { reprobe(o.slots_.size()); }
    NameTable& operator=(const NameTable& o) {
        if (this != &o) {
            entries_ = o.entries_;
            reprobe(o.slots_.size());
        }
        return *this;
    }
    // A moved deque keeps its elements where they are: the probes stay right.
    NameTable(NameTable&&) = default;
    NameTable& operator=(NameTable&&) = default;

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() {
        entries_.clear();
        slots_.clear();
    }

    V* find(std::string_view key) {
        std::size_t s = slotOf(key, hashName(key));
        return s == npos ? nullptr : &slots_[s].entry->value;
    }
    const V* find(std::string_view key) const { return const_cast<NameTable*>(this)->find(key); }
    bool contains(std::string_view key) const { return find(key) != nullptr; }

    // The value under key, made (default) when missing.
    V& operator[](std::string_view key) {
        const std::uint64_t h = hashName(key);
        std::size_t s = slotOf(key, h);
        if (s != npos) return slots_[s].entry->value;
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
        Entry* hole = slots_[s].entry;
        removeSlot(s);
        // The last entry fills the hole; its probe follows it.
        Entry* last = &entries_.back();
        if (hole != last) {
            *hole = std::move(*last);
            const std::size_t mask = slots_.size() - 1;
            for (std::size_t k = hole->hash & mask;; k = (k + 1) & mask)
                if (slots_[k].entry == last) {
                    slots_[k].entry = hole;
                    break;
                }
        }
        entries_.pop_back();
    }

private:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    struct Entry {
        std::string key;
        std::uint64_t hash;
        V value;
    };
    // A probe position: its entry (null = empty) and the entry's hash bits,
    // which settle most mismatches and every rebuild without the entry.
    struct Probe {
        Entry* entry = nullptr;
        std::uint32_t tag = 0;
    };

    // Probe position holding key, or npos.
    std::size_t slotOf(std::string_view key, std::uint64_t h) const {
        if (slots_.empty()) return npos;
        const std::size_t mask = slots_.size() - 1;
        const std::uint32_t tag = static_cast<std::uint32_t>(h);
        for (std::size_t s = h & mask;; s = (s + 1) & mask) {
            const Probe p = slots_[s];
            if (!p.entry) return npos;
            if (p.tag != tag) continue;
            const Entry& en = *p.entry;
            if (en.hash == h && en.key.size() == key.size() && std::memcmp(en.key.data(), key.data(), key.size()) == 0)
                return s;
        }
    }
    V& insertNew(std::string_view key, std::uint64_t h, V v) {
        // At most half full: probe runs stay short.
        if ((entries_.size() + 1) * 2 > slots_.size()) rehash(slots_.empty() ? 16 : slots_.size() * 2);
        entries_.push_back(Entry{std::string(key), h, std::move(v)});
        place(Probe{&entries_.back(), static_cast<std::uint32_t>(h)});
        return entries_.back().value;
    }
    void place(Probe p) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t s = p.tag & mask;
        while (slots_[s].entry) s = (s + 1) & mask;
        slots_[s] = p;
    }
    void rehash(std::size_t n) {
        // Masks stay below 2^32: the tag alone gives every home slot.
        std::vector<Probe> old(n);
        old.swap(slots_);
        for (const Probe& p : old)
            if (p.entry) place(p);
    }
    // Probes for every entry afresh (after the entries were copied).
    void reprobe(std::size_t n) {
        slots_.assign(n, Probe{});
        for (Entry& e : entries_) place(Probe{&e, static_cast<std::uint32_t>(e.hash)});
    }
    // Empties slot s and moves later members of its probe run back, so that
    // every key stays reachable from its home slot without tombstones.
    void removeSlot(std::size_t s) {
        const std::size_t mask = slots_.size() - 1;
        slots_[s] = Probe{};
        for (std::size_t j = (s + 1) & mask; slots_[j].entry; j = (j + 1) & mask) {
            const std::size_t home = slots_[j].tag & mask;
            // Movable when the hole lies on its way from home to j.
            if (((j - home) & mask) >= ((j - s) & mask)) {
                slots_[s] = slots_[j];
                slots_[j] = Probe{};
                s = j;
            }
        }
    }

    std::deque<Entry> entries_;
    std::vector<Probe> slots_;  // size a power of two
};

}  // namespace host::scene
