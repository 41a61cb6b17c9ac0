// The walk cycle's glTF animation sampled at its keys puts the joints where
// the curves say, and files that cannot be converted or drawn are refused
// with a message and a failure status.
#include "gltf_read.h"

#include <chunkread/ChunkReader.h>
#include <vl2test/batch_run.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace {

using vl2::chunkread::ChunkFile;
using vl2::chunkread::Value;
using vl2test::shellQuote;

// Fixture that adds two helpers to the batch test's scratch directory and process runners: one
// exports an example scene with the batch tool, the other runs the built inspector.
class GltfCases : public vl2test::BatchTest {
protected:
    // Writes the export to dir + "/" + scene + "." + translator, so "walk_cycle" with "mad" gives
    // dir + "/walk_cycle.mad". The scene is read from examples/<scene>.mel, and VL2_Root points
    // the run at the example game data.
    std::string exportScene(const std::string& scene, const std::string& translator, const std::string& options)
    {
        const std::string out = dir + "/" + scene + "." + translator;
        std::vector<std::string> args = {"-file", std::string(VL2_SOURCE_DIR) + "/examples/" + scene + ".mel",
                                         "-export", translator, "-o", out};
        // With empty options the -options flag is left out entirely, rather than passed with an
        // empty value.
        if (!options.empty())
            args.insert(args.end(), {"-options", options});
        const vl2test::BatchRun r =
            vl2batch(args, "VL2_Root=" + shellQuote(std::string(VL2_SOURCE_DIR) + "/examples/gamedata"));
        // EXPECT rather than ASSERT, because gtest's fatal assertions need a void function. A
        // failed export is recorded and the path is still returned, and the caller's later read of
        // that file stops the test.
        EXPECT_EQ(r.status, 0) << r.err;
        return out;
    }
    // Appends args verbatim to the inspector's path in the build directory, so callers must quote
    // their own paths. Returns the shell status and leaves the output in text.
    int inspect(const std::string& args, std::string& text)
    {
        return shell(shellQuote(std::string(VL2_BIN_DIR) + "/vl2inspect") + " " + args, text);
    }
};

// Returns the sampler of the first channel whose target node has this name and whose target path
// matches, such as "rotation" or "translation". Returns nullptr if no channel matches.
const tinygltf::AnimationSampler* samplerOf(const tinygltf::Model& m, const tinygltf::Animation& a,
                                            const std::string& node, const std::string& path)
{
    for (const tinygltf::AnimationChannel& c : a.channels)
        if (m.nodes[std::size_t(c.target_node)].name == node && c.target_path == path)
            return &a.samplers[std::size_t(c.sampler)];
    return nullptr;
}

// A curve's keys by name from the file.
const Value* curveKeys(const ChunkFile& f, const std::string& name)
{
    // Scans the curves in file order and returns the keys of the first curve with this name, or
    // nullptr.
    for (const Value& c : f.find("MAD /CURV")->field("curves")->items())
        if (c.field("name")->asString() == name)
            return c.field("keys");
    return nullptr;
}

// Exports walk_cycle as a .mad file and converts it to a .glb. The test then reads the .mad with
// the chunk reader and the .glb with tinygltf, and compares both against the clip named "Walk".
TEST_F(GltfCases, WalkCycleJointsAreWhereTheCurvesSayAtEveryKey)
{
    const std::string mad = exportScene("walk_cycle", "mad", "");
    const std::string glb = dir + "/walk.glb";
    std::string text;
    ASSERT_EQ(inspect(shellQuote(mad) + " --gltf " + shellQuote(glb), text), 0) << text;
    const ChunkFile f = vl2::chunkread::readChunkFile(mad);
    ASSERT_TRUE(f.ok()) << f.problemText();
    tinygltf::Model m;
    std::string error;
    ASSERT_TRUE(vl2test::loadGlb(glb, m, error)) << error;
    const auto walk = std::find_if(m.animations.begin(), m.animations.end(),
                                   [](const tinygltf::Animation& a) { return a.name == "Walk"; });
    ASSERT_NE(walk, m.animations.end());

    // Rotations: the knee and ankle turn about x by the key's value; the
    // ankle's unmapped constant rotateZ still turns it after that.
    const Value* ankleZ = curveKeys(f, "Ankle_rotateZ");
    ASSERT_NE(ankleZ, nullptr);
    for (const char* joint : {"Knee", "Ankle"}) {
        SCOPED_TRACE(joint);
        const Value* keys = curveKeys(f, std::string(joint) + "_rotateX");
        const tinygltf::AnimationSampler* s = samplerOf(m, *walk, joint, "rotation");
        ASSERT_NE(keys, nullptr);
        ASSERT_NE(s, nullptr);
        // Only the ankle gets a z angle: the first key's value of Ankle_rotateZ, held constant.
        // For the knee z is 0, so want reduces to (sx, 0, 0, cx).
        const double z = std::string(joint) == "Ankle" ? (*ankleZ)[0].field("value")->asDouble() : 0.0;
        for (const Value& k : keys->items()) {
            const double x = k.field("value")->asDouble();
            // z after x: (0, 0, sz, cz) * (sx, 0, 0, cx).
            const double sx = std::sin(x / 2), cx = std::cos(x / 2), sz = std::sin(z / 2), cz = std::cos(z / 2);
            const double want[4] = {cz * sx, sz * sx, sz * cx, cz * cx};
            std::vector<double> q = vl2test::sample(m, *s, k.field("time")->asDouble());
            // q and -q stand for the same rotation, so the sample is flipped to a non-negative w
            // before comparing its components.
            if (q[3] < 0)
                for (double& v : q) v = -v;
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(q[std::size_t(c)], want[c], 1e-5) << "component " << c << " at " << k.field("time")->asDouble();
        }
    }

    // Translation: the hips' height at each key, and between keys the
    // Hermite cubic of the key tangents (slope y / x of each tangent).
    const Value* keys = curveKeys(f, "Hips_translateY");
    const tinygltf::AnimationSampler* s = samplerOf(m, *walk, "Hips", "translation");
    ASSERT_NE(keys, nullptr);
    ASSERT_NE(s, nullptr);
    // The check between keys below assumes the Hermite form, so the sampler must be cubic.
    EXPECT_EQ(s->interpolation, "CUBICSPLINE");
    for (const Value& k : keys->items()) {
        // At a key time the cubic gives exactly the key's value. Only y is animated, so x and z
        // must be exactly zero.
        const std::vector<double> p = vl2test::sample(m, *s, k.field("time")->asDouble());
        EXPECT_NEAR(p[1], k.field("value")->asDouble(), 1e-5);
        EXPECT_EQ(p[0], 0.0);
        EXPECT_EQ(p[2], 0.0);
    }
    // For each pair of neighbouring keys, the value 30% of the way between them is checked.
    for (std::size_t i = 0; i + 1 < keys->size(); ++i) {
        const Value& a = (*keys)[i];
        const Value& b = (*keys)[i + 1];
        const double t0 = a.field("time")->asDouble(), t1 = b.field("time")->asDouble(), dt = t1 - t0;
        // A tangent's slope is its y over its x. Multiplying by dt scales it to the interval, as
        // glTF cubic tangents are. For example, an outTangent of (1, 2) with dt 0.5 gives m0·dt =
        // 1.
        const double m0 = (*a.field("outTangent"))[1].asDouble() / (*a.field("outTangent"))[0].asDouble();
        const double m1 = (*b.field("inTangent"))[1].asDouble() / (*b.field("inTangent"))[0].asDouble();
        const double u = 0.3, v0 = a.field("value")->asDouble(), v1 = b.field("value")->asDouble();
        // The Hermite basis at u = 0.3 is h00 = 0.784, h10 = 0.147, h01 = 0.216 and h11 = -0.063.
        const double want = v0 * (2 * u * u * u - 3 * u * u + 1) + m0 * dt * (u * u * u - 2 * u * u + u) +
                            v1 * (-2 * u * u * u + 3 * u * u) + m1 * dt * (u * u * u - u * u);
        EXPECT_NEAR(vl2test::sample(m, *s, t0 + u * dt)[1], want, 1e-4);
    }
}

// The fly-by's ship follows its motion path: at the playback range's ends it
// stands on the path curve's end points (a clamped curve passes through its
// first and last CVs), and it moves forward along the way.
TEST_F(GltfCases, FlyByShipFollowsItsMotionPath)
{
    // Exports the fly-by as a .nis file and converts it. The first NURBS curve, the INFO record
    // and the first path record below all come from that file.
    const std::string nis = exportScene("flyby_cinematic", "nis", "");
    const std::string glb = dir + "/flyby.glb";
    std::string text;
    ASSERT_EQ(inspect(shellQuote(nis) + " --gltf " + shellQuote(glb), text), 0) << text;
    const ChunkFile f = vl2::chunkread::readChunkFile(nis);
    ASSERT_TRUE(f.ok()) << f.problemText();
    const Value& curve = (*f.find("NIS /NURB")->field("curves"))[0];
    const Value& cvs = *curve.field("cvs");
    const Value& info = f.find("NIS /INFO")->fields;
    const double fps = double(info.field("fps")->asInt());
    // Frame numbers become seconds by dividing by fps. For example, frames 0 to 240 at 24 fps span
    // 0 to 10 s.
    const double start = double(info.field("startFrame")->asInt()) / fps, end = double(info.field("endFrame")->asInt()) / fps;
    tinygltf::Model m;
    std::string error;
    ASSERT_TRUE(vl2test::loadGlb(glb, m, error)) << error;
    // Exactly one animation is expected, so the channels are looked up in animations[0].
    ASSERT_EQ(m.animations.size(), 1u);
    const tinygltf::AnimationSampler* s = samplerOf(m, m.animations[0], "ship", "translation");
    ASSERT_NE(s, nullptr);
    // At or beyond the end keys, sample returns the first or last key itself. Each component must
    // then lie within 1e-3 of the first or last CV.
    const std::vector<double> first = vl2test::sample(m, *s, start), last = vl2test::sample(m, *s, end);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(first[k], cvs[0][k].asDouble(), 1e-3);
        EXPECT_NEAR(last[k], cvs[cvs.size() - 1][k].asDouble(), 1e-3);
    }
    // Following the path, its front axis points where it is going.
    const Value& path = (*f.find("NIS /PATH")->field("paths"))[0];
    ASSERT_EQ(path.field("follow")->asInt(), 1);
    const tinygltf::AnimationSampler* turn = samplerOf(m, m.animations[0], "ship", "rotation");
    ASSERT_NE(turn, nullptr);
    // Checks at 20%, 40%, 60% and 80% of the range; the bound at 90% keeps 100% out.
    for (double t = start + (end - start) * 0.2; t < end - (end - start) * 0.1; t += (end - start) * 0.2) {
        // A central difference over ±0.01 s gives the direction of travel, and it is normalised by
        // len below.
        const std::vector<double> a = vl2test::sample(m, *s, t - 0.01), b = vl2test::sample(m, *s, t + 0.01);
        double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        const std::vector<double> q = vl2test::sample(m, *turn, t);
        double axis[3] = {0, 0, 0};
        // followAxis must be 0, 1 or 2; it picks the unit x, y or z axis as the ship's front.
        axis[path.field("followAxis")->asInt()] = 1;
        // v' = v + 2w (q x v) + 2 q x (q x v)
        const double qv[3] = {q[1] * axis[2] - q[2] * axis[1], q[2] * axis[0] - q[0] * axis[2],
                              q[0] * axis[1] - q[1] * axis[0]};
        const double qqv[3] = {q[1] * qv[2] - q[2] * qv[1], q[2] * qv[0] - q[0] * qv[2], q[0] * qv[1] - q[1] * qv[0]};
        double dot = 0;
        for (int k = 0; k < 3; ++k)
            dot += (axis[k] + 2 * q[3] * qv[k] + 2 * qqv[k]) * d[k] / len;
        EXPECT_GT(dot, 0.99) << "at " << t;
    }

    // Forward all the way: each step brings it closer to the end point.
    double previous = 1e300;
    // Steps of a twentieth of the range. The squared distance to the last CV must fall strictly at
    // each step, so any stall or backward move fails.
    for (double t = start; t <= end; t += (end - start) / 20) {
        const std::vector<double> p = vl2test::sample(m, *s, t);
        double d = 0;
        for (std::size_t k = 0; k < 3; ++k)
            d += (p[k] - cvs[cvs.size() - 1][k].asDouble()) * (p[k] - cvs[cvs.size() - 1][k].asDouble());
        EXPECT_LT(d, previous) << "at " << t;
        previous = d;
    }
}

// Bad input: refused with a message and status 1; usage errors status 2.
TEST_F(GltfCases, BadInputIsRefusedWithAMessage)
{
    // A model and an animation file serve as the sources. The model's bytes also make the two
    // broken inputs.
    const std::string ship = exportScene("small_ship", "vlm", "exportType=1");
    const std::string mad = exportScene("walk_cycle", "mad", "");
    {
        const std::string bytes = vl2test::slurp(ship);
        // cut.vlm is the first half of the model's bytes, and noise.vlm is 300 copies of one byte
        // value.
        std::ofstream(dir + "/cut.vlm", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
        std::ofstream(dir + "/noise.vlm", std::ios::binary) << std::string(300, '\x7f');
    }
    // One refusal: the inspector arguments, the expected exit status, a substring its output must
    // contain, and the output path it must not leave behind.
    struct Case {
        const char* what;
        std::string args;
        int status;
        const char* message;
        std::string output; // must not exist afterwards
    };
    // Status 1 is for input that cannot be converted, rendered or written. Status 2 is for bad
    // option values: a --size with no x, a zero side, an oversized size, or an unknown --view.
    const Case cases[] = {
        {"truncated model", shellQuote(dir + "/cut.vlm") + " --gltf " + shellQuote(dir + "/a.glb"), 1,
         "not converted to glTF", dir + "/a.glb"},
        {"foreign bytes", shellQuote(dir + "/noise.vlm") + " --gltf " + shellQuote(dir + "/b.glb"), 1,
         "not converted to glTF", dir + "/b.glb"},
        {"truncated render", shellQuote(dir + "/cut.vlm") + " --render " + shellQuote(dir + "/c.png"), 1,
         "not rendered", dir + "/c.png"},
        {"animation rendered", shellQuote(mad) + " --render " + shellQuote(dir + "/d.png"), 1, "not a model file",
         dir + "/d.png"},
        {"size without x", shellQuote(ship) + " --render " + shellQuote(dir + "/e.png") + " --size 640", 2, "WxH",
         dir + "/e.png"},
        {"size of zero", shellQuote(ship) + " --render " + shellQuote(dir + "/f.png") + " --size 0x10", 2, "WxH",
         dir + "/f.png"},
        {"huge size", shellQuote(ship) + " --render " + shellQuote(dir + "/g.png") + " --size 99999x99999", 2, "WxH",
         dir + "/g.png"},
        {"unknown view", shellQuote(ship) + " --render " + shellQuote(dir + "/h.png") + " --view below", 2, "view",
         dir + "/h.png"},
        {"unwritable glb", shellQuote(ship) + " --gltf " + shellQuote(dir + "/no/such/dir/x.glb"), 1, "cannot write",
         dir + "/no/such/dir/x.glb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text;
        EXPECT_EQ(inspect(c.args, text), c.status) << text;
        // The message may appear anywhere in the captured output.
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        // Nothing may be read back from the output, nor from that path with ".part" appended, so
        // no partial file is left either.
        EXPECT_TRUE(vl2test::slurp(c.output).empty());
        EXPECT_TRUE(vl2test::slurp(c.output + ".part").empty());
    }
}

} // namespace
