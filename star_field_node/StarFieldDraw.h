#pragma once
// What the viewport draws for a star-field node: its stars as points, one
// batch per star size (the point size is set once per batch), each point
// with its colour. The shape's UI hands each batch to OpenGL as GL_POINTS.
#include "StarField.h"

#include <vector>

struct StarPointBatch {
    float pointSize = 1.0f;
    std::vector<float> positions;  // x, y, z per point
    std::vector<float> colors;     // r, g, b per point
};

// Batches in order of the sizes' first appearance; stars keep their order
// inside a batch.
std::vector<StarPointBatch> starPointBatches(const StarField& field);
