#include "Projects/Objects/OBJECTSLAYER/TERRAIN/TerrainTypes.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/fs.h"

namespace {

// A file larger than this cannot be a type file of any terrain we draw.
constexpr int64_t kMaxFileBytes = int64_t(64) << 20;
constexpr char kKey[] = "Terra_TerrainType";  // with its zero: 18 bytes
constexpr char kVersion[] = "2.00";           // with its zero: 5 bytes
constexpr int32_t kNone = -1;

struct Node {
    int32_t below = kNone, above = kNone;
    bool hasLine = false;
    double line[4] = {0, 0, 0, 0};
    int32_t leafValid = 0;
    int32_t typeMask = 0;
};

struct TypeSet {
    std::vector<Node> trees[kTerrainTypeTrees];  // node 0 is the root
    bool loaded = false;
};

TypeSet& set() {
    static TypeSet s;
    return s;
}

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : _p(data), _end(data + size) {}
    bool bytes(void* out, size_t n) {
        if (size_t(_end - _p) < n) return false;
        std::memcpy(out, _p, n);
        _p += n;
        return true;
    }
    bool i32(int32_t& v) {
        uint8_t b[4];
        if (!bytes(b, 4)) return false;
        v = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
        return true;
    }
    bool f64(double& v) {
        uint8_t b[8];
        if (!bytes(b, 8)) return false;
        uint64_t u = 0;
        for (int i = 7; i >= 0; --i) u = u << 8 | b[i];
        std::memcpy(&v, &u, 8);
        return true;
    }

private:
    const uint8_t* _p;
    const uint8_t* _end;
};

// One tree in pre-order (a node, its above subtree, then its below subtree), with an explicit
// stack. A node that announces a below child without a split line is kept as a leaf: its
// subtree is read past and dropped, so the trees after it stay in step.
bool readTree(Reader& in, std::vector<Node>& out) {
    struct Slot {
        int32_t parent;  // kNone: the root, or a dropped subtree when `drop` is set
        bool above;
        bool drop;
        int depth;
    };
    std::vector<Slot> pending{{kNone, false, false, 1}};
    while (!pending.empty()) {
        const Slot slot = pending.back();
        pending.pop_back();
        if (slot.depth > kTerrainTypeMaxDepth) return false;
        int32_t leafValid, typeMask, hasLineAndAbove, hasBelow;
        if (!in.i32(leafValid) || !in.i32(typeMask) || !in.i32(hasLineAndAbove) || !in.i32(hasBelow)) return false;
        Node node;
        node.leafValid = leafValid;
        node.typeMask = typeMask;
        if (hasLineAndAbove == 1) {
            for (double& v : node.line)
                if (!in.f64(v)) return false;
            node.hasLine = true;
        }
        int32_t index = kNone;
        if (!slot.drop) {
            index = int32_t(out.size());
            out.push_back(node);
            if (slot.parent != kNone) (slot.above ? out[slot.parent].above : out[slot.parent].below) = index;
        }
        // Below is pushed first so the above subtree, which the file holds first, is read first.
        if (hasBelow == 1) pending.push_back({index, false, slot.drop || !node.hasLine, slot.depth + 1});
        if (node.hasLine) pending.push_back({index, true, slot.drop, slot.depth + 1});
    }
    return true;
}

}  // namespace

bool loadTerrainTypesFromMemory(const uint8_t* data, size_t size) {
    Reader in(data, size);
    char key[sizeof kKey], version[sizeof kVersion];
    if (!in.bytes(key, sizeof key) || std::memcmp(key, kKey, sizeof key) != 0) return false;
    if (!in.bytes(version, sizeof version) || std::memcmp(version, kVersion, sizeof version) != 0) return false;
    TypeSet& s = set();
    bool ok = true;
    for (int t = 0; t < kTerrainTypeTrees && ok; ++t) {
        s.trees[t].clear();
        s.trees[t].shrink_to_fit();
        std::vector<Node> tree;
        ok = readTree(in, tree);
        if (ok) s.trees[t] = std::move(tree);
    }
    s.loaded = true;
    return ok;
}

bool loadTerrainTypes(const char* fileName) {
    if (!fileName) return false;
    const int64_t length = plat::fs::fileLength(fileName);
    if (length < 0 || length > kMaxFileBytes) return false;
    std::string bytes;
    if (!plat::fs::readFile(fileName, bytes)) return false;
    return loadTerrainTypesFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void clearTerrainTypes() {
    TypeSet& s = set();
    if (!s.loaded) return;
    for (auto& tree : s.trees) {
        tree.clear();
        tree.shrink_to_fit();
    }
    s.loaded = false;
}

bool terrainTypesLoaded() { return set().loaded; }

bool queryTerrainType(int type, int* out, double x, double z) {
    const TypeSet& s = set();
    if (!s.loaded) return false;
    if (out) *out = 0;
    if (type == 0) return true;
    if (type < 1 || type > 29 || s.trees[type].empty()) return false;
    const std::vector<Node>& tree = s.trees[type];
    const Node* n = &tree[0];
    while (n->hasLine) {
        // On the line counts as above.
        const int32_t next = n->line[0] * x + n->line[1] * z < n->line[2] - n->line[3] ? n->below : n->above;
        // A side without a subtree ends the descent at this node.
        if (next == kNone) break;
        n = &tree[size_t(next)];
    }
    const bool answer = n->leafValid == 1 && n->typeMask == int32_t(1u << type);
    if (out) *out = answer ? 1 : 0;
    return answer;
}

size_t terrainTypeNodeCount(int tree) {
    if (tree < 0 || tree >= kTerrainTypeTrees) return 0;
    return set().trees[tree].size();
}
