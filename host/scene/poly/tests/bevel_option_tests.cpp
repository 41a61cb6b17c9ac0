// polyBevel's options this host does not follow: one warning naming the
// node and each of them, only where the value set would change the bevel.
#include "poly_fixture.h"

#include <sstream>

namespace {

class BevelOptions : public Poly {
protected:
    // The bevel's warnings about options it does not follow.
    std::vector<std::string> unfollowed() const {
        std::vector<std::string> out;
        for (const auto& w : warnings)
            if (w.find("not followed") != std::string::npos) out.push_back(w);
        return out;
    }
};

// A cube's lone edge e[0] has no corner (no vertex where two bevelled
// edges meet), so the mitering settings change nothing there; all its
// edges make eight. The cylinder's spoke e[22] ends
// among five faces, where without subdivideNgons the bevel's face runs
// through all the points there (seven sides); with it every new face has
// four sides or fewer.
TEST_F(BevelOptions, UnfollowedOptionsAreNamedOnlyWhereTheyMatter) {
    const std::string cube = "polyCube -n c; createNode polyBevel3 -n mod; connectAttr polyCube1.out mod.ip;";
    const std::string spoke = "polyCylinder -sx 5 -sy 1 -sc 1 -n cyl; createNode polyBevel3 -n mod; setAttr mod.o 0.2;"
                              "setAttr mod.ics -type componentList 1 \"e[22]\"; connectAttr polyCylinder1.output mod.ip;";
    const std::string lone = cube + "setAttr mod.ics -type componentList 1 \"e[0]\";";
    const std::string all = cube + "setAttr mod.ics -type componentList 1 \"e[*]\";";
    // Files the application saves set angleTolerance to a half turn, as
    // this host makes corners; the node's own default is 20 degrees.
    const std::string all180 = all + "setAttr mod.at 180;";
    struct Case {
        std::string scene, settings;
        std::vector<const char*> named;  // empty: no warning
    };
    const Case cases[] = {
        {all, "setAttr mod.at 180;", {}},
        {all, "", {"angleTolerance"}},
        {lone, "setAttr mod.mitering 4; setAttr mod.miterAlong 2; setAttr mod.miteringAngle 90; setAttr mod.at 45;", {}},
        {all180, "setAttr mod.mitering 4;", {"mitering"}},
        {all180, "setAttr mod.mitering 1;", {"mitering"}},
        {all180, "setAttr mod.miterAlong 2;", {"miterAlong"}},
        {all180, "setAttr mod.miteringAngle 90;", {"miteringAngle"}},
        {all180, "setAttr mod.miteringAngle 180;", {}},
        {all, "setAttr mod.at 45;", {"angleTolerance"}},
        {lone, "setAttr mod.af 0; setAttr mod.r 0.9;", {}},
        {lone, "setAttr mod.af 0; setAttr mod.r 0.9; setAttr mod.sg 3;", {"roundness (autoFit off)"}},
        {lone, "setAttr mod.r 0.9; setAttr mod.sg 3;", {}},
        {lone, "setAttr mod.fn 1;", {}},
        {spoke, "setAttr mod.fn 1;", {"fillNgons"}},
        {spoke, "setAttr mod.fn 1; setAttr mod.sn 1;", {}},
        {lone, "setAttr mod.uva 1;", {"uvAssignment"}},
        {lone, "setAttr mod.mel 1;", {"maxEdgeLength/segmentsPerEdge"}},
        {all, "setAttr mod.mitering 2; setAttr mod.af 0; setAttr mod.sg 2; setAttr mod.uva 1;",
         {"mitering", "angleTolerance", "roundness (autoFit off)", "uvAssignment"}},
    };
    for (const Case& c : cases) {
        const std::string what = c.scene + c.settings;
        ok("file -f -new;" + c.scene + c.settings +
           "createNode transform -n o; createNode mesh -n outShape -p o; connectAttr mod.out outShape.inMesh;");
        warnings.clear();
        const Mesh& m = mesh("outShape");
        EXPECT_GT(m.numFaces(), 6) << what;  // the bevel is still made
        const std::vector<std::string> w = unfollowed();
        if (c.named.empty()) {
            EXPECT_TRUE(w.empty()) << what << ": " << (w.empty() ? "" : w[0]);
            continue;
        }
        ASSERT_EQ(w.size(), 1u) << what;
        // "mod (polyBevel3): a, b are not followed; ..."
        const std::string head = "mod (polyBevel3): ";
        const size_t start = w[0].find(head);
        ASSERT_NE(start, std::string::npos) << w[0];
        const size_t end = w[0].find(c.named.size() > 1 ? " are not followed" : " is not followed");
        ASSERT_NE(end, std::string::npos) << w[0];
        std::vector<std::string> names;
        std::stringstream list(w[0].substr(start + head.size(), end - start - head.size()));
        for (std::string item; std::getline(list, item, ',');) names.push_back(item.substr(item[0] == ' ' ? 1 : 0));
        EXPECT_EQ(names, std::vector<std::string>(c.named.begin(), c.named.end())) << what;
    }
}

}  // namespace
