#pragma once
// Named per-vertex attribute streams, the form the tangent basis builder
// works on: every stream but "indices" holds one entry of three floats per
// vertex; "indices" holds three vertex numbers per triangle.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vl2 {

using StreamEntry = std::array<float, 3>;

class AttributeStreams {
public:
    std::vector<std::uint32_t> indices;

    // The stream of that name, or nullptr.
    std::vector<StreamEntry>* find(const std::string& name);
    const std::vector<StreamEntry>* find(const std::string& name) const;
    // The stream of that name, created empty when missing. Adding a stream
    // invalidates references to the others.
    std::vector<StreamEntry>& stream(const std::string& name);
    bool has(const std::string& name) const { return find(name) != nullptr; }

    // Entries of the first stream (every stream has as many when consistent).
    std::size_t vertexCount() const;
    // True when every stream has `vertexCount()` entries.
    bool consistent() const;

    // Appends a copy of vertex `from`'s entry to every stream; returns the
    // new vertex's number.
    std::uint32_t appendCopy(std::uint32_t from);

    const std::vector<std::pair<std::string, std::vector<StreamEntry>>>& all() const { return streams_; }

private:
    std::vector<std::pair<std::string, std::vector<StreamEntry>>> streams_;
};

} // namespace vl2
