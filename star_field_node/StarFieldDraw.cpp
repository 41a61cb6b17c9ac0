/*
 * Groups a star field's stars into point batches keyed by size, scanning the batches made so far
 * for each star and appending the star's position and colour as floats.
 */
#include "StarFieldDraw.h"

std::vector<StarPointBatch> starPointBatches(const StarField& field) {
    std::vector<StarPointBatch> batches;
    for (const StarField::Star& s : field.getStarList()) {
        const float size = static_cast<float>(s.size);
        StarPointBatch* b = nullptr;
        for (StarPointBatch& x : batches)
            if (x.pointSize == size) b = &x;
        if (!b) {
            batches.emplace_back();
            // Taken after emplace_back, so growth of the vector cannot leave it dangling.
            b = &batches.back();
            b->pointSize = size;
        }
        b->positions.insert(b->positions.end(), {float(s.position.x), float(s.position.y), float(s.position.z)});
        b->colors.insert(b->colors.end(), {float(s.color.x), float(s.color.y), float(s.color.z)});
    }
    return batches;
}
