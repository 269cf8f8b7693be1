// Fuzz target: bytes become render-event requests (any flags, any float bit patterns), trail
// calls and frames (frame time 0 included) on the recording device, with every animation slot
// the components use bound, so that each component prepares, draws, spawns and ends.
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "ImageWriter.h"
#include "Projects/Objects/OBJECTSLAYER/CLDisplayList.h"
#include "Projects/Objects/OBJECTSLAYER/CLEventList.h"
#include "Projects/Objects/OBJECTSLAYER/CLLights.h"
#include "Projects/Objects/OBJECTSLAYER/CLObjectsLayer.h"
#include "Projects/Objects/OBJECTSLAYER/CLTrails.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "platform/crt.h"
#include "platform/ini.h"
#include "platform/sys.h"
#include "platform/time.h"
#include "platform/video/d3d.h"
#include "platform/video/profile.h"
#include "platform/video/surf.h"
#include "platform/video/ui.h"

namespace {

// Reads the input front to back. Once n reaches 0 each byte reads as 0, so an operation cut off by
// the end of the input still completes, with zeros in its remaining fields.
struct Reader {
    const uint8_t* p;
    size_t n;
    uint8_t byte() { return n ? (--n, *p++) : 0; }
    // The first byte is the most significant: 01 02 03 04 gives 0x01020304.
    uint32_t word() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | byte();
        return v;
    }
    float real() {
        const uint32_t w = word();
        float f;
        std::memcpy(&f, &w, sizeof f);
        return f;
    }
    // Mostly ordinary values, now and then any bit pattern.
    float value(float range) {
        // A first byte below 16, one in sixteen, takes the raw pattern, which may be NaN or
        // infinite. Otherwise the low 16 bits scale to -range up to just below range: 0x4000 is
        // 0.5, so 200 for a range of 400.
        const uint8_t k = byte();
        if (k < 16) return real();
        return (float(int16_t(word() & 0xFFFF)) / 32768.0f) * range;
    }
};

CLTgenAPI* renderer() {
    // Kept to the end of the process: its teardown would outlive the device's recorder.
    static CLTgenAPI* api = nullptr;
    // api is assigned before the set-up steps run, so a failed start is not tried again; the
    // caller checks isInitialised() on the layer.
    if (api) return api;
    plat::profile::set(plat::profile::Profile::Test);
    plat::ui::setMessageBoxScript([](const std::string&, const std::string&, uint32_t) { return plat::ui::IDOK; });
    std::filesystem::create_directories("models");
    // The temporary stream closes at the end of this statement, so the file is complete before
    // init() reads it.
    std::ofstream("tgen.ini") << "[Render]\r\nWriteLog=0\r\n3DObjectsDir=models\r\n[Cheat]\r\nKatmamamya=1\r\n";
    plat::ini::clearCache();
    plat::ui::CreateParams w;
    w.title = "fuzz";
    w.style = plat::ui::WS_CAPTION | plat::ui::WS_VISIBLE;
    w.rect = plat::ui::Rect{0, 0, 640, 480};
    static plat::ui::Handle window = plat::ui::createWindow(w);
    CLObjectsLayer::setTerrainFactory([](bool, const std::string&) { return std::make_unique<CLTerrain>(); });
    api = new CLTgenAPI;
    const std::string ini = (std::filesystem::current_path() / "tgen.ini").string();
    // The device's start-up probes the processor's speed for some 200 million steps on the real
    // clock, a few seconds at the fuzzing builds' lower optimisation; it is not what this fuzzes.
    plat::time::useVirtualClock(true);
    // Each step runs only if the one before it succeeded. The real clock comes back before the
    // result is looked at, so a failure restores it too.
    const bool ready = api->chooseDevice(0) && api->initDirectDraw(window, true) &&
                       api->switchScreenMode(640, 480, 16, false) && api->init(ini.c_str());
    plat::time::useVirtualClock(false);
    if (!ready) return api;
    // Every slot the components read, with strips of 9 frames (the flicker needs more than 7).
    imggen::ArgbImage img;
    // 16 x 144 pixels; the frame count of 0 passed below lets the loader cut square frames, 144 /
    // 16 = 9.
    img.width = 16, img.height = 16 * 9;
    img.pixels.assign(size_t(img.width) * img.height, 0x80FFFFFFu);
    std::ofstream("models/fx.pal", std::ios::binary) << imggen::encodePal(img);
    SpriteAnimation* a = api->loadAnimation(nullptr, "fx.pal", 400, 5.0f, 0);
    CLObjectsLayer* layer = api->objectsLayer();
    const int slots[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 21, 22, 23, 27, 28, 30};
    for (int s : slots) layer->associateAnimation(a, s, s == 21 || s == 22 ? 0.3f : 1.5f, 6.0f);
    layer->startTrails();
    layer->setViewport(std::array<int, 4>{0, 0, 640, 480}.data());
    layer->setCamera(0, 0, 0, 20, 0, 0, 0, 0, 0, 0);
    return api;
}

}  // namespace

// The first six bytes are a header: four for the random seed, one for the detail level, one for
// monochrome. The rest are operations. The renderer lives on between inputs, so whatever this call
// creates has to be removed before it returns.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CLTgenAPI* api = renderer();
    CLObjectsLayer* layer = api ? api->objectsLayer() : nullptr;
    if (!layer || !layer->isInitialised()) return 0;
    CLEventList* events = layer->events();
    CLTrails* trails = layer->trails();
    Reader in{data, size};
    // Seeding from the input makes a replay of the same bytes draw the same random numbers.
    plat::crt::srand(in.word());
    theRenderOptions.effectsDetailLevel = in.byte() % 4;
    theRenderOptions.monochrome = in.byte() & 1;
    // Null marks a free place. update() also releases trails that have been idle for long, so a
    // handle kept here can outlive its trail.
    Trail* held[8] = {};
    int frames = 0;
    static DisplayListEntry entries[512];
    static LightEntry lights[64];
    for (int op = 0; op < 300 && in.n; ++op) {
        // A remainder of 5 goes to the default case.
        switch (in.byte() % 6) {
            case 0: {
                RenderEventRequest r;
                r.flags = in.word();
                r.x = in.value(400), r.y = in.value(2000), r.z = in.value(200);
                r.scale = in.value(8), r.extent = in.value(300), r.lifetime = in.value(20);
                for (float& o : r.orientation) o = in.value(4);
                for (float& v : r.velocity) v = in.value(50);
                events->addEvent(r);
                break;
            }
            case 1: {
                // At most 60 frames run per input. This break leaves only the switch, so later
                // operations still run.
                if (++frames > 60) break;
                // Gives 0 to 7 thirtieths of a second.
                CLDevice::frameSeconds = float(in.byte() % 8) / 30.0f;
                events->ageEvents();
                // Has to come before update(), which leaves trails inactive, and an inactive trail
                // emits nothing.
                trails->emitTrailEvents();
                trails->update();
                const int n = events->addEventsToDisplayList(entries, 512);
                for (int i = 0; i < n; ++i) events->drawEvent(entries[i]);
                events->addEventLights(lights, 64);
                trails->addTrailLights(lights, 64);
                trails->drawTrails();
                // The recording grows with each draw, so it is emptied every frame.
                plat::d3d::clearRecorded();
                break;
            }
            case 2: {
                // Runs from -2 to 27, so types outside the valid range are asked for as well.
                const int type = in.byte() % 30 - 2;
                // A reference, so the new trail lands in held. A refused trail leaves the place
                // free, and an occupied place reads no coordinates.
                Trail*& t = held[in.byte() % 8];
                if (!t) t = trails->createTrail(type, in.value(400), in.value(2000), in.value(200));
                break;
            }
            case 3: {
                // The place may be empty, so addPoint() is also called with null.
                Trail* t = held[in.byte() % 8];
                const int points = in.byte() % 40;
                for (int i = 0; i < points; ++i) trails->addPoint(t, in.value(400), in.value(2000), in.value(200));
                break;
            }
            case 4: {
                Trail*& t = held[in.byte() % 8];
                if (t) trails->releaseTrail(t);
                t = nullptr;
                break;
            }
            default: {
                float x, y, z;
                // The index goes up to 299, beyond the 256 points a trail holds by default.
                trails->getTrailOldestPointPos(held[in.byte() % 8], &x, &y, &z, in.byte() % 300);
                break;
            }
        }
    }
    // Trails left over would carry into the next input and use up the limited ring.
    for (Trail*& t : held)
        if (t) trails->releaseTrail(t);
    events->removeAllEvents();
    plat::d3d::clearRecorded();
    return 0;
}
