#pragma once
#include <maya/MIntArray.h>
#include <maya/MPxCommand.h>
#include <maya/MSelectionList.h>

#include <vector>

namespace vl2mesh {

// ordSelection: prints the active selection item by item, in selection order.
class OrdSelection : public MPxCommand {
public:
    static void* creator();
    MStatus doIt(const MArgList& args) override;
};

// advSubdivide: cuts each selected four-cornered face into four through the
// middles of its sides, also when extra vertices lie along the sides.
class AdvSubdivide : public MPxCommand {
public:
    static void* creator();
    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    bool isUndoable() const override { return true; }

private:
    void subdivideItem(unsigned index);
    void subdivideFace(const class MDagPath& mesh, int face);

    MSelectionList start_;   // the selection the command started from
    MSelectionList result_;  // the start and the faces the cuts made
    MIntArray lastEdges_, lastVertices_, lastPolygons_;  // per item, -1 for no mesh faces
    int splitCount_ = 0;     // split commands issued, two per subdivided face
    // Cuts that went onto the undo queue, per face subdivided: what undo
    // takes back and redo makes again.
    std::vector<int> cutsMade_;
    bool undone_ = false;
};

}  // namespace vl2mesh
