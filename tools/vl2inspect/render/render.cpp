// Drawn with OpenGL 1.x into an OSMesa buffer at twice the size asked and
// averaged down, which smooths the edges without a multisampled context.
#include "render/render.h"

#include "gltf/rotation.h"
#include "inspect.h"
#include "png_file.h"

#include <GL/osmesa.h>
#include <GL/gl.h>

#if defined(__SANITIZE_ADDRESS__)
// VL2_LEAK_CHECKED is set under AddressSanitizer, found through GCC's macro or Clang's feature
// test, so the leak-checker interface can be included.
#define VL2_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VL2_LEAK_CHECKED 1
#endif
#endif
#ifdef VL2_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace vl2::inspect {

namespace {

using Mat = std::array<double, 16>; // column-major, as OpenGL takes it
// This is the supersampling factor: a 640x480 request is drawn at 1280x960 and each 2x2 block is
// averaged.
constexpr int kSuper = 2;
// The same backdrop colour is used for model renders and tile renders.
constexpr float kBackground[3] = {0.16f, 0.17f, 0.20f};

Mat identity()
{
    Mat m{};
    m[0] = m[5] = m[10] = m[15] = 1;
    return m;
}

// Both matrices are column-major, with row rr of column c at c*4+rr. mul(a, b) therefore applies b
// first, as in mul(parent, local).
Mat mul(const Mat& a, const Mat& b)
{
    Mat r{};
    for (int c = 0; c < 4; ++c)
        for (int rr = 0; rr < 4; ++rr)
            for (int k = 0; k < 4; ++k)
                r[std::size_t(c * 4 + rr)] += a[std::size_t(k * 4 + rr)] * b[std::size_t(c * 4 + k)];
    return r;
}

Mat rotationOf(const gltf::Quat& q)
{
    // This is the standard unit-quaternion formula, with no normalising here. The identity
    // quaternion (0, 0, 0, 1) gives the identity matrix.
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    Mat m = identity();
    m[0] = 1 - 2 * (y * y + z * z), m[1] = 2 * (x * y + z * w), m[2] = 2 * (x * z - y * w);
    m[4] = 2 * (x * y - z * w), m[5] = 1 - 2 * (x * x + z * z), m[6] = 2 * (y * z + x * w);
    m[8] = 2 * (x * z + y * w), m[9] = 2 * (y * z - x * w), m[10] = 1 - 2 * (x * x + y * y);
    return m;
}

// World matrices of the joints: translation, orientation after rotation, scale.
std::vector<Mat> jointWorlds(const model::Model& m)
{
    std::vector<Mat> world;
    for (const model::Joint& j : m.joints) {
        // The orientation Euler angles are composed with the rotation angles through
        // gltf::multiply. Scaling column c by scale[c], then setting the last column, gives
        // translation × rotation × scale.
        Mat local = rotationOf(gltf::multiply(gltf::eulerXYZ(j.orientation[0], j.orientation[1], j.orientation[2]),
                                              gltf::eulerXYZ(j.rotation[0], j.rotation[1], j.rotation[2])));
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                local[std::size_t(c * 4 + r)] *= j.scale[std::size_t(c)];
        local[12] = j.translation[0], local[13] = j.translation[1], local[14] = j.translation[2];
        // A parent must come earlier in m.joints. A negative parent, or one not yet built, makes
        // the joint a root whose local matrix is its world matrix.
        world.push_back(j.parent >= 0 && std::size_t(j.parent) < world.size() ? mul(world[std::size_t(j.parent)], local)
                                                                               : local);
    }
    return world;
}

struct Bounds {
    // The bounds start at ±1e300, so the first finite coordinate sets both lo and hi. empty stays
    // true until one is added.
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    bool empty = true;
    void add(const Mat& m, const std::vector<float>& positions)
    {
        // Positions are flat xyz triples, and a trailing partial triple is ignored.
        for (std::size_t i = 0; i + 2 < positions.size(); i += 3) {
            const double p[3] = {positions[i], positions[i + 1], positions[i + 2]};
            for (int r = 0; r < 3; ++r) {
                const double v = m[std::size_t(r)] * p[0] + m[std::size_t(4 + r)] * p[1] + m[std::size_t(8 + r)] * p[2] +
                                 m[std::size_t(12 + r)];
                // Non-finite values are skipped axis by axis, so a NaN cannot spoil min or max.
                if (!std::isfinite(v))
                    continue;
                lo[r] = std::min(lo[r], v);
                hi[r] = std::max(hi[r], v);
                empty = false;
            }
        }
    }
};

// Mesa keeps a small record per offscreen buffer for the life of the
// process; the leak checker is told not to count what OSMesa allocates.
struct MesaAllocations {
#ifdef VL2_LEAK_CHECKED
    // While one of these is in scope the leak checker ignores new allocations. Scopes are opened
    // only around context creation and destruction.
    MesaAllocations() { __lsan_disable(); }
    ~MesaAllocations() { __lsan_enable(); }
#else
    MesaAllocations() {}
    ~MesaAllocations() {}
#endif
};

// The guard destroys the context on every return from drawOffscreen, including when
// OSMesaMakeCurrent fails, and releases the current binding first.
struct ContextGuard {
    OSMesaContext ctx = nullptr;
    ~ContextGuard()
    {
        if (ctx) {
            MesaAllocations mesa;
            OSMesaMakeCurrent(nullptr, nullptr, GL_UNSIGNED_BYTE, 0, 0);
            OSMesaDestroyContext(ctx);
        }
    }
};

class Painter {
public:
    // The model and request are held by reference, so both must outlive the Painter. Joint world
    // matrices are built once, here.
    Painter(const model::Model& m, const RenderRequest& r) : m_(m), r_(r), world_(jointWorlds(m)) {}

    const Mat& spaceOf(const std::string& parent) const
    {
        static const Mat none = identity();
        // A parent name that is not found gives a negative index, and the mesh or shape is then
        // drawn in model space through the identity.
        const int j = m_.jointIndex(parent);
        return j >= 0 ? world_[std::size_t(j)] : none;
    }

    std::size_t levelOf(const model::Mesh& mesh) const
    {
        // The requested lod is clamped to the mesh's last level: lod 3 on a two-level mesh draws
        // level 1. Callers skip meshes with no levels, since size() - 1 would wrap around.
        return std::min(std::size_t(r_.lod), mesh.levels.size() - 1);
    }

    Bounds bounds() const
    {
        Bounds b;
        // Only the drawn level of each mesh frames the camera. Overlay shapes (collision hulls)
        // never do, so turning on --collision does not move the view.
        for (const model::Mesh& mesh : m_.meshes)
            if (!mesh.levels.empty())
                for (const model::Part& p : mesh.levels[levelOf(mesh)])
                    b.add(spaceOf(mesh.parent), p.positions);
        if (b.empty) // nothing solid: frame the lines and points instead
            for (const model::Shape& s : m_.shapes)
                if (!s.overlay)
                    b.add(spaceOf(s.parent), s.positions);
        return b;
    }

    void camera(const Bounds& b, int w, int h)
    {
        double centre[3];
        for (int k = 0; k < 3; ++k)
            centre[k] = (b.lo[k] + b.hi[k]) / 2;
        // Direction from the model to the eye, and the screen's up.
        double eye[3] = {0, 0, 1}, up[3] = {0, 1, 0};
        // "front" keeps the eye on +z with +y up, and any unlisted name falls back to it. "top"
        // looks down +y with -z as screen up.
        if (r_.view == "side")
            eye[0] = 1, eye[2] = 0;
        else if (r_.view == "top")
            eye[1] = 1, eye[2] = 0, up[1] = 0, up[2] = -1;
        else if (r_.view == "three-quarter")
            eye[0] = 0.62, eye[1] = 0.45, eye[2] = 0.64;
        // f points from the eye to the model, s = f × up is screen right, and u = s × f is the
        // true screen up, the same basis gluLookAt builds.
        double f[3] = {-eye[0], -eye[1], -eye[2]};
        const double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
        for (double& v : f)
            v /= fl;
        double s[3] = {f[1] * up[2] - f[2] * up[1], f[2] * up[0] - f[0] * up[2], f[0] * up[1] - f[1] * up[0]};
        const double sl = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
        for (double& v : s)
            v /= sl;
        const double u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
        // The nearest distance at which every corner of the box lies inside
        // the frame with a small margin.
        const double fov = 30.0 * M_PI / 180.0, aspect = double(w) / double(h);
        // 0.9 leaves a 10% margin. tan(15°) ≈ 0.268 becomes ty ≈ 0.241, and at aspect 4/3, tx ≈
        // 0.322.
        const double ty = std::tan(fov / 2) * 0.9, tx = ty * aspect;
        double distance = 1e-3, depth = 1e-3;
        for (int c = 0; c < 8; ++c) {
            const double p[3] = {(c & 1 ? b.hi[0] : b.lo[0]) - centre[0], (c & 2 ? b.hi[1] : b.lo[1]) - centre[1],
                                 (c & 4 ? b.hi[2] : b.lo[2]) - centre[2]};
            const double x = p[0] * s[0] + p[1] * s[1] + p[2] * s[2];
            const double y = p[0] * u[0] + p[1] * u[1] + p[2] * u[2];
            const double z = p[0] * f[0] + p[1] * f[1] + p[2] * f[2];
            // A corner at screen offset x and depth z along f is inside the frame when |x| ≤
            // tx·(distance + z). For a cube of half-size 1 seen from the front, corner (1, 1, 1)
            // has z = -1, so the vertical bound gives 1/0.241 + 1 ≈ 5.15.
            distance = std::max({distance, std::fabs(x) / tx - z, std::fabs(y) / ty - z});
            // depth ends up as the box's half-diagonal, the radius of a sphere around the centre
            // that holds every corner.
            depth = std::max(depth, std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]));
        }
        // Near and far bracket that sphere with 10% slack. The 1e-3 floor keeps the near plane
        // positive when the eye lies inside the sphere.
        const double nearPlane = std::max(distance - depth * 1.1, distance * 1e-3), farPlane = distance + depth * 1.1;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // The frustum uses the full tan(fov/2), not the 0.9-scaled value used for fitting, and
        // that difference is what leaves the margin.
        const double top = nearPlane * std::tan(fov / 2);
        glFrustum(-top * aspect, top * aspect, -top, top, nearPlane, farPlane);
        glMatrixMode(GL_MODELVIEW);
        // The rows are s, u and -f, stored column-major. The translate then moves the eye to
        // centre - f·distance.
        const double view[16] = {s[0], u[0], -f[0], 0, s[1], u[1], -f[1], 0, s[2], u[2], -f[2], 0, 0, 0, 0, 1};
        glLoadMatrixd(view);
        glTranslated(-centre[0] + f[0] * distance, -centre[1] + f[1] * distance, -centre[2] + f[2] * distance);
    }

    void lights()
    {
        // A key light over the viewer's shoulder and a soft fill, in eye space.
        glPushMatrix();
        // Positions are set with an identity modelview, so the lights stay fixed in eye space. w =
        // 0 makes them directional. The push and pop keep the camera matrix.
        glLoadIdentity();
        const GLfloat key[4] = {-0.4f, 0.6f, 0.7f, 0.0f}, fill[4] = {0.5f, -0.2f, 0.4f, 0.0f};
        const GLfloat keyColour[4] = {0.85f, 0.85f, 0.8f, 1}, fillColour[4] = {0.3f, 0.32f, 0.38f, 1};
        const GLfloat ambient[4] = {0.25f, 0.25f, 0.27f, 1};
        glLightfv(GL_LIGHT0, GL_POSITION, key);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, keyColour);
        glLightfv(GL_LIGHT1, GL_POSITION, fill);
        glLightfv(GL_LIGHT1, GL_DIFFUSE, fillColour);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        glPopMatrix();
        glEnable(GL_LIGHT0);
        glEnable(GL_LIGHT1);
    }

    GLuint texture(int index)
    {
        // 0 means "no texture": an index out of range or a texture that was not decoded. The part
        // is then drawn in its plain colour.
        if (index < 0 || std::size_t(index) >= m_.textures.size() || !m_.textures[std::size_t(index)].decoded)
            return 0;
        // Uploads are lazy and cached by model texture index, so a texture shared by several parts
        // is uploaded once.
        if (textures_.size() <= std::size_t(index))
            textures_.resize(std::size_t(index) + 1, 0);
        GLuint& name = textures_[std::size_t(index)];
        if (name == 0) {
            const model::Texture& t = m_.textures[std::size_t(index)];
            glGenTextures(1, &name);
            glBindTexture(GL_TEXTURE_2D, name);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            // Only level 0 is uploaded. A minifying filter that used mipmaps would leave the
            // texture incomplete, so GL_LINEAR is set for both filters.
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.pixels.data());
        }
        return name;
    }

    void drawPart(const model::Part& part)
    {
        // With no material, or a material index out of range, the part is 0.75 grey and
        // untextured.
        const model::Material* mat = part.material >= 0 && std::size_t(part.material) < m_.materials.size()
                                         ? &m_.materials[std::size_t(part.material)]
                                         : nullptr;
        GLfloat colour[4] = {0.75f, 0.75f, 0.75f, 1};
        if (mat != nullptr)
            for (std::size_t k = 0; k < 3; ++k)
                colour[k] = std::min(1.0f, std::max(0.0f, mat->diffuse[k]));
        // A texture is used only when the part has exactly two UV values per vertex.
        const GLuint tex = mat != nullptr && part.uvs.size() == part.vertexCount() * 2 ? texture(mat->diffuseTexture) : 0;
        std::vector<float> uv;
        if (tex != 0) {
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, tex);
            // GL_MODULATE multiplies each texel by the lit material colour, so the texture is
            // shaded too.
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            // Rows were turned upright, so the game's v counts from the bottom.
            uv = part.uvs;
            // v is flipped, so 0.25 becomes 0.75. The copy in uv must live until glDrawElements
            // has read it.
            for (std::size_t i = 1; i < uv.size(); i += 2)
                uv[i] = 1.0f - uv[i];
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, 0, uv.data());
        }
        glColor4fv(colour);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, part.positions.data());
        // Lighting is on only when there is one normal per position. Otherwise the part is drawn
        // flat and unlit.
        const bool lit = part.normals.size() == part.positions.size();
        if (lit) {
            glEnable(GL_LIGHTING);
            glEnableClientState(GL_NORMAL_ARRAY);
            glNormalPointer(GL_FLOAT, 0, part.normals.data());
        }
        for (const model::Primitive& p : part.primitives)
            glDrawElements(p.strip ? GL_TRIANGLE_STRIP : GL_TRIANGLES, GLsizei(p.indices.size()), GL_UNSIGNED_INT,
                           p.indices.data());
        // Every array and capability is switched off after each part, so the next part or shape
        // starts from the same state.
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
    }

    void drawShape(const model::Shape& s)
    {
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, s.positions.data());
        const GLenum mode = s.kind == model::LineKind::Triangles ? GL_TRIANGLES
                            : s.kind == model::LineKind::Lines   ? GL_LINES
                            : s.kind == model::LineKind::LineStrip ? GL_LINE_STRIP
                                                                   : GL_POINTS;
        // Without indices, the positions are drawn in order as size/3 vertices. Per-vertex
        // colours, if any, are enabled by the caller.
        if (s.indices.empty())
            glDrawArrays(mode, 0, GLsizei(s.positions.size() / 3));
        else
            glDrawElements(mode, GLsizei(s.indices.size()), GL_UNSIGNED_INT, s.indices.data());
        glDisableClientState(GL_VERTEX_ARRAY);
    }

    void draw(int w, int h)
    {
        glViewport(0, 0, w, h);
        glClearColor(kBackground[0], kBackground[1], kBackground[2], 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_NORMALIZE);
        glEnable(GL_COLOR_MATERIAL);
        // glColor drives ambient and diffuse, so drawPart's glColor4fv shows under lighting.
        // Two-sided lighting lights back faces with their normals flipped.
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
        camera(bounds(), w, h);
        lights();
        for (const model::Mesh& mesh : m_.meshes) {
            if (mesh.levels.empty())
                continue;
            glPushMatrix();
            glMultMatrixd(spaceOf(mesh.parent).data());
            for (const model::Part& p : mesh.levels[levelOf(mesh)])
                drawPart(p);
            glPopMatrix();
        }
        // Point and line widths are scaled by kSuper, so after the 2x average they are still about
        // one pixel.
        glPointSize(float(kSuper));
        glLineWidth(float(kSuper));
        for (const model::Shape& s : m_.shapes) {
            // Triangle shapes that are not overlays are skipped, so only lines and points are
            // drawn in this loop.
            if (s.overlay || s.kind == model::LineKind::Triangles)
                continue;
            // This cyan applies only when the shape has no colours of its own. An enabled colour
            // array replaces it.
            glColor3f(0.3f, 0.85f, 1.0f);
            glPushMatrix();
            glMultMatrixd(spaceOf(s.parent).data());
            if (!s.colours.empty()) {
                std::vector<std::uint8_t> rgba;
                for (std::uint32_t c : s.colours)
                    rgba.insert(rgba.end(), {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), 255});
                glEnableClientState(GL_COLOR_ARRAY);
                glColorPointer(4, GL_UNSIGNED_BYTE, 0, rgba.data());
                drawShape(s);
                glDisableClientState(GL_COLOR_ARRAY);
            } else {
                drawShape(s);
            }
            glPopMatrix();
        }
        if (r_.collision)
            overlay();
    }

    // The hulls see-through over everything, their edges solid.
    void overlay()
    {
        // With depth testing off, the hulls show through the model. Triangle hulls are filled in
        // translucent red, then outlined in line mode, and the fill mode and depth test are
        // restored afterwards.
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        for (const model::Shape& s : m_.shapes) {
            if (!s.overlay)
                continue;
            glPushMatrix();
            glMultMatrixd(spaceOf(s.parent).data());
            if (s.kind == model::LineKind::Triangles) {
                glColor4f(1.0f, 0.25f, 0.2f, 0.3f);
                glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
                drawShape(s);
                glColor4f(1.0f, 0.4f, 0.3f, 0.9f);
                glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
                drawShape(s);
                glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
            } else {
                glColor4f(1.0f, 0.85f, 0.1f, 0.8f);
                drawShape(s);
            }
            glPopMatrix();
        }
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
    }

private:
    const model::Model& m_;
    const RenderRequest& r_;
    std::vector<Mat> world_;
    // Indexed by model texture index. 0 means not uploaded yet.
    std::vector<GLuint> textures_;
};

// Runs `draw` into an offscreen buffer kSuper times the size asked and
// averages it down into `pixels`.
template <typename Draw>
bool drawOffscreen(const RenderRequest& request, Draw&& draw, std::vector<std::uint32_t>& pixels, std::string& error)
{
    // A 640x480 request gives a 1280x960 RGBA buffer of 4,915,200 bytes, which OSMesa draws into
    // directly.
    const int w = request.width * kSuper, h = request.height * kSuper;
    std::vector<std::uint8_t> big(std::size_t(w) * std::size_t(h) * 4, 0);
    ContextGuard guard;
    {
        MesaAllocations mesa;
        // RGBA output with a 24-bit depth buffer and no stencil or accumulation buffers.
        guard.ctx = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
        if (!guard.ctx || !OSMesaMakeCurrent(guard.ctx, big.data(), GL_UNSIGNED_BYTE, w, h)) {
            error = "no offscreen OpenGL context could be made";
            return false;
        }
        // Y_UP 0 puts row 0 at the top of big, the same row order PNG uses.
        OSMesaPixelStore(OSMESA_Y_UP, 0);
    }
    draw(w, h);
    // glFinish makes sure every draw has reached big before it is read back.
    glFinish();
    pixels.assign(std::size_t(request.width) * std::size_t(request.height), 0);
    for (int y = 0; y < request.height; ++y)
        for (int x = 0; x < request.width; ++x) {
            // Alpha is ignored and every output pixel is opaque. Integer averaging turns reds of
            // 255, 255, 0, 0 into 127.
            unsigned sum[3] = {0, 0, 0};
            for (int dy = 0; dy < kSuper; ++dy)
                for (int dx = 0; dx < kSuper; ++dx) {
                    const std::uint8_t* p =
                        &big[(std::size_t(y * kSuper + dy) * std::size_t(w) + std::size_t(x * kSuper + dx)) * 4];
                    for (int c = 0; c < 3; ++c)
                        sum[c] += p[c];
                }
            const unsigned n = kSuper * kSuper;
            // Red goes in the low byte, the layout encodePngRgba expects.
            pixels[std::size_t(y) * std::size_t(request.width) + std::size_t(x)] =
                (sum[0] / n) | (sum[1] / n) << 8 | (sum[2] / n) << 16 | 0xFF000000u;
        }
    return true;
}

} // namespace

bool parseSize(const std::string& text, int& width, int& height)
{
    const std::size_t x = text.find_first_of("xX");
    // The text is split at the first x or X, and both sides must be non-empty. "640X480X2" fails
    // because "480X2" is not all digits.
    if (x == std::string::npos || x == 0 || x + 1 >= text.size())
        return false;
    auto side = [](const std::string& s, int& out) {
        // Each side is 1 to 5 plain digits, so atoi cannot overflow and "+640" or " 640" are
        // rejected. The value must be 1 to kMaxRenderSide.
        if (s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos)
            return false;
        out = std::atoi(s.c_str());
        return out >= 1 && out <= kMaxRenderSide;
    };
    return side(text.substr(0, x), width) && side(text.substr(x + 1), height);
}

bool renderModel(const model::Model& m, const RenderRequest& request, std::vector<std::uint32_t>& pixels,
                 std::string& error)
{
    // The size is checked before the supersampled buffer is allocated.
    if (request.width < 1 || request.height < 1 || request.width > kMaxRenderSide || request.height > kMaxRenderSide) {
        error = "the picture must be 1 to " + std::to_string(kMaxRenderSide) + " pixels a side";
        return false;
    }
    Painter painter(m, request);
    // Bounds are computed here only to reject an empty model. Painter::draw computes them again
    // when framing.
    if (painter.bounds().empty) {
        error = "the file holds no geometry to draw";
        return false;
    }
    // The lambda captures painter by reference and runs inside drawOffscreen while the context is
    // current.
    return drawOffscreen(request, [&](int w, int h) { painter.draw(w, h); }, pixels, error);
}

bool renderTile(int w, int h, const std::vector<std::uint32_t>& picture, const GoblinGeometry& goblins,
                const RenderRequest& request, std::vector<std::uint32_t>& pixels, std::string& error)
{
    if (request.width < 1 || request.height < 1 || request.width > kMaxRenderSide || request.height > kMaxRenderSide) {
        error = "the picture must be 1 to " + std::to_string(kMaxRenderSide) + " pixels a side";
        return false;
    }
    // The picture must hold exactly w × h pixels, because the whole vector is uploaded as a w × h
    // texture.
    if (w < 1 || h < 1 || picture.size() != std::size_t(w) * std::size_t(h)) {
        error = "the tile has no picture";
        return false;
    }
    return drawOffscreen(
        request,
        [&](int fw, int fh) {
            glViewport(0, 0, fw, fh);
            glClearColor(kBackground[0], kBackground[1], kBackground[2], 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            // The unit square, centred with the frame's aspect, v up.
            const double aspect = double(fw) / double(fh), pad = 0.04;
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            if (aspect >= 1)
                glOrtho(0.5 - (0.5 + pad) * aspect, 0.5 + (0.5 + pad) * aspect, -pad, 1 + pad, -1, 1);
            else
                glOrtho(-pad, 1 + pad, 0.5 - (0.5 + pad) / aspect, 0.5 + (0.5 + pad) / aspect, -1, 1);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            GLuint tex = 0;
            // The texture is created and deleted within this one draw. With no mip levels, a
            // linear minifying filter is required.
            glGenTextures(1, &tex);
            glBindTexture(GL_TEXTURE_2D, tex);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
            glEnable(GL_TEXTURE_2D);
            glColor3f(1, 1, 1);
            glBegin(GL_QUADS); // the picture's top row at v = 1
            glTexCoord2f(0, 1), glVertex2f(0, 0);
            glTexCoord2f(1, 1), glVertex2f(1, 0);
            glTexCoord2f(1, 0), glVertex2f(1, 1);
            glTexCoord2f(0, 0), glVertex2f(0, 1);
            glEnd();
            glDisable(GL_TEXTURE_2D);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            const std::vector<float>& v = goblins.vertices;
            // The same triangles are drawn twice: a translucent shaded fill, then dark outlines
            // over it.
            for (int pass = 0; pass < 2; ++pass) {
                glPolygonMode(GL_FRONT_AND_BACK, pass == 0 ? GL_FILL : GL_LINE);
                glLineWidth(float(kSuper));
                glBegin(GL_TRIANGLES);
                for (std::uint32_t i : goblins.triangles) {
                    // Each vertex is 8 floats: p[3..5] give the shading and p[6..7] the position
                    // in the unit square. A normal of (0, 1, 0) gives light 0.8 and a fill of
                    // about (0.91, 0.92, 0.59).
                    const float* p = &v[std::size_t(i) * 8];
                    // Lit from above and the upper left, by the vertex normal.
                    const float light = std::max(0.0f, 0.35f + 0.45f * p[4] + 0.2f * (p[5] - p[3]));
                    if (pass == 0)
                        glColor4f(0.55f + 0.45f * std::min(light, 1.0f), 0.6f + 0.4f * std::min(light, 1.0f),
                                  0.35f + 0.3f * std::min(light, 1.0f), 0.85f);
                    else
                        glColor4f(0.1f, 0.1f, 0.05f, 0.9f);
                    // In the translator layout y is flipped, so 0.2 is drawn at 0.8.
                    glVertex2f(p[6], goblins.translatorLayout ? 1.0f - p[7] : p[7]);
                }
                glEnd();
            }
            glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
            glDisable(GL_BLEND);
            glDeleteTextures(1, &tex);
        },
        pixels, error);
}

int renderModelFile(const chunkread::ChunkFile& file, const InspectOptions& opts, std::ostream& err)
{
    // The model is read, the render options are copied into a request, and the PNG is written.
    // Every failure goes to err and returns kExitBadFile.
    model::Model m;
    std::string error;
    if (!model::readModel(file, m, error)) {
        err << "vl2inspect: " << file.path << ": not rendered: " << error << '\n';
        return kExitBadFile;
    }
    RenderRequest request;
    request.lod = opts.renderLod;
    request.view = opts.renderView;
    request.width = opts.renderWidth;
    request.height = opts.renderHeight;
    request.collision = opts.renderCollision;
    std::vector<std::uint32_t> pixels;
    if (!renderModel(m, request, pixels, error)) {
        err << "vl2inspect: " << file.path << ": not rendered: " << error << '\n';
        return kExitBadFile;
    }
    if (!writePngRgba(opts.renderPath, request.width, request.height, pixels)) {
        err << "vl2inspect: cannot write " << opts.renderPath << '\n';
        return kExitBadFile;
    }
    return kExitOk;
}

} // namespace vl2::inspect
