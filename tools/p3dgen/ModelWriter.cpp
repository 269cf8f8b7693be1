/*
 * Turns .mdl text into models and serialises each as P3D text or as binary chunks. The parser
 * keeps a current model, object and style; each shape line copies the style into a new group, and
 * the shape helpers append vertices and indices to that copy. Both writers take a finished model
 * and keep no state of their own. An object stores only its parent's name, so the writers search
 * for its children by name and depend on the parser having refused duplicate names and unknown
 * parents. A change to the vertex layout or the group header has to be made in both writers.
 */
#include "ModelWriter.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>

#include "platform/crt.h"

namespace p3dgen {

namespace {

struct V3 {
    float x, y, z;
};
V3 sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Eight floats a vertex: position, normal, then texture coordinates. Vertex counts here are the
// array size divided by 8, so the layout must not change in one place alone.
void vertex(Group& g, V3 p, V3 n, float u, float v) { g.vertices.insert(g.vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z, u, v}); }

// A flat polygon facing `outward`: the device draws triangles wound clockwise as seen from the
// front, which for these axes is a cross product pointing outward.
void polygon(Group& g, const std::vector<V3>& p, V3 outward) {
    // outward may have any length except zero, since it is divided by its length here; box passes
    // a raw cross product for its top.
    const float len = std::sqrt(dot(outward, outward));
    const V3 n = {outward.x / len, outward.y / len, outward.z / len};
    // Index of the first new vertex, which lets several polygons share one group: the second face
    // of a box starts at 4.
    const int base = int(g.vertices.size() / 8);
    // The order of the points sets how the picture lies: the first point gets its lower left
    // corner, the second the upper left, the third the upper right and the fourth the lower right.
    const float uv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    for (size_t i = 0; i < p.size(); ++i) vertex(g, p[i], n, uv[i % 4][0], uv[i % 4][1]);
    // A fan around the first point, so the polygon has to be convex. Four points give the
    // triangles 0,1,2 and 0,2,3.
    for (size_t i = 1; i + 1 < p.size(); ++i) {
        int a = base, b = base + int(i), c = base + int(i) + 1;
        // Swapping two corners turns a triangle that faces away from outward, so callers may list
        // their points in either direction.
        if (dot(cross(sub(p[i], p[0]), sub(p[i + 1], p[0])), outward) < 0) std::swap(b, c);
        g.indices.insert(g.indices.end(), {a, b, c});
    }
}

// c is the centre and s the full size. topFront scales the height of the front upper edge: 1 gives
// a box, 0 a wedge.
void box(Group& g, V3 c, V3 s, float topFront) {
    const float x0 = c.x - s.x / 2, x1 = c.x + s.x / 2, y0 = c.y - s.y / 2, y1 = c.y + s.y / 2;
    const float z0 = c.z - s.z / 2, z1 = c.z + s.z / 2;
    // With centre y 1 and height 2 the box spans 0 to 2, so topFront 0 puts the front edge at 0
    // and topFront 1 at 2.
    const float yf = y0 + (y1 - y0) * topFront;  // top height at the front
    // Corners 0 to 3 go round the back and 4 to 7 round the front in the same order, so corner i +
    // 4 lies in front of corner i.
    const V3 p[8] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                     {x0, y0, z1}, {x1, y0, z1}, {x1, yf, z1}, {x0, yf, z1}};
    polygon(g, {p[0], p[1], p[2], p[3]}, {0, 0, -1});
    // In a wedge the front face has no height and is left out.
    if (yf > y0) polygon(g, {p[4], p[5], p[6], p[7]}, {0, 0, 1});
    polygon(g, {p[0], p[4], p[7], p[3]}, {-1, 0, 0});
    polygon(g, {p[1], p[5], p[6], p[2]}, {1, 0, 0});
    polygon(g, {p[0], p[1], p[5], p[4]}, {0, -1, 0});
    // The top may slope, so its normal comes from two of its edges, taken in the order that points
    // up. For a wedge of size 2, 1, 4 the edges (2,-1,4) and (2,0,0) give (0,8,2), which leans to
    // the front.
    polygon(g, {p[3], p[2], p[6], p[7]}, cross(sub(p[6], p[3]), sub(p[2], p[3])).y > 0
                                             ? cross(sub(p[6], p[3]), sub(p[2], p[3]))
                                             : cross(sub(p[2], p[3]), sub(p[6], p[3])));
}

// The walls are flat, each with its own four vertices and one normal, and the caps share none of
// them. Eight segments make 32 wall and 16 cap vertices.
void cylinder(Group& g, V3 c, float r, float length, int segments) {
    const float z0 = c.z - length / 2, z1 = c.z + length / 2;
    const float step = 6.2831853f / float(segments);
    std::vector<V3> back, front;
    for (int i = 0; i < segments; ++i) {
        const float a0 = step * float(i), a1 = step * float(i + 1);
        const V3 p0 = {c.x + r * std::cos(a0), c.y + r * std::sin(a0), z0};
        const V3 p1 = {c.x + r * std::cos(a1), c.y + r * std::sin(a1), z0};
        // The direction halfway between the two edges is the wall's normal and already has length
        // 1.
        const V3 mid = {std::cos((a0 + a1) / 2), std::sin((a0 + a1) / 2), 0};
        polygon(g, {p0, p1, {p1.x, p1.y, z1}, {p0.x, p0.y, z1}}, mid);
        // Only the first edge is kept, because the second is the next segment's first; each rim
        // point thus enters the caps once.
        back.push_back(p0);
        front.push_back({p0.x, p0.y, z1});
    }
    polygon(g, back, {0, 0, -1});
    polygon(g, front, {0, 0, 1});
}

// Six significant digits hide float noise: 0.1f prints as 0.1. The text form is therefore rounded,
// while the binary form keeps the exact bits.
std::string number(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.6g", double(v));
    return b;
}

// Lowest byte first whatever the machine's own order: 258 becomes 02 01 00 00.
void le32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
}
void lef(std::string& out, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    le32(out, v);
}
// The length counts the data alone, not the five bytes of type and length before it. The 7
// characters "P3DV004" make a chunk of 12 bytes.
void chunk(std::string& out, uint8_t type, const std::string& data) {
    out += char(type);
    le32(out, uint32_t(data.size()));
    out += data;
}

// Children come in the order of the description. Both writers put out the count before the names,
// so the list is built first.
std::vector<std::string> childrenOf(const Model& m, const std::string& name) {
    std::vector<std::string> c;
    for (const Object& o : m.objects)
        if (o.parent == name) c.push_back(o.name);
    return c;
}

}  // namespace

// Stops at the first error, and models then still holds whatever was read before it.
bool parseDescription(const std::string& text, std::vector<Model>& models, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    // The look for the shapes that follow. Shapes are built in copies, so its own vertex and index
    // lists stay empty.
    Group style;
    // Both pointers point into vectors that may move when they grow, so each is set again right
    // after an element is added to its vector.
    Model* model = nullptr;
    Object* object = nullptr;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream w(line);
        std::string word;
        if (!(w >> word)) continue;
        std::vector<std::string> args;
        for (std::string a; w >> a;) args.push_back(a);
        // All arguments are tried as numbers before the keyword is known. One counts only if the
        // parser used its whole length, so "1.5x" makes the line non-numeric.
        std::vector<float> f;
        bool numeric = true;
        for (const std::string& a : args) {
            size_t used = 0;
            const double v = plat::crt::parseDouble(a.c_str(), &used);
            numeric &= used == a.size();
            f.push_back(float(v));
        }
        auto need = [&](size_t n) { return args.size() == n && numeric; };
        if (word == "model") {
            if (args.empty()) return fail("model needs a path");
            models.emplace_back();
            model = &models.back();
            model->paths = args;
            // A new model starts without a current object and with the default style, so no colour
            // or texture carries over. Within a model the style does pass from one object to the
            // next.
            object = nullptr;
            style = Group{};
            continue;
        }
        if (!model) return fail("'" + word + "' before any model");
        if (word == "object") {
            if (args.empty() || args.size() > 2) return fail("object needs a name and at most a parent");
            // Parents and children are linked by name alone, so a repeated name would make the
            // links ambiguous.
            for (const Object& o : model->objects)
                if (o.name == args[0]) return fail("object " + args[0] + " given twice");
            Object o;
            o.name = args[0];
            // The first object has no parent unless one is named, and later ones hang from it by
            // default.
            if (args.size() == 2) o.parent = args[1];
            else if (!model->objects.empty()) o.parent = model->objects.front().name;
            model->objects.push_back(o);
            object = &model->objects.back();
            continue;
        }
        if (!object) return fail("'" + word + "' before any object");
        // A known keyword with the wrong arguments matches no branch and ends in the "cannot read"
        // error below.
        if (word == "at" && need(3)) {
            std::copy(f.begin(), f.end(), object->at);
        } else if (word == "colour" && need(3)) {
            std::copy(f.begin(), f.end(), style.diffuse);
        } else if (word == "texture" && args.size() == 1) {
            style.texture = args[0];
        } else if (word == "opacity" && need(1)) {
            style.opacity = f[0];
        } else if (word == "gloss" && need(1)) {
            style.gloss = f[0];
        } else if (word == "self" && need(1)) {
            style.self = f[0];
        } else if (word == "twosided" && need(1)) {
            style.twoSided = f[0] != 0;
        } else if ((word == "box" || word == "wedge") && need(6)) {
            Group g = style;
            box(g, {f[0], f[1], f[2]}, {f[3], f[4], f[5]}, word == "box" ? 1.0f : 0.0f);
            // Each shape line makes one group of its own.
            object->groups.push_back(g);
        } else if (word == "cylinder" && need(6) && f[5] >= 3 && f[5] <= 64) {
            // f[5] is read only after need has confirmed six numbers. A fraction is cut off, so
            // 8.5 segments become 8.
            Group g = style;
            cylinder(g, {f[0], f[1], f[2]}, f[3], f[4], int(f[5]));
            object->groups.push_back(g);
        } else if (word == "quad" && need(5)) {
            Group g = style;
            const float x0 = f[0] - f[3] / 2, x1 = f[0] + f[3] / 2, z0 = f[2] - f[4] / 2, z1 = f[2] + f[4] / 2;
            // In this point order the picture's top edge lies towards +z.
            polygon(g, {{x0, f[1], z0}, {x0, f[1], z1}, {x1, f[1], z1}, {x1, f[1], z0}}, {0, 1, 0});
            object->groups.push_back(g);
        } else if (word == "screen" && need(5)) {
            Group g = style;
            const float x0 = f[0] - f[3] / 2, x1 = f[0] + f[3] / 2, y0 = f[1] - f[4] / 2, y1 = f[1] + f[4] / 2;
            // The picture's top row along the upper edge.
            polygon(g, {{x0, y0, f[2]}, {x0, y1, f[2]}, {x1, y1, f[2]}, {x1, y0, f[2]}}, {0, 0, -1});
            object->groups.push_back(g);
        } else if (word == "points" && numeric && !args.empty() && args.size() % 3 == 0) {
            Group g = style;
            // No indices are added, so both writers store an index count of 0 for such a group.
            for (size_t i = 0; i < f.size(); i += 3) vertex(g, {f[i], f[i + 1], f[i + 2]}, {0, 1, 0}, 0, 0);
            object->groups.push_back(g);
        } else {
            return fail("cannot read '" + line + "'");
        }
        if (object->groups.size() > 25) return fail("more than 25 groups in object " + object->name);
    }
    // Parents are checked only after the last line, so an object may name a parent that is
    // described further down.
    for (const Model& m : models) {
        if (m.objects.empty()) return fail("model " + m.paths[0] + " has no object");
        for (const Object& o : m.objects) {
            bool found = o.parent.empty();
            for (const Object& p : m.objects) found |= p.name == o.parent;
            if (!found) return fail("unknown parent " + o.parent + " of " + o.name);
        }
    }
    return true;
}

std::string writeText(const Model& m) {
    std::string s = "P3DV004\r\n";
    for (const Object& o : m.objects) {
        const std::vector<std::string> children = childrenOf(m, o.name);
        s += "P3DOBJECT " + o.name + " " + std::to_string(children.size()) + " " +
             (o.parent.empty() ? std::string("<none>") : o.parent);
        for (const std::string& c : children) s += " " + c;
        s += "\r\n1 0 0  0 1 0  0 0 1  " + number(o.at[0]) + " " + number(o.at[1]) + " " + number(o.at[2]) + "\r\n";
        s += "GROUPS " + std::to_string(o.groups.size()) + "\r\n";
        for (size_t i = 0; i < o.groups.size(); ++i) {
            const Group& g = o.groups[i];
            char head[32];
            std::snprintf(head, sizeof head, "GROUP%03zu", i);
            const float* d = g.diffuse;
            // Specular, ambient, diffuse, opacity, self-illumination, gloss. The ambient is the
            // diffuse, as modelling tools keep them locked: the renderer's ambient light is already
            // less than half the sun's, and a darker ambient left the shadowed side near black.
            s += std::string(head) + "\r\n0.3 0.3 0.3 1  " + number(d[0]) + " " + number(d[1]) + " " +
                 number(d[2]) + " 1  " + number(d[0]) + " " + number(d[1]) + " " + number(d[2]) + " 1  " +
                 number(g.opacity) + "  " + number(g.self) + " " + number(g.gloss) + "  " +
                 (g.twoSided ? "1 " : "0 ") + g.texture + "\r\n";
            s += std::to_string(g.vertices.size() / 8) + "\r\n";
            for (size_t v = 0; v < g.vertices.size(); v += 8) {
                for (int k = 0; k < 8; ++k) s += number(g.vertices[v + size_t(k)]) + (k == 7 ? "\r\n" : " ");
            }
            s += std::to_string(g.indices.size());
            for (int x : g.indices) s += " " + std::to_string(x);
            s += "\r\n";
        }
    }
    return s;
}

// Each object is written as child count, own name, child names, matrix and group count, followed
// by five chunks for each group. The parent's name is not stored; the tree follows from the child
// names.
std::string writeBinary(const Model& m) {
    std::string s;
    chunk(s, 0, "P3DV004");
    for (const Object& o : m.objects) {
        const std::vector<std::string> children = childrenOf(m, o.name);
        std::string count;
        le32(count, uint32_t(children.size()));
        chunk(s, 1, count);
        chunk(s, 4, o.name);
        for (const std::string& c : children) chunk(s, 4, c);
        std::string matrix;
        // No rotation, with the position in the last row of four.
        const float mat[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, o.at[0], o.at[1], o.at[2], 1};
        for (float v : mat) lef(matrix, v);
        chunk(s, 5, matrix);
        std::string groups;
        le32(groups, uint32_t(o.groups.size()));
        chunk(s, 3, groups);
        for (const Group& g : o.groups) {
            std::string h;
            const float* d = g.diffuse;
            // Gloss comes before self-illumination here, but after it in the text form.
            const float head[15] = {0.3f, 0.3f, 0.3f, 1, d[0], d[1], d[2], 1,
                                    d[0], d[1],  d[2], 1, g.opacity, g.gloss, g.self};
            for (float v : head) lef(h, v);
            // Cutting at 255 leaves at least one zero byte in the 256-byte field. The whole header
            // is 60 + 256 + 4 = 320 bytes.
            std::string tex = g.texture.substr(0, 255);
            tex.resize(256, '\0');
            h += tex;
            le32(h, g.twoSided ? 1 : 0);
            chunk(s, 6, h);
            std::string n;
            le32(n, uint32_t(g.vertices.size() / 8));
            chunk(s, 7, n);
            std::string v;
            for (float x : g.vertices) lef(v, x);
            chunk(s, 8, v);
            std::string ic;
            le32(ic, uint32_t(g.indices.size()));
            chunk(s, 9, ic);
            std::string idx;
            // Two bytes an index, low byte first: 300 becomes 2C 01. Parsed groups hold one shape
            // each, and the largest, a cylinder of 64 segments, has 384 vertices, so the indices
            // fit.
            for (int x : g.indices) idx += char(x & 0xFF), idx += char((x >> 8) & 0xFF);
            chunk(s, 10, idx);
        }
    }
    return s;
}

}  // namespace p3dgen
