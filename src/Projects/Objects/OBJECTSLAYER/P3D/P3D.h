#pragma once
// P3D models: named objects with a transform and groups of textured triangles, linked into a
// tree by child-name lists; read from the text encoding ("P3DV004" first) or the chunked binary
// one. A model that breaks any rule of the format is refused whole, after its message box.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr int kP3DMaxObjects = 256;
constexpr int kP3DMaxGroups = 128;
constexpr int kP3DMaxChildren = 256;
constexpr int kP3DMaxVertices = 2048;
constexpr int kP3DMaxIndices = 16384;
constexpr int64_t kP3DMaxFileBytes = 64LL << 20;

// 320 bytes in both encodings.
struct P3DGroupHeader {
    float specular[4] = {};
    float ambient[4] = {};
    float diffuse[4] = {};
    float opacity = 1.0f;
    float gloss = 0.0f;
    float selfIllumination = 0.0f;
    char texture[256] = {};
    uint32_t flags = 0;  // bit 0: two-sided
};

struct P3DGroup {
    P3DGroupHeader header;
    std::vector<float> vertices;  // 8 floats each: position, normal, u, v
    std::vector<uint16_t> indices;
    int vertexCount() const { return int(vertices.size() / 8); }
};

struct P3DObject {
    std::string name;
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<P3DGroup> groups;
    float boxMin[3] = {1e10f, 1e10f, 1e10f};
    float boxMax[3] = {-1e9f, -1e9f, -1e9f};
    std::vector<std::string> childNames;
    P3DObject* parent = nullptr;
    std::vector<P3DObject*> children;
};

struct P3DModel {
    std::vector<std::unique_ptr<P3DObject>> objects;
    P3DObject* object(int index) const;
    // Without regard to case; the first match.
    P3DObject* object(const std::string& name) const;
};

// Called for every group whose texture is not exactly "<none>"; it may change the name.
using P3DTextureCallback = void (*)(std::string& name, void* data);

// Reads the file (text when it starts with "P3D" in any case, binary otherwise).
bool readP3DFile(const std::string& path, P3DModel& model, P3DTextureCallback callback = nullptr,
                 void* data = nullptr);
// The two readers over bytes already in memory; the path only names the file in messages.
bool readP3DText(const std::string& path, const std::string& bytes, P3DModel& model, P3DTextureCallback callback,
                 void* data);
bool readP3DBinary(const std::string& path, const std::string& bytes, P3DModel& model, P3DTextureCallback callback,
                   void* data);
// The one object without a parent; with several the last one, after a message.
P3DObject* findP3DRoot(const P3DModel& model);

// Words of the text encoding.
class P3DTokenizer {
public:
    P3DTokenizer(const char* data, size_t size) : _p(data), _end(data + size) {}
    // False at the end of the buffer.
    bool next(std::string& word);
    bool readInt(long& v);
    bool readFloat(float& v);

private:
    const char* _p;
    const char* _end;
};
