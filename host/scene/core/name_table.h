#pragma once
// Tables keyed by names (node names, attribute names), looked up from a
// string_view: a command resolving "node.attr" builds no strings, and a
// lookup is one hash, one probe run in a small array and one key compare.
// Entries sit densely in insertion order until one is erased (the last one
// takes its place), so that a table copies and iterates like a vector.
#include <cstdint>
#include <cstring>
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
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() {
        entries_.clear();
        slots_.clear();
    }

    V* find(std::string_view key) {
        std::size_t s = slotOf(key, hashName(key));
        return s == npos ? nullptr : &entries_[slots_[s] - 1].value;
    }
    const V* find(std::string_view key) const { return const_cast<NameTable*>(this)->find(key); }
    bool contains(std::string_view key) const { return find(key) != nullptr; }

    // The value under key, made (default) when missing.
    V& operator[](std::string_view key) {
        const std::uint64_t h = hashName(key);
        std::size_t s = slotOf(key, h);
        if (s != npos) return entries_[slots_[s] - 1].value;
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
        const std::uint32_t idx = slots_[s] - 1;
        removeSlot(s);
        // The last entry fills the hole; its slot follows it.
        const std::uint32_t last = static_cast<std::uint32_t>(entries_.size() - 1);
        if (idx != last) {
            entries_[idx] = std::move(entries_[last]);
            const std::size_t mask = slots_.size() - 1;
            for (std::size_t k = entries_[idx].hash & mask;; k = (k + 1) & mask)
                if (slots_[k] == last + 1) {
                    slots_[k] = idx + 1;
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

    // Probe position holding key, or npos.
    std::size_t slotOf(std::string_view key, std::uint64_t h) const {
        if (slots_.empty()) return npos;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t s = h & mask;; s = (s + 1) & mask) {
            const std::uint32_t e = slots_[s];
            if (e == 0) return npos;
            const Entry& en = entries_[e - 1];
            if (en.hash == h && en.key.size() == key.size() && std::memcmp(en.key.data(), key.data(), key.size()) == 0)
                return s;
        }
    }
    V& insertNew(std::string_view key, std::uint64_t h, V v) {
        // At most half full: probe runs stay short.
        if ((entries_.size() + 1) * 2 > slots_.size()) rehash(slots_.empty() ? 16 : slots_.size() * 2);
        entries_.push_back(Entry{std::string(key), h, std::move(v)});
        place(h, static_cast<std::uint32_t>(entries_.size()));
        return entries_.back().value;
    }
    void place(std::uint64_t h, std::uint32_t ref) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t s = h & mask;
        while (slots_[s] != 0) s = (s + 1) & mask;
        slots_[s] = ref;
    }
    void rehash(std::size_t n) {
        slots_.assign(n, 0);
        for (std::size_t i = 0; i < entries_.size(); ++i) place(entries_[i].hash, static_cast<std::uint32_t>(i + 1));
    }
    // Empties slot s and moves later members of its probe run back, so that
    // every key stays reachable from its home slot without tombstones.
    void removeSlot(std::size_t s) {
        const std::size_t mask = slots_.size() - 1;
        slots_[s] = 0;
        for (std::size_t j = (s + 1) & mask; slots_[j] != 0; j = (j + 1) & mask) {
            const std::size_t home = entries_[slots_[j] - 1].hash & mask;
            // Movable when the hole lies on its way from home to j.
            if (((j - home) & mask) >= ((j - s) & mask)) {
                slots_[s] = slots_[j];
                slots_[j] = 0;
                s = j;
            }
        }
    }

    std::vector<Entry> entries_;
    std::vector<std::uint32_t> slots_;  // entry index + 1; 0 = empty; size a power of two
};

}  // namespace host::scene
