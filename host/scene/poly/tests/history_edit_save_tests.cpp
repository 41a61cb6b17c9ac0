// Edits made through the API on a mesh with history (as the scale freezer and
// goblin_uv make them) survive saving and opening, and a later change of the
// history node still flows through with the edits on top.
#include "mel/interpreter.h"
#include "plugins/host_init.h"
#include "scene/core/scene.h"

#include <maya/MFnMesh.h>
#include <maya/MGlobal.h>
#include <maya/MPoint.h>
#include <maya/MSelectionList.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class HistoryEditSave : public ::testing::Test {
protected:
    void SetUp() override {
        host::initialize();
        host::scene::scene().newScene();
        auto& interp = host::mel::interpreter();
        interp.setErrorSink([this](const std::string& s) { errors += s; });
        interp.setWarningSink([this](const std::string& s) { errors += s; });
        char tmpl[] = "/tmp/vl2histsave.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        host::mel::interpreter().resetSinks();
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    void mel(const std::string& text) {
        auto r = host::mel::interpreter().execute(text);
        ASSERT_TRUE(r.ok) << text << "\n" << r.error << errors;
    }
    static MFnMesh fn(const char* name) {
        MSelectionList list;
        list.add(name);
        MDagPath path;
        list.getDagPath(0, path);
        return MFnMesh(path);
    }
    static std::string cornerText(int v, double x, double y, double z, int id, float u, float uv) {
        char text[128];
        std::snprintf(text, sizeof text, "v%d (%g %g %g) uv%d (%g %g)", v, x, y, z, id, u, uv);
        return text;
    }
    // Points and the UV of every corner, as one text per corner in face order.
    static std::vector<std::string> corners(const char* shape) {
        MFnMesh m = fn(shape);
        std::vector<std::string> out;
        for (int f = 0; f < m.numPolygons(); ++f) {
            MIntArray verts;
            m.getPolygonVertices(f, verts);
            for (unsigned k = 0; k < verts.length(); ++k) {
                MPoint p;
                m.getPoint(verts[k], p);
                float u = 0, v = 0;
                int id = -1;
                m.getPolygonUV(f, int(k), u, v);
                m.getPolygonUVid(f, int(k), id);
                out.push_back(cornerText(verts[k], p.x, p.y, p.z, id, u, v));
            }
        }
        return out;
    }
    std::string dir, errors;
};

// Each case edits a unit cube with history; the expected corners are the
// edit applied to the cube as the history gives it, before and after its
// height changes from 1 to 3.
TEST_F(HistoryEditSave, EditsOnTopOfHistorySurviveSaveAndLaterHistoryChanges) {
    struct Case {
        const char* name;
        // The edit, made through the API on boxShape.
        std::function<void(MFnMesh&)> edit;
        // What the edit does to one corner of the cube as the history gives it:
        // vertex id, the history point, the UV id and UV of that corner in the
        // history, the UV edits and layout change applied in the same way.
        std::function<std::string(int v, MPoint p, MPoint history0, int uvId, float u, float v2)> expect;
    } cases[] = {
        {"points doubled, one at a time (the scale freezer)",
         [](MFnMesh& m) {
             for (int v = 0; v < m.numVertices(); ++v) {
                 MPoint p;
                 m.getPoint(v, p);
                 m.setPoint(v, MPoint(p.x * 2, p.y * 2, p.z * 2));
             }
         },
         [](int v, MPoint p, MPoint h0, int id, float u, float uv) {
             // Tweaks are offsets: the cube's first shape doubled, moved with the new history.
             return cornerText(v, p.x + h0.x, p.y + h0.y, p.z + h0.z, id, u, uv);
         }},
        {"UVs moved in place",
         [](MFnMesh& m) {
             MFloatArray us, vs;
             m.getUVs(us, vs);
             for (unsigned i = 0; i < us.length(); ++i) m.setUV(int(i), us[i] + 0.25f, vs[i] * 0.5f);
         },
         [](int v, MPoint p, MPoint, int id, float u, float uv) {
             return cornerText(v, p.x, p.y, p.z, id, u + 0.25f, uv * 0.5f);
         }},
        {"one UV per vertex, corners reassigned (goblin_uv)",
         [](MFnMesh& m) {
             for (int v = 0; v < m.numVertices(); ++v) m.setUV(v, 0.1f * float(v), 0.05f * float(v));
             for (int f = 0; f < m.numPolygons(); ++f) {
                 MIntArray verts;
                 m.getPolygonVertices(f, verts);
                 for (unsigned k = 0; k < verts.length(); ++k) m.assignUV(f, int(k), verts[k]);
             }
             m.updateSurface();
         },
         [](int v, MPoint p, MPoint, int, float, float) {
             return cornerText(v, p.x, p.y, p.z, v, 0.1f * float(v), 0.05f * float(v));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mel("file -f -new; polyCube -n box -w 1 -h 1 -d 1;");
        // The cube as its history gives it, at height 1 and at height 3.
        struct Corner {
            int v, id;
            MPoint p;
            float u, uv;
        };
        auto history = [&]() {
            std::vector<Corner> out;
            MFnMesh m = fn("boxShape");
            for (int f = 0; f < m.numPolygons(); ++f) {
                MIntArray verts;
                m.getPolygonVertices(f, verts);
                for (unsigned k = 0; k < verts.length(); ++k) {
                    Corner cr;
                    cr.v = verts[k];
                    m.getPoint(cr.v, cr.p);
                    m.getPolygonUVid(f, int(k), cr.id);
                    m.getPolygonUV(f, int(k), cr.u, cr.uv);
                    out.push_back(cr);
                }
            }
            return out;
        };
        mel("setAttr polyCube1.h 3;");
        const std::vector<Corner> tall = history();
        mel("setAttr polyCube1.h 1;");
        const std::vector<Corner> unit = history();
        std::vector<std::string> before, after;
        for (size_t i = 0; i < unit.size(); ++i) {
            const Corner& k = unit[i];
            before.push_back(c.expect(k.v, k.p, k.p, k.id, k.u, k.uv));
            // The unit cube's point counts once more for point tweaks only.
            const Corner& t = tall[i];
            after.push_back(c.expect(t.v, t.p, k.p, t.id, t.u, t.uv));
        }
        // For UV edits the history point is not added again.
        if (std::string(c.name).rfind("points", 0) != 0) {
            after.clear();
            for (const Corner& t : tall) after.push_back(c.expect(t.v, t.p, t.p, t.id, t.u, t.uv));
        }

        MFnMesh box = fn("boxShape");
        c.edit(box);
        ASSERT_EQ(corners("boxShape"), before);
        const std::string file = dir + "/edited.ma";
        mel("file -rename \"" + file + "\"; file -s -type \"mayaAscii\";");
        mel("file -f -new; file -f -o \"" + file + "\";");
        EXPECT_EQ(corners("boxShape"), before) << "after opening";
        mel("setAttr polyCube1.h 3;");
        EXPECT_EQ(corners("boxShape"), after) << "after the history changed";
    }
    EXPECT_EQ(errors.find("not saved"), std::string::npos) << errors;
}

}  // namespace
