#include "Welding.h"

#include <algorithm>
#include <cmath>

namespace vl2 {

namespace {
// Clamping is monotone, so two positions within a cell of each other stay
// in the same or neighbouring cells; it only keeps the casts defined.
constexpr double kCellLimit = 1099511627776.0; // 2^40

// A table slot from a key: the high bits of a multiplication, which spread
// neighbouring cells' keys better than their low bits do.
std::size_t slot(std::uint64_t key, std::size_t mask)
{
    return std::size_t((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}
} // namespace

VertexWelder::VertexWelder(const float boxMin[3], float a, float b) : a_(a), b_(b)
{
    for (int i = 0; i < 3; ++i)
        origin_[i] = std::isfinite(boxMin[i]) ? boxMin[i] : 0.0;
    // Cells twice the tolerance wide: a float difference that rounds to the
    // tolerance still lands at most one cell away.
    if (std::isfinite(a) && a > 0.0f)
        inverseCell_ = 1.0 / (2.0 * double(a));
    else if (a == 0.0f)
        inverseCell_ = 1.0; // exact matches only: any width separates nothing that matches
    else
        inverseCell_ = 0.0;
    cells_.resize(1024);
}

const VertexWelder::Cell* VertexWelder::cell(std::uint64_t key) const
{
    const std::size_t mask = cells_.size() - 1;
    for (std::size_t i = slot(key, mask);; i = (i + 1) & mask) {
        const Cell& c = cells_[i];
        if (c.first == kNone)
            return nullptr;
        if (c.key == key)
            return &c;
    }
}

void VertexWelder::grow()
{
    std::vector<Cell> old(cells_.size() * 2);
    old.swap(cells_);
    const std::size_t mask = cells_.size() - 1;
    for (const Cell& c : old) {
        if (c.first == kNone)
            continue;
        std::size_t i = slot(c.key, mask);
        while (cells_[i].first != kNone)
            i = (i + 1) & mask;
        cells_[i] = c;
    }
}

bool VertexWelder::cellOf(const RenderVertex& v, std::int64_t cell[3]) const
{
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(v.position[i]))
            return false;
        double c = std::floor((double(v.position[i]) - origin_[i]) * inverseCell_);
        c = std::clamp(c, -kCellLimit, kCellLimit);
        cell[i] = static_cast<std::int64_t>(c);
    }
    return true;
}

std::uint64_t VertexWelder::key(std::int64_t x, std::int64_t y, std::int64_t z)
{
    // Distinct cells may share a key: they then share a candidate list,
    // which costs comparisons but never changes the answer.
    std::uint64_t h = std::uint64_t(x) * 0x9E3779B97F4A7C15ull;
    h ^= std::uint64_t(y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= std::uint64_t(z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return h;
}

long VertexWelder::find(const std::vector<RenderVertex>& vertices, const RenderVertex& v) const
{
    std::int64_t c[3];
    if (inverseCell_ == 0.0 || !cellOf(v, c)) {
        // Non-finite data: the literal search, which is what the answer is defined by.
        for (std::size_t i = 0; i < vertices.size(); ++i)
            if (vertexMatches(vertices[i], v, kWeldMask, a_, b_))
                return static_cast<long>(i);
        return -1;
    }
    // Only the cells a match can lie in: a float difference within the
    // tolerance is at most a few units in the last place beyond it, far less
    // than the margin, and every step from position to cell is monotone, so
    // the range holds every match's cell. Mostly two cells a side, not three.
    std::int64_t lo[3], hi[3];
    const double reach = double(a_) * (1.0 + 1e-6);
    for (int i = 0; i < 3; ++i) {
        const double p = v.position[i];
        lo[i] = static_cast<std::int64_t>(
            std::clamp(std::floor((p - reach - origin_[i]) * inverseCell_), -kCellLimit, kCellLimit));
        hi[i] = static_cast<std::int64_t>(
            std::clamp(std::floor((p + reach - origin_[i]) * inverseCell_), -kCellLimit, kCellLimit));
    }
    long best = -1;
    for (std::int64_t x = lo[0]; x <= hi[0]; ++x)
        for (std::int64_t y = lo[1]; y <= hi[1]; ++y)
            for (std::int64_t z = lo[2]; z <= hi[2]; ++z) {
                const Cell* cell = this->cell(key(x, y, z));
                if (cell == nullptr)
                    continue;
                // Candidates are in increasing order: the first match of a
                // cell is its smallest, and nothing past the best can win.
                for (std::uint32_t index = cell->first; index != kNone; index = next_[index]) {
                    if (best >= 0 && long(index) >= best)
                        break;
                    if (vertexMatches(vertices[index], v, kWeldMask, a_, b_)) {
                        best = long(index);
                        break;
                    }
                }
            }
    return best;
}

void VertexWelder::add(const RenderVertex& v, std::uint32_t index)
{
    std::int64_t c[3];
    if (inverseCell_ == 0.0 || !cellOf(v, c))
        return; // non-finite: found only by the literal search, where it matches nothing
    if (next_.size() <= index)
        next_.resize(std::size_t(index) + 1, kNone);
    const std::uint64_t k = key(c[0], c[1], c[2]);
    const std::size_t mask = cells_.size() - 1;
    std::size_t i = slot(k, mask);
    while (cells_[i].first != kNone && cells_[i].key != k)
        i = (i + 1) & mask;
    Cell& cell = cells_[i];
    if (cell.first == kNone) {
        cell = Cell{k, index, index};
        if (++used_ * 2 > cells_.size())
            grow();
    } else {
        next_[cell.last] = index;
        cell.last = index;
    }
}

} // namespace vl2
