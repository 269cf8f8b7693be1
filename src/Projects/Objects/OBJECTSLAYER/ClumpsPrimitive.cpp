// Frame groups from P3D groups: kinds from the name, materials, welding, clusters, and the
// shadow, burned and night-vision copies.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Projects/Objects/OBJECTSLAYER/CLClumps.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureCache.h"
#include "Projects/Objects/OBJECTSLAYER/P3D/P3D.h"
#include "Projects/Objects/TGENAPI/ErrorLog.h"
#include "platform/crt.h"

namespace d3d = plat::d3d;

namespace {

// Turns the groups of a P3D object into the groups, materials and clusters of a ModelFrame, and
// derives special-purpose frames from one already built. buildFrameGroups sets the flags first,
// because they choose the vertex format, fill mode and material handling; it then welds a group
// before clustering it and filling its vertices, and sorts the results at the end. The shadow and
// burned copies are allocated here and handed to link, while the night-vision copy belongs to the
// caller. Texture users and material references are shared state: the burned copy takes its own,
// the night-vision copy does not.
constexpr const char* kSource = "Projects/Objects/OBJECTSLAYER/ClumpsPrimitive";
constexpr const char* kClumpsSource = "Projects/Objects/OBJECTSLAYER/Clumps";
// Limit on triangles per cluster. buildClusters writes a triangle in both windings, so a full
// cluster holds 40 * 6 = 240 indices.
constexpr int kClusterTriangles = 40;

// Packs channels as opaque ARGB, cutting fractions: 0.5 gives 127.5 and is stored as 127 (0x7F).
// Channels are expected in 0 to 1, since the byte cast keeps just the low eight bits; 257 would be
// stored as 1.
uint32_t colourOf(float r, float g, float b) {
    auto byte = [](float v) { return uint32_t(uint8_t(int(v * 255.0f))); };
    return 0xFF000000u | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// Cut to the field; always terminated.
void copyName(char* to, size_t size, const char* a, const char* b) {
    // The joined name is built in full before the cut, so a long first part pushes out the end of
    // the suffix. The size must be at least 1, or size - 1 wraps round.
    const std::string s = std::string(a) + b;
    const size_t n = std::min(s.size(), size - 1);
    std::memcpy(to, s.data(), n);
    to[n] = '\0';
}

}  // namespace

// Matches the tags anywhere in the name, whatever their case, so "built_1" counts as a light
// because it contains "LT_". "LT2_" does not contain "LT_", which is why its branch sets both
// light flags itself. A null name gives 0.
uint8_t CLClumps::computeNameFlags(const char* name) {
    std::string up = name ? name : "";
    for (char& c : up) c = char(std::toupper(uint8_t(c)));
    uint8_t flags = 0;
    if (up.find("LT_") != std::string::npos) flags |= kFrameLight;
    if (up.find("LT2_") != std::string::npos) flags |= kFrameLight | kFrameLight2;
    if (up.find("UL_") != std::string::npos) flags |= kFrameUnlit;
    // A runway also becomes unlit, so buildFrameGroups gives it pre-coloured vertices and no
    // material; it drops clusters for the runway flag as well.
    if (up.find("RUNWAY") != std::string::npos) flags |= kFrameUnlit | kFrameRunway | kFrameNoSpecular;
    if (up.find("WHEEL") != std::string::npos) flags |= kFrameWheel;
    return flags;
}

// Merges vertices whose eight floats (position, normal, texture coordinates) each differ by less
// than 0.001, and renumbers the indices to match. Vertices at one place with different normals or
// texture coordinates stay apart, which preserves hard edges and texture seams. The cost grows
// with the square of the vertex count.
void CLClumps::weldVertices(std::vector<float>& vertices, std::vector<uint16_t>& indices) {
    const size_t n = vertices.size() / 8;
    if (n < 2) return;
    std::vector<uint16_t> number(n);
    std::vector<float> kept;
    kept.reserve(vertices.size());
    kept.insert(kept.end(), vertices.begin(), vertices.begin() + 8);
    number[0] = 0;
    bool merged = false;
    for (size_t i = 1; i < n; ++i) {
        const float* v = &vertices[i * 8];
        const size_t keptCount = kept.size() / 8;
        size_t found = keptCount;
        for (size_t k = 0; k < keptCount && found == keptCount; ++k) {
            const float* w = &kept[k * 8];
            bool same = true;
            // The comparison is with kept vertices only, so closeness does not chain. With x at 0,
            // 0.0008 and 0.0016 and the rest equal, the second joins the first, but the third is
            // 0.0016 from it and is kept, giving the numbers 0, 0, 1.
            for (int c = 0; c < 8 && same; ++c) same = std::fabs(v[c] - w[c]) < 0.001f;
            if (same) found = k;
        }
        if (found < keptCount) {
            number[i] = uint16_t(found);
            merged = true;
        } else {
            number[i] = uint16_t(keptCount);
            kept.insert(kept.end(), v, v + 8);
        }
    }
    // Without a merge the numbering maps each vertex to itself, so both arrays can stay as they
    // are.
    if (!merged) return;
    vertices.swap(kept);
    // The bound is the old vertex count, since the indices still refer to the old numbering; an
    // index beyond it is left alone.
    for (uint16_t& x : indices)
        if (x < n) x = number[x];
}

// Splits the triangles greedily into connected clusters. The first unused triangle starts one, and
// a single forward scan adds those sharing a vertex index with it so far. A triangle passed over
// is not looked at again in that scan: with (0,1,2), (5,6,7), (2,3,4), (4,5,8), the first cluster
// takes the first, third and fourth, and (5,6,7) starts the second because vertex 5 was marked too
// late.
std::vector<FrameCluster> CLClumps::buildClusters(const std::vector<float>& vertices,
                                                  const std::vector<uint16_t>& indices, bool keepGeometry) {
    std::vector<FrameCluster> out;
    const size_t triangles = indices.size() / 3;
    const size_t vertexCount = vertices.size() / 8;
    std::vector<bool> used(triangles, false);
    std::vector<uint8_t> inCluster(vertexCount, 0);
    for (size_t first = 0; first < triangles; ++first) {
        if (used[first]) continue;
        std::vector<size_t> members{first};
        used[first] = true;
        // The marks belong to one cluster. Left over from the last one, they would pull in
        // triangles that touch only that cluster.
        std::fill(inCluster.begin(), inCluster.end(), 0);
        auto mark = [&](size_t t) {
            for (int k = 0; k < 3; ++k)
                if (indices[t * 3 + k] < vertexCount) inCluster[indices[t * 3 + k]] = 1;
        };
        mark(first);
        // The scan can begin after the starting triangle because those before it are already used.
        for (size_t t = first + 1; t < triangles && members.size() < size_t(kClusterTriangles); ++t) {
            if (used[t]) continue;
            bool shares = false;
            for (int k = 0; k < 3 && !shares; ++k) {
                const uint16_t x = indices[t * 3 + k];
                shares = x < vertexCount && inCluster[x];
            }
            if (!shares) continue;
            used[t] = true;
            members.push_back(t);
            mark(t);
        }
        FrameCluster c;
        // Maps a model vertex to its number inside the cluster, with -1 for not yet copied, so
        // that a corner shared by several triangles is stored once.
        std::vector<int> local(vertexCount, -1);
        for (size_t t : members) {
            uint16_t abc[3];
            for (int k = 0; k < 3; ++k) {
                const uint16_t x = indices[t * 3 + k] < vertexCount ? indices[t * 3 + k] : 0;
                if (local[x] < 0) {
                    local[x] = int(c.vertices.size());
                    const float* v = &vertices[size_t(x) * 8];
                    c.vertices.push_back(d3d::Vertex{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]});
                }
                abc[k] = uint16_t(local[x]);
            }
            // Both windings are stored, so back-face culling leaves the cluster visible from
            // either side.
            c.indices.insert(c.indices.end(), {abc[0], abc[1], abc[2], abc[0], abc[2], abc[1]});
        }
        float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
        double sum[3] = {0, 0, 0};
        for (const d3d::Vertex& v : c.vertices) {
            const float p[3] = {v.x, v.y, v.z};
            for (int k = 0; k < 3; ++k) sum[k] += p[k];
        }
        // The centre is the mean of the cluster's distinct vertices, not the middle of its box.
        // The lower limit of 1 keeps an empty cluster from dividing by zero.
        for (int k = 0; k < 3; ++k) c.centre[k] = float(sum[k] / double(std::max<size_t>(c.vertices.size(), 1)));
        // Vertices become relative to the centre, so whoever draws the cluster has to add the
        // centre back.
        for (d3d::Vertex& v : c.vertices) {
            v.x -= c.centre[0], v.y -= c.centre[1], v.z -= c.centre[2];
            const float p[3] = {v.x, v.y, v.z};
            for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
        }
        float d2 = 0;
        for (int k = 0; k < 3; ++k) d2 += (hi[k] - lo[k]) * (hi[k] - lo[k]);
        // Half the diagonal of the bounding box: a box of 6 by 8 by 0 has a diagonal of 10 and
        // gives a radius of 5.
        c.radius = c.vertices.empty() ? 0.0f : 0.5f * std::sqrt(d2);
        // The counts are taken before the geometry may be dropped, so they still describe the
        // cluster when its arrays are empty.
        c.vertexCount = uint16_t(c.vertices.size());
        c.indexCount = uint16_t(c.indices.size());
        if (!keepGeometry) {
            c.vertices = {};
            c.indices = {};
        }
        out.push_back(std::move(c));
    }
    return out;
}

// Fills either the coloured or the lit array according to frame.vertexFormat, so the format and
// group.colour must be set before the call. The coloured form has no room for the normal, hence
// the jump from p[2] to p[6].
void CLClumps::fillGroupVertices(const P3DGroup& source, const ModelFrame& frame, FrameGroup& group,
                                 bool twoSided) {
    const std::vector<float>& v = source.vertices;
    const size_t n = v.size() / 8;
    if (frame.vertexFormat == d3d::D3DFVF_LVERTEX) {
        group.coloured.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const float* p = &v[i * 8];
            group.coloured[i] = d3d::LVertex{p[0], p[1], p[2], 0u, group.colour, 0xFF000000u, p[6], p[7]};
        }
    } else {
        group.lit.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const float* p = &v[i * 8];
            group.lit[i] = d3d::Vertex{p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]};
        }
    }
    group.vertexCount = uint16_t(n);
    const size_t triangles = source.indices.size() / 3;
    // A two-sided group stores a triangle twice, the second time with reversed winding: 10
    // triangles need 60 indices instead of 30.
    group.indices.reserve(triangles * 3 * (twoSided ? 2 : 1));
    for (size_t t = 0; t < triangles; ++t) {
        const uint16_t a = source.indices[t * 3], b = source.indices[t * 3 + 1], c = source.indices[t * 3 + 2];
        group.indices.insert(group.indices.end(), {a, b, c});
        if (twoSided) group.indices.insert(group.indices.end(), {a, c, b});
    }
    group.indexCount = uint16_t(group.indices.size());
}

// Fills the frame from the object; frame.name must be set beforehand because the flags come from
// it, added to those already there. With too many groups it returns false after changing nothing
// but the flags.
bool CLClumps::buildFrameGroups(const P3DObject& object, ModelFrame& frame, bool clusters) {
    frame.flags |= computeNameFlags(frame.name);
    if (object.groups.size() > size_t(kFrameMaxGroups)) {
        logError(theErrorLog(), kSource, __LINE__, "Can't handle more then %d groups.", kFrameMaxGroups + 1);
        return false;
    }
    if (frame.flags & kFrameRunway) clusters = false;
    const bool light = (frame.flags & kFrameLight) != 0;
    const bool unlit = (frame.flags & kFrameUnlit) != 0;
    frame.groupCount = 0;
    frame.clusterTotal = 0;
    frame.fillMode = light ? d3d::D3DFILL_POINT : d3d::D3DFILL_SOLID;
    frame.vertexFormat = unlit ? d3d::D3DFVF_LVERTEX : d3d::D3DFVF_VERTEX;
    frame.groups.assign(object.groups.size(), FrameGroup{});
    // Machines with less than 48 MB keep only the centre, radius and counts of the clusters.
    const bool keepGeometry = CLDevice::profile.systemMemoryMB >= 48;

    // A group and its clusters are sorted as a pair, so that frame.groups[i] and frame.clusters[i]
    // still belong together afterwards.
    std::vector<std::pair<FrameGroup, std::vector<FrameCluster>>> built;
    for (size_t gi = 0; gi < object.groups.size(); ++gi) {
        const P3DGroup& src = object.groups[gi];
        const P3DGroupHeader& h = src.header;
        FrameGroup g;
        if (std::strcmp(h.texture, "<none>") != 0 && h.texture[0]) g.texture = CLTextureCache::find(h.texture);
        // One cause is enough: a texture with alpha, or an opacity other than exactly 1. An
        // opacity of 0.99 already moves the group behind the opaque ones.
        g.translucent = (g.texture && g.texture->alpha) || h.opacity != 1.0f ? 1 : 0;

        float D[3] = {h.diffuse[0], h.diffuse[1], h.diffuse[2]};
        float S[3] = {h.specular[0], h.specular[1], h.specular[2]};
        float A[3] = {h.ambient[0], h.ambient[1], h.ambient[2]};
        if (frame.flags & kFrameWheel) D[0] = D[1] = D[2] = S[0] = S[1] = S[2] = 0.0f;
        const float o = h.opacity, s = h.selfIllumination;
        MaterialRecord r;
        // Taken from the ambient colour before the two-sided adjustment below, so a green value
        // filled in there does not reach the emissive colour.
        r.emissive = d3d::Colour{s * A[0], s * A[1], s * A[2], 0};
        // Gloss runs against power: 0 gives 99, 0.25 gives 74.25 and 1 gives 0.
        r.power = (1.0f - h.gloss) * 99.0f;
        if (frame.flags & kFrameNoSpecular) {
            S[0] = S[1] = S[2] = 0.0f;
            r.power = 0.0f;
        }
        g.colour = (frame.flags & kFrameWheel) ? 0xFF000000u : colourOf(D[0], D[1], D[2]);
        const bool twoSided = (h.flags & 1) != 0;
        // In a two-sided group a zero green channel takes the red value. This reaches the material
        // alone, since g.colour has been computed by now.
        if (twoSided) {
            if (A[1] == 0.0f) A[1] = A[0];
            if (D[1] == 0.0f) D[1] = D[0];
        }
        r.diffuse = d3d::Colour{D[0], D[1], D[2], o};
        r.ambient = d3d::Colour{A[0], A[1], A[2], o};
        r.specular = d3d::Colour{S[0], S[1], S[2], 0};
        r.textureHandle = 0;
        r.rampSize = 16;
        if (!unlit) g.material = getMaterial(r);

        // Welding works on a copy, so the object stays as loaded. It must precede buildClusters,
        // which finds neighbours by equal index and would miss triangles that meet at duplicated
        // vertices.
        P3DGroup welded = src;
        weldVertices(welded.vertices, welded.indices);
        std::vector<FrameCluster> cl;
        if (clusters) cl = buildClusters(welded.vertices, welded.indices, keepGeometry);

        if (light) {
            // A point group needs no texture: its user goes back at once.
            if (g.texture) CLTextureCache::releaseTexture(g.texture);
            g.texture = nullptr;
            g.translucent = 0;
            const size_t n = welded.vertices.size() / 8;
            g.coloured.resize(n);
            for (size_t i = 0; i < n; ++i) {
                const float* p = &welded.vertices[i * 8];
                g.coloured[i] = d3d::LVertex{p[0], p[1], p[2], 0u, g.colour, 0xFF000000u, p[6], p[7]};
            }
            g.vertexCount = uint16_t(n);
        } else {
            fillGroupVertices(welded, frame, g, twoSided);
        }
        built.emplace_back(std::move(g), std::move(cl));
    }
    // Opaque before translucent; groups of one texture together.
    std::stable_sort(built.begin(), built.end(), [](const auto& a, const auto& b) {
        if (a.first.translucent != b.first.translucent) return a.first.translucent < b.first.translucent;
        return std::less<const TextureCacheEntry*>()(a.first.texture, b.first.texture);
    });
    for (size_t i = 0; i < built.size(); ++i) {
        frame.groups[i] = std::move(built[i].first);
        frame.clustersPerGroup[i] = uint16_t(built[i].second.size());
        frame.clusterTotal = uint16_t(frame.clusterTotal + built[i].second.size());
        frame.clusters[i] = std::move(built[i].second);
    }
    frame.groupCount = uint16_t(built.size());
    return true;
}

// --- Copies -----------------------------------------------------------------------------------

ModelFrame* CLClumps::createShadowCopy(ModelFrame* source) {
    // Flattens the opaque groups of the source into one dark translucent group at height 0.2. The
    // new frame goes to link, and the pointer returned is for use. If no group qualifies, a frame
    // with an empty group still results.
    if (!source || source->groups.empty()) return nullptr;
    auto* f = new ModelFrame;
    f->flags = kFrameShadow;
    f->fillMode = d3d::D3DFILL_SOLID;
    f->vertexFormat = d3d::D3DFVF_LVERTEX;
    FrameGroup g;
    g.translucent = 1;
    g.colour = 0x64141414u;
    for (const FrameGroup& s : source->groups) {
        if (s.translucent) continue;
        const size_t n = s.coloured.empty() ? s.lit.size() : s.coloured.size();
        // Groups that would overflow the 16-bit counts of one shadow group are left out.
        if (g.coloured.size() + n > size_t(kShadowMaxVertices) ||
            g.indices.size() + s.indices.size() > size_t(kShadowMaxIndices))
            continue;
        // Indices shift by the vertices already gathered: after a group of 100, index 3 of the
        // next becomes 103.
        const uint16_t base = uint16_t(g.coloured.size());
        for (size_t i = 0; i < n; ++i) {
            const float x = s.coloured.empty() ? s.lit[i].x : s.coloured[i].x;
            const float z = s.coloured.empty() ? s.lit[i].z : s.coloured[i].z;
            g.coloured.push_back(d3d::LVertex{x, 0.2f, z, 0u, 0x64141414u, 0xFF000000u, 0, 0});
        }
        for (uint16_t x : s.indices) g.indices.push_back(uint16_t(base + x));
    }
    g.vertexCount = uint16_t(g.coloured.size());
    g.indexCount = uint16_t(g.indices.size());
    f->groups.push_back(std::move(g));
    f->groupCount = 1;
    copyName(f->name, sizeof f->name, source->name, "__SHADOW");
    f->main = f->medium = f->low = f;
    f->sizeX = source->sizeX, f->sizeY = source->sizeY, f->sizeZ = source->sizeZ;
    f->scale = source->scale;
    link(f);
    return f;
}

ModelFrame* CLClumps::createBurnedCopy(ModelFrame* source, float probability) {
    // Makes a scorched variant in which textured vertices are darkened and displaced at random.
    // The groups always use coloured vertices, whichever form the source has, to match the format
    // set below.
    if (!frameExists(source)) {
        logError(theErrorLog(), kClumpsSource, __LINE__, "Object to createBurnedCopy corrupt.");
        return nullptr;
    }
    auto* f = new ModelFrame;
    f->flags = kFrameBurned;
    f->fillMode = d3d::D3DFILL_SOLID;
    f->vertexFormat = d3d::D3DFVF_LVERTEX;
    const float m = std::max(source->sizeX, source->sizeY);
    for (const FrameGroup& s : source->groups) {
        FrameGroup g;
        g.texture = s.texture;
        // The copy registers as a further user of the texture and material, so that it and the
        // source can each give back their own.
        if (g.texture) CLTextureCache::addTextureUser(g.texture->name);
        g.material = s.material;
        if (g.material) ++g.material->references;
        g.translucent = s.translucent;
        g.indices = s.indices;
        g.indexCount = s.indexCount;
        const size_t n = s.coloured.empty() ? s.lit.size() : s.coloured.size();
        g.coloured.resize(n);
        for (size_t i = 0; i < n; ++i) {
            float p[3];
            float u, v;
            if (s.coloured.empty()) p[0] = s.lit[i].x, p[1] = s.lit[i].y, p[2] = s.lit[i].z, u = s.lit[i].u, v = s.lit[i].v;
            else
                p[0] = s.coloured[i].x, p[1] = s.coloured[i].y, p[2] = s.coloured[i].z, u = s.coloured[i].u,
                v = s.coloured[i].v;
            uint32_t colour;
            // The draw lies between 0 and 0.99, so a probability of 0 leaves the vertices light
            // and 1 darkens those of textured groups; 0.3 darkens about 30 in 100. Untextured
            // groups stay light and keep their shape.
            if (probability <= float(plat::crt::rand() % 100) * 0.01f || !s.texture) {
                colour = 0xFFC8C8C8u;
            } else {
                colour = 0xFF141414u;
                // Each coordinate moves by up to one percent of the larger of sizeX and sizeY:
                // with m = 20 the shift runs from -0.2 to 0.198.
                for (float& c : p) c += m * float(plat::crt::rand() % 200 - 100) * 0.0001f;
            }
            g.coloured[i] = d3d::LVertex{p[0], p[1], p[2], 0u, colour, 0xFF000000u, u, v};
        }
        g.vertexCount = uint16_t(n);
        g.colour = 0xFFC8C8C8u;
        f->groups.push_back(std::move(g));
    }
    f->groupCount = uint16_t(f->groups.size());
    copyName(f->name, sizeof f->name, source->name, "__BurnedCopy");
    f->main = f->medium = f->low = f;
    f->sizeX = source->sizeX, f->sizeY = source->sizeY, f->sizeZ = source->sizeZ;
    f->scale = source->scale;
    f->shadow = source->shadow;
    f->shadowSource = source->shadowSource;
    link(f);
    return f;
}

std::unique_ptr<ModelFrame> CLClumps::createNightVisionCopy(const ModelFrame* source) {
    // Builds a green version for the caller to own; it is not passed to link. Clusters are not
    // copied, and lit vertices come over unchanged because only coloured ones carry a diffuse
    // colour.
    if (!source) return nullptr;
    std::unique_ptr<ModelFrame> f(new (std::nothrow) ModelFrame);
    if (!f) {
        logError(theErrorLog(), kClumpsSource, __LINE__, "Failed the create a night-vision version of a light object");
        return nullptr;
    }
    std::memcpy(f->name, source->name, sizeof f->name);
    copyName(f->name, sizeof f->name, source->name, "__NIGHTVISION");
    f->flags = source->flags;
    f->fillMode = source->fillMode;
    f->vertexFormat = source->vertexFormat;
    // The vertex arrays are duplicated, so recolouring leaves the source alone, but texture and
    // material pointers are shared without adding users.
    f->groups = source->groups;
    f->groupCount = source->groupCount;
    for (FrameGroup& g : f->groups) {
        auto green = [](uint32_t c) {
            // The mean of the three channels becomes the green one, with full alpha: 0xFFFF0000
            // gives 255 / 3 = 85 and so 0xFF005500.
            const uint32_t avg = (((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) / 3;
            return 0xFF000000u | avg << 8;
        };
        for (d3d::LVertex& v : g.coloured) v.diffuse = green(v.diffuse);
        g.colour = green(g.colour);
    }
    f->sizeX = source->sizeX, f->sizeY = source->sizeY, f->sizeZ = source->sizeZ;
    f->scale = source->scale;
    f->main = f->medium = f->low = f.get();
    // Textures and materials stay with the frame it was made from.
    f->isCopyOfLight = true;
    return f;
}
