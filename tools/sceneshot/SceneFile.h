#pragma once
// Scene files: a time of day, a camera and models of the run tree at positions, drawn by the
// renderer in one frame. A line per item, '#' starts a comment:
//   time 12:00[:00]                         time of day
//   viewport <width> <height>               picture size (default 640 480)
//   fov <degrees>                           horizontal field of view (default 50)
//   camera <x> <y> <height> <pitch> <heading> <roll>    east, north, up in metres; degrees
//   camera sun <pitch>                      keeps the position, turns the heading to the sun
//   weather <coverage> <cloud height> [rain [snow [hail]]]   clouds 0..5, levels 0..1
//   object <model> <x> <y> <height> [heading [pitch [roll]]]   a model of the objects folder
//   sprite <animation id> <x> <y> <height> [frame]      a sprite animation loaded at start
//   bullet <x> <y> <height> <heading> [pitch]          a gun round in flight (degrees)
//   firing                                             the last object's gun fires (its flash)
//   light <x> <y> <height> <colour AARRGGBB> <intensity> [halo]   a point light of the last
//                                                      object, in its own axes (x right, y forward)
//   afterburner <throttle> <radius> <x> <y> <height> [heading]   an engine nozzle of the last
//                                                      object, in its own axes; throttle 0..255
//   event <flags> <x> <y> <height> <scale> <extent> <lifetime> [model]   a render event (flags
//                                                      0x... or decimal), added before the first
//                                                      frame; the model is the frame that bursts
//   part <node> <pitch> [heading [roll]] | part <node> hide   a node of the last object turned
//                                                      (degrees, in the node's axes) or hidden
//   store <model> <node>                               a model of the objects folder carried by the
//                                                      last object at its node (a station)
//   trail <type> <x> <y> <height> [<x> <y> <height> ...]   a trail of 0..24 and its points, oldest first
//   advance <seconds>                                  frames of 1/30 s drawn before the shot (0..60)
//   terrain <name>                                     the terrain database opened before the shot
//   setting <file> <section> <key> <value>             a settings file of the run folder changed in
//                                                      the shot's own copy of the folder
// Scene readers, tools and tests share this code.
#include <cstdint>
#include <string>
#include <vector>

#include "Projects/Objects/OBJECTSLAYER/DisplayObject.h"
#include "Projects/Objects/OBJECTSLAYER/ModelFrame.h"

class CLTgenAPI;

namespace scenefile {

struct Light {
    float x = 0, y = 0, z = 0;
    uint32_t colour = 0xFFFFFFFF;
    int intensity = 0;
    bool halo = true;
};

struct Afterburner {
    int throttle = 0;
    float radius = 0;
    float x = 0, y = 0, z = 0;
    float heading = 0;  // degrees
};

struct Event {
    uint32_t flags = 0;
    float x = 0, y = 0, z = 0;
    float scale = 0, extent = 0, lifetime = 0;
    std::string model;  // of the objects folder, empty when none
};

struct TrailLine {
    int type = 0;
    std::vector<float> points;  // x, y, height of each point
};

struct NodePose {
    std::string node;
    bool hidden = false;
    float pitch = 0, heading = 0, roll = 0;  // degrees
};

struct Store {
    std::string model, node;
};

struct Item {
    enum Kind { Model, Sprite, Bullet } kind = Model;
    bool firing = false;
    std::string model;
    int animation = 0, frame = 0;
    float x = 0, y = 0, z = 0;
    float heading = 0, pitch = 0, roll = 0;  // degrees
    std::vector<Light> lights;
    std::vector<Afterburner> afterburners;
    std::vector<NodePose> parts;
    std::vector<Store> stores;
};

struct Setting {
    std::string file, section, key, value;
};

struct Scene {
    uint32_t timeOfDay = 12u * 3600u * 1000u;
    int width = 640, height = 480;
    float fov = 50.0f;
    float camera[6] = {0, 0, 100, 0, 0, 0};
    bool faceSun = false;
    bool weather = false;
    int coverage = 0;
    float cloudsHeight = 7000.0f, rain = 0, snow = 0, hail = 0;
    std::vector<Item> items;
    std::vector<Event> events;
    std::vector<TrailLine> trails;
    float advance = 0;  // seconds
    std::string terrain;
    std::vector<Setting> settings;
};

// False with the line and reason in `error` for a line that does not read.
bool parse(const std::string& text, Scene& out, std::string& error);
bool load(const std::string& path, Scene& out, std::string& error);

// The scene in the renderer: its models loaded once, the frame's objects rebuilt for every draw.
class SceneRunner {
public:
    ~SceneRunner() { release(); }
    // Gives the loaded frames back to the renderer; before it closes.
    void release();
    // Loads every model and finds every animation; false with the reason when one is missing.
    bool prepare(CLTgenAPI& api, const Scene& scene, std::string& error);
    // The prepared scene at `time` (ms): the first call adds the events and trails and draws
    // the advance frames before it; true when the last frame was drawn.
    bool drawFrame(uint32_t time);
    int scene() const { return _scene; }
    std::vector<DisplayObject>& roots() { return _roots; }
    std::vector<DisplayObject>& children() { return _children; }

    // The roots and children of the items, as the visuals hand them to the renderer.
    void buildObjects();

private:
    struct Loaded {
        void* object = nullptr;  // frame or animation
        std::vector<NodeTableEntry> nodes;
        std::vector<void*> stores;  // the frames of the item's stores, in its order
    };
    CLTgenAPI* _api = nullptr;
    Scene _description;
    std::vector<Loaded> _loaded;
    std::vector<void*> _eventFrames;  // one per event, null when it names no model
    bool drawOne(uint32_t time);
    // A model file's frame (and its node table when asked for), null when it does not load.
    static void* loadFrame(CLTgenAPI& api, const std::string& model, std::vector<NodeTableEntry>* nodes);
    void startEffects();

    std::vector<DisplayObject> _roots, _children;
    int _scene = -1;
    bool _started = false;
};

// The back buffer, read through its lock, as 0x00RRGGBB pixels.
bool readBackBuffer(CLTgenAPI& api, int& width, int& height, std::vector<uint32_t>& pixels);

}  // namespace scenefile
