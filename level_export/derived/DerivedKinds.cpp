// The family of kinds drawn as curves and meshes, and their object types.
#include "DerivedObjects.h"

#include <LevelKinds.h>

namespace vl2 {

namespace {
template <class T>
KindEntry kind(int number, const char* word, bool deterministic) {
    return KindEntry{number, std::make_unique<TypedFactory<T>>(std::initializer_list<const char*>{word}, deterministic)};
}
}  // namespace

std::vector<KindEntry> derivedKinds() {
    std::vector<KindEntry> k;
    k.push_back(kind<AIPathObject>(5, "AIPath", true));
    k.push_back(kind<DustCloudMeshObject>(kDustCloudMesh.kind, "DustCloudMesh", true));
    k.push_back(kind<NebulaBranchObject>(16, "NebulaBranch", true));
    k.push_back(kind<NebulaMeshObject>(kNebulaMesh.kind, "NebulaMesh", true));
    k.push_back(kind<NonDetDustCloudMeshObject>(kNonDetDustCloudMesh.kind, "NonDetDustCloudMesh", false));
    return k;
}

}  // namespace vl2
