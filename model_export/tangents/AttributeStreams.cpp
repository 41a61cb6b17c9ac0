/*
 * Keeps the named streams in a list that is searched by name in creation order. stream() creates a
 * stream on demand, and appendCopy grows every stream together so they stay the same length.
 */
#include "AttributeStreams.h"

namespace vl2 {

std::vector<StreamEntry>* AttributeStreams::find(const std::string& name)
{
    for (auto& s : streams_)
        if (s.first == name)
            return &s.second;
    return nullptr;
}

const std::vector<StreamEntry>* AttributeStreams::find(const std::string& name) const
{
    for (const auto& s : streams_)
        if (s.first == name)
            return &s.second;
    return nullptr;
}

std::vector<StreamEntry>& AttributeStreams::stream(const std::string& name)
{
    if (auto* s = find(name))
        return *s;
    streams_.emplace_back(name, std::vector<StreamEntry>{});
    return streams_.back().second;
}

std::size_t AttributeStreams::vertexCount() const
{
    return streams_.empty() ? 0 : streams_.front().second.size();
}

bool AttributeStreams::consistent() const
{
    // With no streams at all, the set counts as consistent.
    for (const auto& s : streams_)
        if (s.second.size() != vertexCount())
            return false;
    return true;
}

std::uint32_t AttributeStreams::appendCopy(std::uint32_t from)
{
    // The current count becomes the new vertex's number, so with 5 vertices the copy is vertex 5;
    // from must be below that count.
    const std::uint32_t number = static_cast<std::uint32_t>(vertexCount());
    for (auto& s : streams_) {
        const StreamEntry copy = s.second[from]; // copied first: push_back may reallocate
        s.second.push_back(copy);
    }
    return number;
}

} // namespace vl2
