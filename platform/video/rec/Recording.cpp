// The recording device: no pixels are drawn; states, draws, clears and presents become lines.
#include <cstdio>
#include <string>

#include "platform/video/backend.h"
#include "platform/video/gpu.h"
#include "platform/video/profile.h"
#include "platform/video/recording.h"

namespace plat::rec {

namespace {
std::vector<std::string>& lines() {
    static std::vector<std::string> l;
    return l;
}
}  // namespace

std::vector<std::vector<d3d::RecordedVertex>>& draws() {
    static std::vector<std::vector<d3d::RecordedVertex>> d;
    return d;
}
bool& keepVertices() {
    static bool on = false;
    return on;
}
// On by default, but it matters only in the Test profile. Turning it off also stops vertex
// capture, because draw() returns before reaching that step.
bool& keepLines() {
    static bool on = true;
    return on;
}

// Appends without testing logging(); the backend below makes that test before it builds a line.
void record(const std::string& line) { lines().push_back(line); }
bool enabled() { return plat::profile::current() == plat::profile::Profile::Test; }
bool logging() { return enabled() && keepLines(); }

}  // namespace plat::rec

namespace plat::d3d {

// This is the live list, not a snapshot: later records extend it and clearRecorded() empties it.
const std::vector<std::string>& recorded() { return plat::rec::lines(); }
// Drops lines and captured vertices together, and leaves the two keep switches as they are.
void clearRecorded() {
    plat::rec::lines().clear();
    plat::rec::draws().clear();
}
const std::vector<std::vector<RecordedVertex>>& recordedDraws() { return plat::rec::draws(); }
void keepRecordedVertices(bool on) { plat::rec::keepVertices() = on; }
void keepRecordedLines(bool on) { plat::rec::keepLines() = on; }
std::string recordedText() {
    std::string s;
    for (const auto& l : plat::rec::lines()) s += l + "\n";
    return s;
}

namespace {

const char* primitiveName(PrimitiveType t) {
    switch (t) {
        case D3DPT_POINTLIST: return "POINTLIST";
        case D3DPT_LINELIST: return "LINELIST";
        case D3DPT_LINESTRIP: return "LINESTRIP";
        case D3DPT_TRIANGLELIST: return "TRIANGLELIST";
        case D3DPT_TRIANGLESTRIP: return "TRIANGLESTRIP";
        case D3DPT_TRIANGLEFAN: return "TRIANGLEFAN";
    }
    return "?";
}

// Pokes the scripted pixels into the surface's CPU copy, so a caller reading the target back finds
// chosen values although nothing was rendered. Values are raw pixels in the surface's own format;
// they don't pass through packColour.
void applyReadBack(Surface& target) {
    auto& cpu = target.cpu();
    const int bpp = target.desc().format.bits <= 16 ? 2 : 4;
    for (const auto& [at, value] : script().readBack) {
        const int x = at.first, y = at.second;
        // Points outside this target are skipped, so one script can serve surfaces of different
        // sizes.
        if (x < 0 || y < 0 || x >= target.width() || y >= target.height()) continue;
        uint8_t* p = cpu.data() + size_t(y) * target.desc().pitch + size_t(x) * bpp;
        // Low byte first: in a 16-bit format 0x1234 is stored as 0x34, 0x12, and any higher bits
        // of the value are ignored.
        for (int i = 0; i < bpp; ++i) p[i] = uint8_t(value >> (8 * i));
    }
}

class RecordingBackend : public Backend {
public:
    bool readsVertices() const override { return plat::rec::logging(); }
    void draw(Surface& target, const DrawCall& c) override {
        // Scripted pixels are applied even with logging off, so read-back results don't depend on
        // the log.
        if (!plat::rec::logging()) return applyReadBack(target);
        char buf[128];
        std::snprintf(buf, sizeof buf, "draw %s fvf=0x%03X vertices=%zu indices=%zu", primitiveName(c.type), c.fvf,
                      c.vertices.size(), c.indices.size());
        plat::rec::record(buf);
        // Vertices are captured only while this switch is on, so entries in draws() line up with
        // the draw lines only if it was on for all of them. Indices are not kept, just their count
        // in the line.
        if (plat::rec::keepVertices()) {
            auto& d = plat::rec::draws().emplace_back();
            d.reserve(c.vertices.size());
            for (const GVertex& v : c.vertices) d.push_back(RecordedVertex{v.x, v.y, v.z, v.diffuse});
        }
        applyReadBack(target);
    }
    // Unlike a draw, a colour clear really changes the CPU pixels, logged or not. A depth clear
    // leaves only its mark in the line, and the depth value is ignored.
    void clear(Surface& target, const std::vector<ui::Rect>& rects, uint32_t flags, uint32_t colour, float) override {
        if (plat::rec::logging()) {
            char buf[128];
            std::snprintf(buf, sizeof buf, "clear%s%s rects=%zu colour=0x%08X",
                          (flags & D3DCLEAR_TARGET) ? " target" : "", (flags & D3DCLEAR_ZBUFFER) ? " depth" : "",
                          rects.size(), colour);
            plat::rec::record(buf);
        }
        if (flags & D3DCLEAR_TARGET) {
            const uint32_t raw = surf::packColour(target.desc().format, colour);
            // Each rectangle is copied, so clamping leaves the caller's list alone. On a 640 wide
            // target, left 600 and right 700 become 600 and 640; one wholly outside ends with an
            // empty range and fills nothing.
            for (ui::Rect r : rects) {
                r.left = std::max(0, r.left), r.top = std::max(0, r.top);
                r.right = std::min(target.width(), r.right), r.bottom = std::min(target.height(), r.bottom);
                surf::Surface& s = target;
                const int bpp = s.desc().format.bits <= 16 ? 2 : 4;
                for (int y = r.top; y < r.bottom; ++y)
                    for (int x = r.left; x < r.right; ++x) {
                        uint8_t* p = s.cpu().data() + size_t(y) * s.desc().pitch + size_t(x) * bpp;
                        for (int i = 0; i < bpp; ++i) p[i] = uint8_t(raw >> (8 * i));
                    }
            }
        }
        // Comes after the fill, so scripted pixels survive a clear that covers them.
        applyReadBack(target);
    }
};

}  // namespace

std::unique_ptr<Backend> makeRecordingBackend() { return std::make_unique<RecordingBackend>(); }

}  // namespace plat::d3d
