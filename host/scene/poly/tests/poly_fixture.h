/*
 * Gives the polygon tests a fixture that registers scene and file commands, starts each test on an
 * empty scene with centimetre and degree units, and collects interpreter warnings so tests can
 * count them. Tests build scenes with MEL through run or ok, then read a shape's evaluated mesh
 * through mesh, and read a face's vertices or UV ids through faceVerts and faceUVs. Free functions
 * compare points within a tolerance, check face normals against face centres, and compare two
 * meshes field by field. kCubeFile holds a unit cube's scene text for tests to load and extend.
 */
#pragma once
// The fixture, checks and scene snippets the polygon test files share.

#include "files/ma_reader.h"
#include "files/ma_writer.h"
#include "mel/interpreter.h"
#include "plugins/host_commands.h"
#include "scene/commands/scene_commands.h"
#include "scene/core/scene.h"
#include "scene/mesh/mesh_data.h"
#include "scene/poly/mesh_file.h"
#include "scene/poly/poly_split.h"
#include "scene/poly/primitives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <sstream>
#include <string>
#include <vector>

using host::mel::interpreter;
using host::scene::Mesh;
using host::scene::meshgeom::Vec3;
using host::scene::meshgeom::Vec3f;

class Poly : public ::testing::Test {
protected:
    void SetUp() override {
        host::scene::registerSceneCommands(interpreter());
        host::files::registerFileCommands(interpreter());
        // A new scene and an empty selection, so no node or selection from an earlier test leaks
        // into this one.
        host::scene::scene().newScene();
        host::scene::scene().activeSelection().clear();
        // Every warning the interpreter reports lands in warnings, which tests check by count and
        // by text; TearDown resets the sinks so the lambda, which captures this, is not used after
        // the fixture goes.
        interpreter().setWarningSink([this](const std::string& w) { warnings.push_back(w); });
        // Sets the units explicitly, so lengths in the tests' commands are read as centimetres
        // whatever the previous state was.
        run("currentUnit -l cm -a deg -t film;");
    }
    void TearDown() override { interpreter().resetSinks(); }

    host::mel::ExecResult run(const std::string& mel, const std::string& source = "") {
        return interpreter().execute(mel, source, false);
    }
    void ok(const std::string& mel) {
        auto r = run(mel);
        // ASSERT_TRUE in a void helper returns only from ok, not from the test, so the caller goes
        // on after a failed command.
        ASSERT_TRUE(r.ok) << mel << "\n  error: " << r.error;
    }
    std::vector<std::string> strings(const std::string& mel) {
        auto r = run(mel);
        // EXPECT rather than ASSERT, because the helper must still return a value; on failure the
        // caller gets whatever the result holds.
        EXPECT_TRUE(r.ok) << mel << "\n  error: " << r.error;
        return r.value.asStringArray();
    }
    const Mesh& mesh(const std::string& shape) {
        host::scene::Node* n = host::scene::scene().find(shape);
        EXPECT_NE(n, nullptr) << shape;
        // The geometry is stored in held so the returned reference stays valid until the next mesh
        // call; tests that need an earlier mesh after another call copy it first.
        held = n ? host::scene::shapeGeometry(n) : nullptr;
        EXPECT_NE(held, nullptr) << shape << " has no geometry";
        // A missing node or a node without geometry yields this shared empty Mesh, so callers get
        // zero counts instead of a null reference.
        static Mesh empty;
        return held ? held->mesh : empty;
    }
    std::vector<int> faceVerts(const Mesh& m, int f) {
        std::vector<int> v;
        for (int i = 0; i < m.faceCount(f); ++i) v.push_back(m.faceVertex(f, i));
        return v;
    }
    std::vector<int> faceUVs(const Mesh& m, int f) {
        std::vector<int> v;
        // Reads UV set 0 only; a corner with no UV gives a negative id.
        for (int i = 0; i < m.faceCount(f); ++i) v.push_back(m.uvId(0, m.faceOffset(f) + i));
        return v;
    }

    host::scene::MeshDataPtr held;
    std::vector<std::string> warnings;
};

inline void expectNear(const Vec3f& p, double x, double y, double z, const std::string& what, double tol = 1e-5) {
    EXPECT_NEAR(p.x, x, tol) << what;
    EXPECT_NEAR(p.y, y, tol) << what;
    EXPECT_NEAR(p.z, z, tol) << what;
}

// Every face's normal points away from the centre of a closed convex primitive.
inline void expectOutward(const Mesh& m, const std::string& what) {
    // Outward only holds for a primitive centred on the origin, since the face centre then points
    // away from the middle.
    for (int f = 0; f < m.numFaces(); ++f) EXPECT_GT(m.faceNormal(f).dot(m.faceCenter(f)), 0) << what << " face " << f;
}

// Same geometry, topology, UVs, colours and normals.
inline void expectSameMesh(const Mesh& a, const Mesh& b) {
    // The counts are asserted first, so the loops below never index past the smaller mesh.
    ASSERT_EQ(a.numVertices(), b.numVertices());
    ASSERT_EQ(a.numEdges(), b.numEdges());
    ASSERT_EQ(a.numFaces(), b.numFaces());
    ASSERT_EQ(a.numFaceVertices(), b.numFaceVertices());
    // Points are compared exactly, while normals below are compared within 1e-6.
    for (int v = 0; v < a.numVertices(); ++v) EXPECT_TRUE(a.points()[v] == b.points()[v]) << "vertex " << v;
    for (int e = 0; e < a.numEdges(); ++e) {
        EXPECT_EQ(a.edge(e).v0, b.edge(e).v0) << "edge " << e;
        EXPECT_EQ(a.edge(e).v1, b.edge(e).v1) << "edge " << e;
        EXPECT_EQ(a.edge(e).smooth, b.edge(e).smooth) << "edge " << e;
    }
    for (int fv = 0; fv < a.numFaceVertices(); ++fv) {
        EXPECT_EQ(a.faceVertexList()[fv], b.faceVertexList()[fv]);
        EXPECT_EQ(a.isNormalLocked(fv), b.isNormalLocked(fv)) << "face-vertex " << fv;
        Vec3 na = a.faceVertexNormal(fv), nb = b.faceVertexNormal(fv);
        EXPECT_NEAR((na - nb).length(), 0, 1e-6) << "normal of face-vertex " << fv;
    }
    ASSERT_EQ(a.numUVSets(), b.numUVSets());
    for (int s = 0; s < a.numUVSets(); ++s) {
        EXPECT_EQ(a.uvSet(s).name, b.uvSet(s).name);
        EXPECT_EQ(a.uvSet(s).u, b.uvSet(s).u);
        EXPECT_EQ(a.uvSet(s).v, b.uvSet(s).v);
        EXPECT_EQ(a.uvSet(s).fvIds, b.uvSet(s).fvIds);
    }
    EXPECT_EQ(a.currentUVSet(), b.currentUVSet());
    ASSERT_EQ(a.numColorSets(), b.numColorSets());
    for (int s = 0; s < a.numColorSets(); ++s) {
        EXPECT_EQ(a.colorSet(s).name, b.colorSet(s).name);
        EXPECT_TRUE(a.colorSet(s).colors == b.colorSet(s).colors);
        EXPECT_EQ(a.colorSet(s).fvIds, b.colorSet(s).fvIds);
        EXPECT_EQ(a.colorSet(s).representation, b.colorSet(s).representation);
    }
}

// A unit cube as the host writes it to a scene file.
inline const char* kCubeFile = R"(createNode transform -n "box";
createNode mesh -n "boxShape" -p "box";
	setAttr ".uvst[0].uvsn" -type "string" "map1";
	setAttr -s 14 ".uvst[0].uvsp[0:13]" -type "float2" 0.375 0 0.625 0 0.375 0.25
		 0.625 0.25 0.375 0.5 0.625 0.5 0.375 0.75 0.625 0.75 0.375 1 0.625 1 0.875 0 0.875
		 0.25 0.125 0 0.125 0.25;
	setAttr ".cuvs" -type "string" "map1";
	setAttr ".dcc" -type "string" "Ambient+Diffuse";
	setAttr -s 8 ".vt[0:7]"  -0.5 -0.5 0.5 0.5 -0.5 0.5 -0.5 0.5 0.5 0.5 0.5 0.5
		 -0.5 0.5 -0.5 0.5 0.5 -0.5 -0.5 -0.5 -0.5 0.5 -0.5 -0.5;
	setAttr -s 12 ".ed[0:11]"  0 1 0 2 3 0 4 5 0 6 7 0 0 2 0 1 3 0 2 4 0 3 5 0 4 6 0
		 5 7 0 6 0 0 7 1 0;
	setAttr -s 6 -ch 24 ".fc[0:5]" -type "polyFaces"
		f 4 0 5 -2 -5
		mu 0 4 0 1 3 2
		f 4 1 7 -3 -7
		mu 0 4 2 3 5 4
		f 4 2 9 -4 -9
		mu 0 4 4 5 7 6
		f 4 3 11 -1 -11
		mu 0 4 6 7 9 8
		f 4 -12 -10 -8 -6
		mu 0 4 1 10 11 3
		f 4 10 4 6 8
		mu 0 4 12 0 2 13;
)";
