#pragma once
// Big arrays first touched on huge pages where the system gives them: a
// mesh or a scene file of a hundred megabytes otherwise takes a page fault
// for every 4 KB, which costs more than filling the memory.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <sys/mman.h>

namespace vl2platform {

constexpr std::size_t kHugePageSize = std::size_t(2) << 20;

// A hint for the whole huge pages inside [p, p + bytes): memory that is the
// caller's own and not yet touched. Refusals do no harm.
inline void adviseHugePages(void* p, std::size_t bytes) {
#if defined(MADV_HUGEPAGE)
    const std::uintptr_t b = (reinterpret_cast<std::uintptr_t>(p) + kHugePageSize - 1) & ~(kHugePageSize - 1);
    const std::uintptr_t e = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(kHugePageSize - 1);
    if (e > b) madvise(reinterpret_cast<void*>(b), e - b, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

// Room for n elements in all, the part not yet used advised as above. For
// vectors about to be filled: what they hold now is copied before the hint.
template <typename T, typename A>
void reserveOnHugePages(std::vector<T, A>& v, std::size_t n) {
    if (n <= v.capacity()) return;
    v.reserve(n);
    if ((n - v.size()) * sizeof(T) >= kHugePageSize) adviseHugePages(v.data() + v.size(), (v.capacity() - v.size()) * sizeof(T));
}

}  // namespace vl2platform
