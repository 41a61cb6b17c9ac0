// Mesh geometry as setAttr statements of a scene file.
#include "scene/poly/mesh_file.h"

#include <charconv>

namespace host::scene {

using meshgeom::Rgba;
using meshgeom::Vec3;
using meshgeom::Vec3f;

namespace {

// Shortest "%.<6..9>g" text of a float that reads back to the same value,
// into buf (32 bytes); returns its length.
std::size_t floatChars(float v, char* buf) {
    if (v == 0) {
        buf[0] = '0';
        return 1;
    }
    std::size_t len = 0;
    for (int prec = 6; prec <= 9; ++prec) {
        auto r = std::to_chars(buf, buf + 32, v, std::chars_format::general, prec);
        len = std::size_t(r.ptr - buf);
        float back = 0;
        auto b = std::from_chars(buf, r.ptr, back);
        if (b.ec == std::errc() && back == v) break;
    }
    return len;
}

// A statement with its values wrapped a few per line, as the host writes
// them, appended straight into its text.
class ValueStatement {
public:
    ValueStatement(const std::string& head, std::size_t perLine, std::size_t values) : perLine_(perLine) {
        s_.reserve(head.size() + 2 + values * 10 + (values / perLine + 1) * 3);
        s_ += '\t';
        s_ += head;
    }
    void add(float v) {
        sep();
        char buf[32];
        s_.append(buf, floatChars(v, buf));
    }
    void add(int v) {
        sep();
        char buf[16];
        s_.append(buf, std::size_t(std::to_chars(buf, buf + sizeof buf, v).ptr - buf));
    }
    void add(const char* text) {
        sep();
        s_ += text;
    }
    std::string done() {
        s_ += ';';
        return std::move(s_);
    }

private:
    void sep() {
        if (n_++ % perLine_ == 0) s_ += "\n\t\t";
        else s_ += ' ';
    }
    std::string s_;
    std::size_t perLine_, n_ = 0;
};

void appendInt(std::string& s, int v) {
    char buf[16];
    s.append(buf, std::size_t(std::to_chars(buf, buf + sizeof buf, v).ptr - buf));
}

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
        for (int fv = 0; fv < m.numFaceVertices(); ++fv) {
            if (!m.isNormalLocked(fv)) {
                for (int k = 0; k < 3; ++k) st.add("1e+20");
                continue;
            }
            Vec3 n = m.faceVertexNormal(fv);
            for (double x : {n.x, n.y, n.z}) st.add(float(x));
        }
        lines.push_back(st.done());
    }
    if (m.numFaces() > 0) {
        // One line per section ("f", "mu", "mc"), as the host lays faces out.
        std::string s = "\tsetAttr -s " + std::to_string(m.numFaces()) + " -ch " + std::to_string(m.numFaceVertices()) +
                        " \".fc" + range(std::size_t(m.numFaces())) + "\" -type \"polyFaces\" ";
        s.reserve(s.size() + std::size_t(m.numFaces()) * 16 + std::size_t(m.numFaceVertices()) * 8 * std::size_t(1 + m.numUVSets()));
        for (int f = 0; f < m.numFaces(); ++f) {
            const int n = m.faceCount(f), off = m.faceOffset(f);
            // The outline, then each hole (the corner data below covers them all).
            for (int l = 0; l < m.faceLoopCount(f); ++l) {
                const int ln = m.faceLoopSize(f, l), start = m.faceLoopStart(f, l);
                s += l == 0 ? "\n\t\tf " : "\n\t\th ";
                appendInt(s, ln);
                for (int i = 0; i < ln; ++i) {
                    s += ' ';
                    appendInt(s, m.faceEdgeRef(f, start + i));
                }
            }
            for (int set = 0; set < m.numUVSets(); ++set) {
                if (!m.faceHasUVs(set, f)) continue;
                s += "\n\t\tmu ";
                appendInt(s, set);
                s += ' ';
                appendInt(s, n);
                for (int i = 0; i < n; ++i) {
                    s += ' ';
                    appendInt(s, m.uvId(set, off + i));
                }
            }
            for (int set = 0; set < m.numColorSets(); ++set) {
                bool any = false;
                for (int i = 0; i < n && !any; ++i) any = m.colorId(set, off + i) >= 0;
                if (!any) continue;
                s += "\n\t\tmc ";
                appendInt(s, set);
                s += ' ';
                appendInt(s, n);
                for (int i = 0; i < n; ++i) {
                    s += ' ';
                    appendInt(s, m.colorId(set, off + i));
                }
            }
        }
        s += ';';
        lines.push_back(std::move(s));
    }
    if (m.normalMethod() != VertexNormalMethod::kAngleAndAreaWeighted)
        lines.push_back("\tsetAttr \".vnm\" " + std::to_string(int(m.normalMethod())) + ";");
    return lines;
}

}  // namespace host::scene
