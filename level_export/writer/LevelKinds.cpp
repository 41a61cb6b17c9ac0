/*
 * Gathers the entries of every family into one list, orders it by kindRegistrationOrder, and adds
 * each entry to the registry, printing an error when the registry refuses a kind.
 */
#include "LevelKinds.h"

#include "LevelRegistry.h"

#include <algorithm>
#include <cstdio>

namespace vl2 {

const std::vector<KindFamily>& kindFamilies() {
    static const std::vector<KindFamily> families = {placedKinds, derivedKinds};
    return families;
}

const std::vector<int>& kindRegistrationOrder() {
    static const std::vector<int> order = {1, 3, 4, 2, 5, 8, 9, 10, 11, 6, 7, 12, 13, 14, 20, 15, 16, 17, 18, 19, 21};
    return order;
}

void registerLevelKinds(LevelObjectRegistry& registry) {
    std::vector<KindEntry> all;
    for (KindFamily family : kindFamilies())
        for (KindEntry& e : family()) all.push_back(std::move(e));
    const std::vector<int>& order = kindRegistrationOrder();
    auto rank = [&](int kind) {
        auto it = std::find(order.begin(), order.end(), kind);
        // A kind absent from the order sorts after all listed kinds, by its number: with 21 kinds
        // listed, kind 25 ranks 46. The stable sort keeps equal ranks in family order.
        return it == order.end() ? order.size() + static_cast<size_t>(kind) : static_cast<size_t>(it - order.begin());
    };
    std::stable_sort(all.begin(), all.end(), [&](const KindEntry& a, const KindEntry& b) { return rank(a.kind) < rank(b.kind); });
    for (KindEntry& e : all)
        if (!registry.add(e.kind, std::move(e.factory))) std::printf("Error: level object kind %d registered twice\n", e.kind);
}

}  // namespace vl2
