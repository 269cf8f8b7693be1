/*
 * Loads a model file and parses it either as text or as length-prefixed chunks, chosen by its
 * first three bytes. Both readers take the version tag first, then an object's name, child names
 * and matrix, then its groups; the texture callback sees a group's header before the vertices are
 * read. When the input is used up, child names are resolved into parent and child pointers, which
 * the root search depends on. A failed check shows a box and makes the reader return false, with
 * the objects read so far still in the model.
 */
#include "Projects/Objects/OBJECTSLAYER/P3D/P3D.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/crt.h"
#include "platform/fs.h"
#include "platform/video/ui.h"

namespace {

constexpr const char* kSource = "Projects/Objects/ObjectsLayer/P3D/P3D";
constexpr const char* kVersion = "P3DV004";

void box(const std::string& text) { plat::ui::messageBox(nullptr, text, "P3D", plat::ui::MB_OK); }

// A failed check: its box, and the model is refused.
bool assertFailed(int line, const char* what) {
    char text[512];
    std::snprintf(text, sizeof text, "ERROR: Assert failed: %s, line %d\n", what, line);
    box(text);
    (void)kSource;
    return false;
}
// Leaves the enclosing function with false, so it fits only functions that return bool;
// findP3DRoot returns a pointer and calls assertFailed itself. The do/while wrapper makes it one
// statement, which lets it stand as the body of an unbraced for.
#define P3D_CHECK(cond)                                      \
    do {                                                     \
        if (!(cond)) return assertFailed(__LINE__, #cond);   \
    } while (0)

void versionBox(const std::string& path, const std::string& word) {
    box("ERROR: Cannot Open File " + path + ", version tag incorrect (" + word + "), this libraray manages version " +
        kVersion + ", please re-convert/re-export with newer version of p3d.dle");
}

bool iequals(const std::string& a, const char* b) { return plat::crt::stricmp(a.c_str(), b) == 0; }

std::string cut(const std::string& s, size_t n) { return s.size() > n ? s.substr(0, n) : s; }

// Only the first three floats of the vertex, its position, count. The box starts inverted (1e10
// down to -1e9), so a first vertex at x = 5 sets both ends to 5, and an object without vertices
// keeps the inverted box.
void widen(P3DObject& o, const float* v) {
    for (int k = 0; k < 3; ++k) {
        o.boxMin[k] = std::min(o.boxMin[k], v[k]);
        o.boxMax[k] = std::max(o.boxMax[k], v[k]);
    }
}

// Cuts the name to 255 characters and ends it with a zero, whatever length the callback hands
// back.
void setTexture(P3DGroupHeader& h, const std::string& name) {
    std::snprintf(h.texture, sizeof h.texture, "%s", name.c_str());
}

// The callback works on a string copy, so it may lengthen the name beyond the header's array;
// setTexture then cuts the result to fit.
void textureCallback(P3DGroupHeader& h, P3DTextureCallback callback, void* data) {
    if (!callback || std::strcmp(h.texture, "<none>") == 0) return;
    std::string name = h.texture;
    callback(name, data);
    setTexture(h, name);
}

// Must run after the last object is read, because a child name may refer to an object further on
// in the file. The pointers are not owners: model.objects holds the objects, and they live as long
// as it does.
bool link(P3DModel& model) {
    for (auto& o : model.objects) {
        o->children.clear();
        for (const std::string& n : o->childNames) {
            P3DObject* c = model.object(n);
            P3D_CHECK(c != nullptr);
            o->children.push_back(c);
            // If two objects list the same child, the later one in the model becomes its parent,
            // while both keep it among their children.
            c->parent = o.get();
        }
    }
    return true;
}

// The bytes pass through uint8_t because plain char may be signed, and a byte such as 0xFF would
// then spread ones over the higher bytes. The caller must make sure that four bytes are there.
uint32_t le32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}
// Copies the bits rather than converting the number: 0x3F800000 becomes 1.0.
float lef(const std::string& b, size_t at) {
    const uint32_t v = le32(b, at);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

}  // namespace

P3DObject* P3DModel::object(int index) const {
    if (index < 0 || index >= int(objects.size())) return nullptr;
    return objects[size_t(index)].get();
}

P3DObject* P3DModel::object(const std::string& name) const {
    for (const auto& o : objects)
        if (plat::crt::stricmp(o->name.c_str(), name.c_str()) == 0) return o.get();
    return nullptr;
}

// --- Text ------------------------------------------------------------------------------------

bool P3DTokenizer::next(std::string& word) {
    word.clear();
    // Repeats because a comment may be followed by more blanks or another comment. A ';' counts as
    // a comment only where a word would begin; inside a word it is an ordinary character.
    for (;;) {
        while (_p < _end && (*_p == ' ' || *_p == '\t' || *_p == '\r' || *_p == '\n')) ++_p;
        if (_p >= _end) return false;
        if (*_p != ';') break;
        while (_p < _end && *_p != '\n' && *_p != '\r') ++_p;
    }
    // A quoted word may contain blanks and keeps its quotes, so names from the text carry them
    // too. Without a closing quote the word runs to the end of the buffer.
    if (*_p == '"') {
        const char* start = _p++;
        while (_p < _end && *_p != '"') ++_p;
        if (_p < _end) ++_p;
        word.assign(start, size_t(_p - start));
    } else if (*_p == ',' && (_p + 1 >= _end || _p[1] == ',' || _p[1] == '\n' || _p[1] == '\r')) {
        ++_p;  // an empty word
    } else {
        // Only blanks and line ends close the word, so "1.5," arrives with its comma and
        // numberText takes it off. Numbers need a blank between them: "1,2" is one word and would
        // read as 12.
        const char* start = _p;
        while (_p < _end && *_p != ' ' && *_p != '\t' && *_p != '\r' && *_p != '\n') ++_p;
        word.assign(start, size_t(_p - start));
    }
    if (word.size() > 255) word.resize(255);
    return true;
}

namespace {
std::string numberText(const std::string& w) {
    std::string n;
    for (char c : w)
        if (c != '"' && c != ',') n += c;
    if (n.size() > 79) n.resize(79);
    return n == "-" ? "0" : n;
}
}  // namespace

// Fails only when no word is left. An empty word or one that does not begin with a number reads as
// 0.
bool P3DTokenizer::readInt(long& v) {
    std::string w;
    if (!next(w)) return false;
    v = std::strtol(numberText(w).c_str(), nullptr, 10);
    return true;
}

bool P3DTokenizer::readFloat(float& v) {
    std::string w;
    if (!next(w)) return false;
    v = std::strtof(numberText(w).c_str(), nullptr);
    return true;
}

bool readP3DText(const std::string& path, const std::string& bytes, P3DModel& model, P3DTextureCallback callback,
                 void* data) {
    model.objects.clear();
    P3DTokenizer tok(bytes.data(), bytes.size());
    std::string word;
    // The tag must match in case as well, although readP3DFile picks this reader without regard to
    // case.
    if (!tok.next(word) || word != kVersion) {
        versionBox(path, word);
        return false;
    }
    P3DObject* current = nullptr;
    while (tok.next(word)) {
        if (iequals(word, "P3DOBJECT")) {
            // Tested before the object is added, so 256 objects fit and the 257th refuses the
            // model.
            P3D_CHECK(model.objects.size() < size_t(kP3DMaxObjects));
            auto o = std::make_unique<P3DObject>();
            long children = 0;
            P3D_CHECK(tok.next(o->name));
            P3D_CHECK(tok.readInt(children));
            P3D_CHECK(children >= 0 && children <= kP3DMaxChildren);
            std::string parent;
            // Read only to keep the place in the word stream; link sets the parents from the child
            // names.
            P3D_CHECK(tok.next(parent));
            for (long i = 0; i < children; ++i) {
                std::string c;
                P3D_CHECK(tok.next(c));
                o->childNames.push_back(c);
            }
            // The text gives three numbers per row, and the fourth column keeps the 0, 0, 0, 1 of
            // the identity matrix. The tenth number, row 3 and column 0, lands in matrix[12].
            for (int row = 0; row < 4; ++row)
                for (int col = 0; col < 3; ++col) P3D_CHECK(tok.readFloat(o->matrix[row * 4 + col]));
            current = o.get();
            model.objects.push_back(std::move(o));
        } else if (iequals(word, "GROUPS")) {
            // Needs an object whose groups have not been read yet, so a second GROUPS for the same
            // object is refused.
            P3D_CHECK(current != nullptr);
            long count = 0;
            P3D_CHECK(tok.readInt(count));
            P3D_CHECK(count >= 0 && count <= kP3DMaxGroups);
            for (long i = 0; i < count; ++i) {
                char expected[32];
                // Groups must be numbered in order from zero: the third one has to be GROUP002.
                std::snprintf(expected, sizeof expected, "GROUP%03ld", i);
                P3D_CHECK(tok.next(word));
                P3D_CHECK(iequals(word, expected));
                P3DGroup g;
                float* h[13] = {&g.header.specular[0], &g.header.specular[1], &g.header.specular[2],
                                &g.header.specular[3], &g.header.ambient[0],  &g.header.ambient[1],
                                &g.header.ambient[2],  &g.header.ambient[3],  &g.header.diffuse[0],
                                &g.header.diffuse[1],  &g.header.diffuse[2],  &g.header.diffuse[3],
                                &g.header.opacity};
                for (float* f : h) P3D_CHECK(tok.readFloat(*f));
                // Self-illumination comes before gloss here; the binary header has the two the
                // other way round.
                P3D_CHECK(tok.readFloat(g.header.selfIllumination));
                P3D_CHECK(tok.readFloat(g.header.gloss));
                long flags = 0;
                P3D_CHECK(tok.readInt(flags));
                g.header.flags = uint32_t(flags) & 1u;
                P3D_CHECK(tok.next(word));
                setTexture(g.header, word);
                textureCallback(g.header, callback, data);
                long vc = 0;
                P3D_CHECK(tok.readInt(vc));
                // The count is checked before it sizes the vertex array, so a bad number cannot
                // ask for a huge allocation.
                P3D_CHECK(vc >= 0 && vc <= kP3DMaxVertices);
                g.vertices.resize(size_t(vc) * 8);
                for (long v = 0; v < vc; ++v) {
                    for (int k = 0; k < 8; ++k) P3D_CHECK(tok.readFloat(g.vertices[size_t(v) * 8 + k]));
                    widen(*current, &g.vertices[size_t(v) * 8]);
                }
                long ic = 0;
                P3D_CHECK(tok.readInt(ic));
                P3D_CHECK(ic >= 0 && ic <= kP3DMaxIndices);
                for (long k = 0; k < ic; ++k) {
                    long index = 0;
                    P3D_CHECK(tok.readInt(index));
                    // Keeps each index inside this group's vertices, and below 2048, so the cast
                    // to 16 bits loses nothing. A group without vertices can have no indices.
                    P3D_CHECK(index >= 0 && index < vc);
                    g.indices.push_back(uint16_t(index));
                }
                current->groups.push_back(std::move(g));
            }
            current = nullptr;
        }
    }
    // Refuses a file that ends after an object's matrix, before its GROUPS.
    P3D_CHECK(current == nullptr);
    return link(model);
}

// --- Binary ----------------------------------------------------------------------------------

namespace {

// Cursor over the chunk stream: one type byte, a 32-bit little-endian length, then the data. pos
// must never pass the end of the bytes, or the subtractions from b.size() would wrap round.
struct Chunks {
    const std::string& b;
    size_t pos = 0;
    bool header(uint8_t& type, uint32_t& length) {
        if (b.size() - pos < 5) return false;
        type = uint8_t(b[pos]);
        length = le32(b, pos + 1);
        pos += 5;
        return true;
    }
    // The data of a chunk of the expected type, delivered whole.
    bool typed(uint8_t expected, std::string& out) {
        uint8_t type;
        uint32_t length;
        // The length is compared with what remains instead of being added to pos, so a huge length
        // cannot overflow. After a failure pos may already be past the header; the callers give up
        // at that point.
        if (!header(type, length) || type != expected || length > b.size() - pos) return false;
        out.assign(b, pos, length);
        pos += length;
        return true;
    }
};

}  // namespace

bool readP3DBinary(const std::string& path, const std::string& bytes, P3DModel& model, P3DTextureCallback callback,
                   void* data) {
    model.objects.clear();
    Chunks c{bytes};
    std::string chunk;
    // A valid file begins with type 0 and length 7, followed by the seven characters of the tag.
    if (!c.typed(0, chunk) || chunk != kVersion) {
        versionBox(path, chunk.substr(0, 255));
        return false;
    }
    P3DObject* current = nullptr;
    // Chunks must fill the file exactly: one to four bytes left at the end are too few for a
    // header and refuse the model.
    while (c.pos < bytes.size()) {
        uint8_t type;
        uint32_t length;
        P3D_CHECK(c.header(type, length));
        P3D_CHECK(length <= bytes.size() - c.pos);
        if (type == 1) {
            P3D_CHECK(length == 4);
            const uint32_t children = le32(bytes, c.pos);
            c.pos += 4;
            P3D_CHECK(model.objects.size() < size_t(kP3DMaxObjects));
            P3D_CHECK(children <= uint32_t(kP3DMaxChildren));
            auto o = std::make_unique<P3DObject>();
            P3D_CHECK(c.typed(4, chunk));
            // The same 255-character limit that the tokenizer puts on words. Child names are cut
            // alike, so long names still match in link.
            o->name = cut(chunk, 255);
            for (uint32_t i = 0; i < children; ++i) {
                P3D_CHECK(c.typed(4, chunk));
                o->childNames.push_back(cut(chunk, 255));
            }
            P3D_CHECK(c.typed(5, chunk));
            P3D_CHECK(chunk.size() == 64);
            // All sixteen values are stored here, unlike the twelve of the text.
            for (int i = 0; i < 16; ++i) o->matrix[i] = lef(chunk, size_t(i) * 4);
            current = o.get();
            model.objects.push_back(std::move(o));
        } else if (type == 3) {
            P3D_CHECK(length == 4);
            const uint32_t count = le32(bytes, c.pos);
            c.pos += 4;
            P3D_CHECK(current != nullptr);
            P3D_CHECK(count <= uint32_t(kP3DMaxGroups));
            for (uint32_t i = 0; i < count; ++i) {
                P3DGroup g;
                P3D_CHECK(c.typed(6, chunk));
                // Fifteen floats take 60 bytes, the texture name 256 and the flags 4, which puts
                // the flags at 316 and makes 320.
                P3D_CHECK(chunk.size() == 320);
                float* f[15] = {&g.header.specular[0], &g.header.specular[1], &g.header.specular[2],
                                &g.header.specular[3], &g.header.ambient[0],  &g.header.ambient[1],
                                &g.header.ambient[2],  &g.header.ambient[3],  &g.header.diffuse[0],
                                &g.header.diffuse[1],  &g.header.diffuse[2],  &g.header.diffuse[3],
                                &g.header.opacity,     &g.header.gloss,       &g.header.selfIllumination};
                for (int k = 0; k < 15; ++k) *f[k] = lef(chunk, size_t(k) * 4);
                std::memcpy(g.header.texture, chunk.data() + 60, 256);
                // The name may fill its whole field, so a terminator is forced before it is used
                // as a string.
                g.header.texture[255] = '\0';
                g.header.flags = le32(chunk, 316);
                textureCallback(g.header, callback, data);
                P3D_CHECK(c.typed(7, chunk));
                P3D_CHECK(chunk.size() == 4);
                const uint32_t vc = le32(chunk, 0);
                P3D_CHECK(vc <= uint32_t(kP3DMaxVertices));
                P3D_CHECK(c.typed(8, chunk));
                // Eight floats of four bytes per vertex: a count of 3 needs 96 bytes, no more and
                // no less.
                P3D_CHECK(chunk.size() == size_t(vc) * 32);
                g.vertices.resize(size_t(vc) * 8);
                for (size_t k = 0; k < g.vertices.size(); ++k) g.vertices[k] = lef(chunk, k * 4);
                P3D_CHECK(c.typed(9, chunk));
                P3D_CHECK(chunk.size() == 4);
                const uint32_t ic = le32(chunk, 0);
                P3D_CHECK(ic <= uint32_t(kP3DMaxIndices));
                P3D_CHECK(c.typed(10, chunk));
                P3D_CHECK(chunk.size() == size_t(ic) * 2);
                for (uint32_t k = 0; k < ic; ++k) {
                    const uint16_t index = uint16_t(uint8_t(chunk[k * 2]) | uint8_t(chunk[k * 2 + 1]) << 8);
                    P3D_CHECK(index < vc);
                    g.indices.push_back(index);
                }
                current->groups.push_back(std::move(g));
            }
            for (const P3DGroup& g : current->groups)
                for (int v = 0; v < g.vertexCount(); ++v) widen(*current, &g.vertices[size_t(v) * 8]);
            current = nullptr;
        } else {
            // A chunk this reader does not know is passed over by its length.
            c.pos += length;
        }
    }
    P3D_CHECK(current == nullptr);
    return link(model);
}

bool readP3DFile(const std::string& path, P3DModel& model, P3DTextureCallback callback, void* data) {
    const int64_t size = plat::fs::fileLength(path);
    // A negative length returns false without a message; the failures further down show a box.
    if (size < 0) return false;
    if (size > kP3DMaxFileBytes) {
        box("ERROR: Cannot Open File " + path + " (larger than 64 MB)");
        return false;
    }
    std::string bytes;
    if (!plat::fs::readFile(path, bytes)) {
        box("ERROR: Cannot Open File " + path);
        return false;
    }
    // A binary file starts with its type byte 0 and so cannot be taken for text.
    if (bytes.size() >= 3 && plat::crt::strnicmp(bytes.data(), "P3D", 3) == 0)
        return readP3DText(path, bytes, model, callback, data);
    return readP3DBinary(path, bytes, model, callback, data);
}

P3DObject* findP3DRoot(const P3DModel& model) {
    // Depends on the parent pointers set by link. The list is also empty when the model has no
    // objects or when the child lists form a closed ring.
    std::vector<P3DObject*> roots;
    for (const auto& o : model.objects)
        if (!o->parent) roots.push_back(o.get());
    if (roots.empty()) {
        box("No parents were found");
        assertFailed(__LINE__, "root != nullptr");
        return nullptr;
    }
    if (roots.size() > 1) {
        std::string names;
        for (P3DObject* r : roots) names += r->name + ", ";
        box("ERROR: found more than one parent, parents : " + names);
    }
    return roots.back();
}
