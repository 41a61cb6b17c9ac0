#pragma once
// Big arrays first touched on huge pages where the system gives them: a
// mesh or a scene file of a hundred megabytes otherwise takes a page fault
// for every 4 KB, which costs more than filling the memory.
#include <cstddef>
#include <vector>

namespace vl2platform {

constexpr std::size_t kHugePageSize = std::size_t(2) << 20;

// A hint for the whole huge pages inside [p, p + bytes): memory that is the
// caller's own and not yet touched. Refusals do no harm.
void adviseHugePages(void* p, std::size_t bytes);

// Room for n elements in all, the part not yet used advised as above. For
// vectors about to be filled: what they hold now is copied before the hint.
template <typename T, typename A>
void reserveOnHugePages(std::vector<T, A>& v, std::size_t n) {
    if (n <= v.capacity()) return;
    v.reserve(n);
    adviseHugePages(v.data() + v.size(), (v.capacity() - v.size()) * sizeof(T));
}

// v grown to n elements of `value` on memory advised as above; a vector
// already that long stays as it is.
template <typename T, typename A>
void growOnHugePages(std::vector<T, A>& v, std::size_t n, const T& value = T()) {
    if (v.size() >= n) return;
    reserveOnHugePages(v, n);
    v.resize(n, value);
}

}  // namespace vl2platform
