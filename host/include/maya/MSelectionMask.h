/*
 * A bitmask of selection kinds: each SelectionType value is a bit position, a mask is the OR of
 * the bits added to it, and intersects tests for a shared bit.
 */
#pragma once

// Kinds of things a selection may pick.
class MSelectionMask {
public:
    enum SelectionType {
        kSelectHandles, kSelectLocalAxis, kSelectIkHandles, kSelectIkEndEffectors, kSelectJoints, kSelectLights,
        kSelectCameras, kSelectLattices, kSelectClusters, kSelectSculpts, kSelectNurbsCurves,
        kSelectNurbsSurfaces, kSelectMeshes, kSelectSubdiv, kSelectParticleShapes, kSelectEmitters,
        kSelectFields, kSelectSprings, kSelectRigidBodies, kSelectRigidConstraints, kSelectCollisionModels,
        kSelectXYZLocators, kSelectUVLocators, kSelectOrientationLocators, kSelectObjectsMask, kSelectComponentsMask
    };
    MSelectionMask() = default;
    // This constructor is not explicit, so a SelectionType converts to a one-bit mask; for
    // example, kSelectMeshes (12) gives 1 << 12 = 4096.
    MSelectionMask(SelectionType type) : mask_(1ull << type) {}
    bool intersects(const MSelectionMask& other) const { return (mask_ & other.mask_) != 0; }
    bool intersects(SelectionType type) const { return (mask_ & (1ull << type)) != 0; }
    void addMask(SelectionType type) { mask_ |= 1ull << type; }

private:
    // Starts at 0, which intersects nothing. The 26 kinds use bits 0 to 25, and kSelectObjectsMask
    // is bit 24 alone.
    unsigned long long mask_ = 0;
};
