// Mesh geometry as setAttr statements of a scene file.
#include "scene/poly/mesh_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace host::scene {

using meshgeom::Rgba;
using meshgeom::Vec3;
using meshgeom::Vec3f;

namespace {

// "%.<from..9>g" text of v with the fewest digits that reads back.
std::size_t searchedFloatChars(float v, char* buf, int from) {
    std::size_t len = 0;
    for (int prec = from; prec <= 9; ++prec) {
        auto r = std::to_chars(buf, buf + 32, v, std::chars_format::general, prec);
        len = std::size_t(r.ptr - buf);
        float back = 0;
        auto b = std::from_chars(buf, r.ptr, back);
        if (b.ec == std::errc() && back == v) break;
    }
    return len;
}

// Shortest "%.<6..9>g" text of a float that reads back to the same value,
// into buf (32 bytes); returns its length.
//
// The shortest digits come first: when there are six or fewer they are
// exactly what "%.6g" prints (a normal float's half step is far below half a
// step of six digits), so only longer ones and subnormals need the
// per-precision search (as do infinities and NaN, whatever they print).
std::size_t floatChars(float v, char* buf) {
    if (v == 0) {
        buf[0] = '0';
        return 1;
    }
    if (!std::isfinite(v) || std::fabs(v) < std::numeric_limits<float>::min()) return searchedFloatChars(v, buf, 6);
    // Whole numbers below a million: "%g" prints their digits and nothing else.
    if (std::fabs(v) < 1e6f && v == float(int(v))) return std::size_t(std::to_chars(buf, buf + 32, int(v)).ptr - buf);
    char sci[32];
    const char* const se = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific).ptr;
    const char* e = se - 1;  // the exponent is the last few characters
    while (*e != 'e') --e;
    const bool neg = sci[0] == '-';
    const char* m = sci + (neg ? 1 : 0);
    // Mantissa "d" or "d.ddd": its digits, without the point.
    char digits[16];
    std::size_t k = 0;
    for (const char* q = m; q < e; ++q)
        if (*q != '.') digits[k++] = *q;
    int exp10 = 0;
    std::from_chars(e + (e[1] == '+' ? 2 : 1), se, exp10);
    if (k <= 6) {
        if (exp10 < -4 || exp10 >= 6) {  // "%g" uses the exponent form: the same text
            std::memcpy(buf, sci, std::size_t(se - sci));
            return std::size_t(se - sci);
        }
        char* o = buf;
        if (neg) *o++ = '-';
        if (exp10 < 0) {
            *o++ = '0';
            *o++ = '.';
            for (int z = -1; z > exp10; --z) *o++ = '0';
            std::memcpy(o, digits, k);
            o += k;
        } else {
            const std::size_t whole = std::size_t(exp10) + 1;
            for (std::size_t i = 0; i < whole; ++i) *o++ = i < k ? digits[i] : '0';
            if (k > whole) {
                *o++ = '.';
                std::memcpy(o, digits + whole, k - whole);
                o += k - whole;
            }
        }
        return std::size_t(o - buf);
    }
    return searchedFloatChars(v, buf, 7);
}

// Text of a long statement, written through a cursor into memory that is
// neither zeroed nor copied while it grows (a generous first guess costs
// nothing until written): appending number by number to a std::string costs
// a call and a size check each.
class TextBuffer {
public:
    explicit TextBuffer(std::size_t expect) : cap_(std::max<std::size_t>(expect, 64)) {
        buf_ = static_cast<char*>(std::malloc(cap_));
        if (!buf_) throw std::bad_alloc();
    }
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;
    ~TextBuffer() { std::free(buf_); }
    // Room for `n` more bytes at the cursor.
    char* room(std::size_t n) {
        if (len_ + n > cap_) {
            const std::size_t cap = std::max(cap_ * 2, len_ + n);
            char* b = static_cast<char*>(std::realloc(buf_, cap));
            if (!b) throw std::bad_alloc();
            buf_ = b;
            cap_ = cap;
        }
        return buf_ + len_;
    }
    void put(char c) { *room(1) = c, ++len_; }
    void put(const char* p, std::size_t n) {
        std::memcpy(room(n), p, n);
        len_ += n;
    }
    void put(const std::string& t) { put(t.data(), t.size()); }
    void putInt(int v) {
        char* p = room(12);
        len_ += std::size_t(std::to_chars(p, p + 12, v).ptr - p);
    }
    void putFloat(float v) { len_ += floatChars(v, room(32)); }
    std::string take() const { return std::string(buf_, len_); }

private:
    char* buf_ = nullptr;
    std::size_t cap_ = 0, len_ = 0;
};

// A statement with its values wrapped a few per line, as the host writes
// them, appended straight into its text.
class ValueStatement {
public:
    ValueStatement(const std::string& head, std::size_t perLine, std::size_t values)
        : s_(head.size() + 2 + values * 10 + (values / perLine + 1) * 3), perLine_(perLine) {
        s_.put('\t');
        s_.put(head);
    }
    void add(float v) {
        sep();
        s_.putFloat(v);
    }
    void add(int v) {
        sep();
        s_.putInt(v);
    }
    void add(const char* text) {
        sep();
        s_.put(text, std::strlen(text));
    }
    std::string done() {
        s_.put(';');
        return s_.take();
    }

private:
    // A countdown rather than a division per value.
    void sep() {
        if (left_ == 0) {
            s_.put("\n\t\t", 3);
            left_ = perLine_;
        } else {
            s_.put(' ');
        }
        --left_;
    }
    TextBuffer s_;
    std::size_t perLine_, left_ = 0;
};

std::string range(std::size_t n) { return "[0:" + std::to_string(n - 1) + "]"; }

std::string quoted(const std::string& s) {
    std::string q = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') q += '\\';
        q += c;
    }
    return q + "\"";
}

}  // namespace

std::string floatText(float v) {
    char buf[32];
    return std::string(buf, floatChars(v, buf));
}

std::vector<std::string> meshSetAttrStatements(const Mesh& m) {
    std::vector<std::string> lines;
    for (int s = 0; s < m.numUVSets(); ++s) {
        const MeshUVSet& set = m.uvSet(s);
        std::string el = ".uvst[" + std::to_string(s) + "]";
        lines.push_back("\tsetAttr \"" + el + ".uvsn\" -type \"string\" " + quoted(set.name) + ";");
        if (!set.u.empty()) {
            ValueStatement st("setAttr -s " + std::to_string(set.u.size()) + " \"" + el + ".uvsp" + range(set.u.size()) +
                                  "\" -type \"float2\"",
                              8, 2 * set.u.size());
            for (std::size_t i = 0; i < set.u.size(); ++i) {
                st.add(set.u[i]);
                st.add(set.v[i]);
            }
            lines.push_back(st.done());
        }
    }
    if (m.numUVSets() > 0) lines.push_back("\tsetAttr \".cuvs\" -type \"string\" " + quoted(m.uvSet(m.currentUVSet()).name) + ";");
    for (int s = 0; s < m.numColorSets(); ++s) {
        const MeshColorSet& set = m.colorSet(s);
        std::string el = ".clst[" + std::to_string(s) + "]";
        lines.push_back("\tsetAttr \"" + el + ".clsn\" -type \"string\" " + quoted(set.name) + ";");
        lines.push_back("\tsetAttr \"" + el + ".rprt\" " + std::to_string(set.representation) + ";");
        if (!set.colors.empty()) {
            ValueStatement st("setAttr -s " + std::to_string(set.colors.size()) + " \"" + el + ".clsp" +
                                  range(set.colors.size()) + "\"",
                              8, 4 * set.colors.size());
            for (const Rgba& c : set.colors)
                for (float x : {c.r, c.g, c.b, c.a}) st.add(x);
            lines.push_back(st.done());
        }
    }
    if (m.numColorSets() > 0)
        lines.push_back("\tsetAttr \".ccls\" -type \"string\" " + quoted(m.colorSet(m.currentColorSet()).name) + ";");
    if (m.numVertices() > 0) {
        ValueStatement st("setAttr -s " + std::to_string(m.numVertices()) + " \".vt" + range(std::size_t(m.numVertices())) + "\"",
                          9, 3 * std::size_t(m.numVertices()));
        for (const Vec3f& p : m.points())
            for (float x : {p.x, p.y, p.z}) st.add(x);
        lines.push_back(st.done());
    }
    if (m.numEdges() > 0) {
        ValueStatement st("setAttr -s " + std::to_string(m.numEdges()) + " \".ed" + range(std::size_t(m.numEdges())) + "\"", 15,
                          3 * std::size_t(m.numEdges()));
        for (const MeshEdge& e : m.edges()) {
            st.add(e.v0);
            st.add(e.v1);
            st.add(e.smooth ? "1" : "0");
        }
        lines.push_back(st.done());
    }
    bool anyLocked = false;
    for (int fv = 0; fv < m.numFaceVertices() && !anyLocked; ++fv) anyLocked = m.isNormalLocked(fv);
    if (anyLocked) {
        ValueStatement st("setAttr -s " + std::to_string(m.numFaceVertices()) + " \".n" +
                              range(std::size_t(m.numFaceVertices())) + "\" -type \"float3\"",
                          9, 3 * std::size_t(m.numFaceVertices()));
        const std::vector<Vec3f>& normals = m.normals();
        for (int fv = 0; fv < m.numFaceVertices(); ++fv) {
            if (!m.isNormalLocked(fv)) {
                for (int k = 0; k < 3; ++k) st.add("1e+20");
                continue;
            }
            const Vec3f& n = normals[std::size_t(m.normalId(fv))];
            for (float x : {n.x, n.y, n.z}) st.add(x);
        }
        lines.push_back(st.done());
    }
    if (m.numFaces() > 0) {
        // One line per section ("f", "mu", "mc"), as the host lays faces out.
        const std::string head = "\tsetAttr -s " + std::to_string(m.numFaces()) + " -ch " + std::to_string(m.numFaceVertices()) +
                                 " \".fc" + range(std::size_t(m.numFaces())) + "\" -type \"polyFaces\" ";
        TextBuffer s(head.size() + std::size_t(m.numFaces()) * 16 +
                     std::size_t(m.numFaceVertices()) * 8 * std::size_t(1 + m.numUVSets()));
        s.put(head);
        const bool holes = !m.holeStarts().empty();
        for (int f = 0; f < m.numFaces(); ++f) {
            const int n = m.faceCount(f), off = m.faceOffset(f);
            // The outline, then each hole (the corner data below covers them all).
            for (int l = 0, loops = holes ? m.faceLoopCount(f) : 1; l < loops; ++l) {
                const int ln = holes ? m.faceLoopSize(f, l) : n, start = holes ? m.faceLoopStart(f, l) : 0;
                s.put(l == 0 ? "\n\t\tf " : "\n\t\th ", 5);
                s.putInt(ln);
                for (int i = 0; i < ln; ++i) {
                    s.put(' ');
                    s.putInt(m.faceEdgeRef(f, start + i));
                }
            }
            for (int set = 0; set < m.numUVSets(); ++set) {
                bool all = true;  // the faceHasUVs test, without a call per face
                for (int i = 0; i < n && all; ++i) all = m.uvId(set, off + i) >= 0;
                if (!all) continue;
                s.put("\n\t\tmu ", 6);
                s.putInt(set);
                s.put(' ');
                s.putInt(n);
                for (int i = 0; i < n; ++i) {
                    s.put(' ');
                    s.putInt(m.uvId(set, off + i));
                }
            }
            for (int set = 0; set < m.numColorSets(); ++set) {
                bool any = false;
                for (int i = 0; i < n && !any; ++i) any = m.colorId(set, off + i) >= 0;
                if (!any) continue;
                s.put("\n\t\tmc ", 6);
                s.putInt(set);
                s.put(' ');
                s.putInt(n);
                for (int i = 0; i < n; ++i) {
                    s.put(' ');
                    s.putInt(m.colorId(set, off + i));
                }
            }
        }
        s.put(';');
        lines.push_back(s.take());
    }
    if (m.normalMethod() != VertexNormalMethod::kAngleAndAreaWeighted)
        lines.push_back("\tsetAttr \".vnm\" " + std::to_string(int(m.normalMethod())) + ";");
    return lines;
}

}  // namespace host::scene
