/*
 * Turns a text description of a scene into a Scene and draws it through CLTgenAPI. load reads the
 * file and parse fills the Scene line by line. prepare keeps a copy, loads the models it names and
 * sets up view and weather; drawFrame then starts the effects on its first call, builds the
 * display objects anew for each frame and renders, after which readBackBuffer can fetch the
 * picture. Loaded frames belong to their items and events by index alone, so these lists must stay
 * in step until release.
 */
#include "SceneFile.h"


#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <thread>

#include "Projects/Objects/OBJECTSLAYER/CLAtmosphere.h"
#include "Projects/Objects/OBJECTSLAYER/CLEventList.h"
#include "Projects/Objects/OBJECTSLAYER/CLObjectsLayer.h"
#include "Projects/Objects/OBJECTSLAYER/CLSprite.h"
#include "Projects/Objects/OBJECTSLAYER/CLTCoverMgr.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "TerrainStream/StreamApi.h"
#include "platform/crt.h"
#include "platform/fs.h"

namespace scenefile {

namespace {

// Multiplying by it turns degrees into radians, dividing turns radians into degrees: 90 * kDegrees
// is about 1.5708.
constexpr float kDegrees = 3.14159265358979f / 180.0f;
// Limits on what one file may ask for. kMaxItems counts models, sprites and bullets together.
// kMaxLights holds for the lights and again for the afterburners of one object, kMaxNodes likewise
// for parts and stores, and kMaxEffects for the events and the trails of the scene.
constexpr size_t kMaxItems = 2000;
constexpr size_t kMaxLights = 16;
constexpr size_t kMaxEffects = 200;
constexpr size_t kMaxTrailPoints = 4096;
constexpr size_t kMaxNodes = 64;

// The whole word must be a number: "12m" fails because strtof stops at the m, and "nan", "inf" or
// an overflowing "1e99" fail as not finite.
bool number(std::istringstream& in, float& v) {
    std::string word;
    if (!(in >> word)) return false;
    char* end = nullptr;
    v = std::strtof(word.c_str(), &end);
    return end && *end == 0 && std::isfinite(v);
}

// At the end of the line v keeps the default the caller gave it and the answer is true; a word
// that is there but is no number still fails.
bool optionalNumber(std::istringstream& in, float& v) {
    std::string word;
    if (!(in >> word)) return true;
    char* end = nullptr;
    v = std::strtof(word.c_str(), &end);
    return end && *end == 0 && std::isfinite(v);
}

// A node by its name in the scene, the renderer's "x3ds_" prefix and letter case aside.
bool sameNode(const char* nodeName, const std::string& wanted) {
    const char* n = nodeName;
    // The prefix is dropped from the model's name only: "x3ds_Rudder" matches "rudder" in the
    // scene, while a scene that writes "x3ds_rudder" finds nothing.
    if (plat::crt::strnicmp(n, "x3ds_", 5) == 0) n += 5;
    return plat::crt::stricmp(n, wanted.c_str()) == 0;
}

// Limits the length to 1 to 63 characters; it does not look at the characters themselves.
bool plainName(const std::string& s) { return !s.empty() && s.size() < 64; }

// Gives milliseconds since midnight. With two fields the seconds stay 0, so 12:30 becomes (12 * 60
// + 30) * 60 * 1000 = 45000000. out is set only on success.
bool readTime(const std::string& word, uint32_t& out) {
    unsigned h = 0, m = 0, s = 0;
    char tail = 0;
    const int n = std::sscanf(word.c_str(), "%u:%u:%u%c", &h, &m, &s, &tail);
    if ((n != 2 && n != 3) || h > 23 || m > 59 || s > 59) return false;
    out = ((h * 60u + m) * 60u + s) * 1000u;
    return true;
}

}  // namespace

// Starts from a default Scene and stops at the first bad line, which leaves out partly filled. The
// order of lines matters: firing, light, afterburner, part and store add to the last item before
// them, which must be a model. Where a word sets a single value, such as fov, the last line wins.
bool parse(const std::string& text, Scene& out, std::string& error) {
    out = Scene{};
    std::istringstream lines(text);
    std::string line;
    int number_ = 0;
    // Returns false so that a check can report and leave parse in one statement.
    auto fail = [&](const char* why) {
        error = "line " + std::to_string(number_) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        // Counted before blank and comment lines are skipped, so the number in an error is the one
        // an editor shows.
        ++number_;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A # cuts the line wherever it stands, so no value can contain one, not even that of a
        // setting.
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream in(line);
        std::string word;
        if (!(in >> word)) continue;
        if (word == "time") {
            std::string t;
            if (!(in >> t) || !readTime(t, out.timeOfDay)) return fail("time wants hh:mm or hh:mm:ss");
        } else if (word == "viewport") {
            float w = 0, h = 0;
            if (!number(in, w) || !number(in, h) || w < 16 || h < 16 || w > 4096 || h > 4096)
                return fail("viewport wants a width and a height of 16 to 4096");
            out.width = int(w), out.height = int(h);
        } else if (word == "fov") {
            if (!number(in, out.fov) || out.fov < 8.0f || out.fov > 170.0f) return fail("fov wants 8 to 170 degrees");
        } else if (word == "weather") {
            float coverage = 0;
            // Rain, snow and hail may be left off from the right and then stay at their defaults.
            // A fractional coverage is cut, so 2.7 counts as 2.
            if (!number(in, coverage) || coverage < 0 || coverage > 5 || !number(in, out.cloudsHeight) ||
                !optionalNumber(in, out.rain) || !optionalNumber(in, out.snow) || !optionalNumber(in, out.hail))
                return fail("weather wants a coverage 0..5, a cloud height and levels 0..1");
            for (float l : {out.rain, out.snow, out.hail})
                if (l < 0 || l > 1) return fail("a weather level is 0..1");
            out.coverage = int(coverage);
            out.weather = true;
        } else if (word == "camera") {
            // No number starts with an s, so one peeked letter tells "camera sun 10" from six
            // numbers. At the end of the line peek gives no s, and the number loop below reports
            // the error.
            if (in >> std::ws, in.peek() == 's') {
                std::string sun;
                in >> sun;
                if (sun != "sun" || !number(in, out.camera[3]) || out.camera[3] < -90.0f || out.camera[3] > 90.0f)
                    return fail("camera sun wants a pitch of -90 to 90 degrees");
                // This form sets only the pitch. Position and roll stay as an earlier camera line
                // left them, so that line has to come first.
                out.faceSun = true;
                continue;
            }
            // A full camera line takes the heading back from the sun, so of the two forms the
            // later one decides.
            out.faceSun = false;
            for (float& v : out.camera)
                if (!number(in, v)) return fail("camera wants x, y, height, pitch, heading and roll");
        } else if (word == "object" || word == "sprite") {
            if (out.items.size() >= kMaxItems) return fail("too many objects");
            Item item;
            if (word == "object") {
                if (!(in >> item.model)) return fail("object wants a model");
            } else {
                float id = 0;
                if (!number(in, id) || id < 1 || id > 32767) return fail("sprite wants an animation id");
                item.kind = Item::Sprite;
                item.animation = int(id);
            }
            if (!number(in, item.x) || !number(in, item.y) || !number(in, item.z))
                return fail("a position wants x, y and height");
            if (item.kind == Item::Model) {
                // The order of angles differs by word: an object takes heading, pitch, roll, but
                // part and camera take pitch, heading, roll.
                if (!optionalNumber(in, item.heading) || !optionalNumber(in, item.pitch) || !optionalNumber(in, item.roll))
                    return fail("angles are numbers");
            } else {
                float frame = 0;
                if (!optionalNumber(in, frame) || frame < 0 || frame > 28) return fail("a frame is 0 to 28");
                item.frame = int(frame);
            }
            out.items.push_back(item);
        } else if (word == "bullet") {
            if (out.items.size() >= kMaxItems) return fail("too many objects");
            Item item;
            item.kind = Item::Bullet;
            if (!number(in, item.x) || !number(in, item.y) || !number(in, item.z) || !number(in, item.heading) ||
                !optionalNumber(in, item.pitch))
                return fail("bullet wants x, y, height and a heading");
            out.items.push_back(item);
        } else if (word == "firing") {
            // The sprite or bullet just before would have no use for it, so the last item has to
            // be a model; the emptiness test must come first because back() needs an element.
            if (out.items.empty() || out.items.back().kind != Item::Model) return fail("firing belongs to an object");
            out.items.back().firing = true;
        } else if (word == "light") {
            if (out.items.empty() || out.items.back().kind != Item::Model) return fail("a light belongs to an object");
            if (out.items.back().lights.size() >= kMaxLights) return fail("too many lights on one object");
            Light l;
            std::string colour;
            float intensity = 0, halo = 1;
            if (!number(in, l.x) || !number(in, l.y) || !number(in, l.z) || !(in >> colour) ||
                !number(in, intensity) || !optionalNumber(in, halo))
                return fail("light wants x, y, height, a colour and an intensity");
            char* end = nullptr;
            l.colour = uint32_t(std::strtoul(colour.c_str(), &end, 16));
            // Eight characters are required, so the alpha must be written out: FF8000 is refused,
            // FFFF8000 is taken.
            if (!end || *end || colour.size() != 8) return fail("a colour is eight hex digits AARRGGBB");
            // buildObjects stores the intensity in a uint8_t, where a larger value would wrap; the
            // throttle has the same bound for the same reason.
            if (intensity < 0 || intensity > 255) return fail("an intensity is 0 to 255");
            l.intensity = int(intensity);
            l.halo = halo != 0;
            out.items.back().lights.push_back(l);
        } else if (word == "afterburner") {
            if (out.items.empty() || out.items.back().kind != Item::Model) return fail("an afterburner belongs to an object");
            if (out.items.back().afterburners.size() >= kMaxLights) return fail("too many afterburners on one object");
            Afterburner a;
            float throttle = 0;
            if (!number(in, throttle) || !number(in, a.radius) || !number(in, a.x) || !number(in, a.y) ||
                !number(in, a.z) || !optionalNumber(in, a.heading))
                return fail("afterburner wants a throttle, a radius, x, y and height");
            if (throttle < 0 || throttle > 255) return fail("a throttle is 0 to 255");
            a.throttle = int(throttle);
            out.items.back().afterburners.push_back(a);
        } else if (word == "part") {
            if (out.items.empty() || out.items.back().kind != Item::Model) return fail("a part belongs to an object");
            if (out.items.back().parts.size() >= kMaxNodes) return fail("too many parts on one object");
            NodePose n;
            if (!(in >> n.node) || !plainName(n.node)) return fail("part wants a node name");
            // The first word is either hide or the pitch, so it is read as text and, if it is an
            // angle, put through number() in a stream of its own. Heading and roll still come from
            // the line.
            std::string first;
            if (!(in >> first)) return fail("part wants angles or hide");
            if (first == "hide") {
                n.hidden = true;
            } else {
                std::istringstream angle(first);
                if (!number(angle, n.pitch) || !optionalNumber(in, n.heading) || !optionalNumber(in, n.roll))
                    return fail("part angles are numbers");
            }
            out.items.back().parts.push_back(n);
        } else if (word == "store") {
            if (out.items.empty() || out.items.back().kind != Item::Model) return fail("a store belongs to an object");
            if (out.items.back().stores.size() >= kMaxNodes) return fail("too many stores on one object");
            Store st;
            if (!(in >> st.model >> st.node) || !plainName(st.node) || st.model.size() > 259)
                return fail("store wants a model and a node");
            out.items.back().stores.push_back(st);
        } else if (word == "event") {
            if (out.events.size() >= kMaxEffects) return fail("too many events");
            Event e;
            std::string flags;
            char* end = nullptr;
            if (!(in >> flags)) return fail("event wants flags");
            // Base 0 takes decimal, 0x hex and octal with a leading 0, so 16, 0x10 and 020 are the
            // same flags. strtoul would accept a minus sign and wrap the value, hence the test of
            // the first character.
            const unsigned long f = std::strtoul(flags.c_str(), &end, 0);
            if (!end || *end || flags[0] == '-' || f > 0xFFFFFFFFul) return fail("event flags are a 32-bit number");
            e.flags = uint32_t(f);
            if (!number(in, e.x) || !number(in, e.y) || !number(in, e.z) || !number(in, e.scale) ||
                !number(in, e.extent) || !number(in, e.lifetime))
                return fail("event wants flags, x, y, height, scale, extent and lifetime");
            // The model is optional. With no word left it stays empty, and prepare then stores a
            // null frame for the event.
            if (in >> e.model && e.model.size() > 259) return fail("an event's model name is too long");
            out.events.push_back(e);
        } else if (word == "trail") {
            if (out.trails.size() >= kMaxEffects) return fail("too many trails");
            TrailLine t;
            float type = 0, v = 0;
            if (!number(in, type) || type < 0 || type > 24 || type != std::floor(type)) return fail("a trail type is 0 to 24");
            t.type = int(type);
            std::string rest;
            // The number of points is open, so words are read to the end of the line. The limit
            // counts single numbers: 3 * 4096 = 12288.
            while (in >> rest) {
                char* end = nullptr;
                v = std::strtof(rest.c_str(), &end);
                if (!end || *end || !std::isfinite(v)) return fail("trail points are numbers");
                if (t.points.size() >= 3 * kMaxTrailPoints) return fail("too many trail points");
                t.points.push_back(v);
            }
            // startEffects reads the first three numbers without a test and the rest in threes,
            // and relies on this check.
            if (t.points.empty() || t.points.size() % 3) return fail("trail wants x, y and height of each point");
            out.trails.push_back(std::move(t));
        } else if (word == "terrain") {
            if (!(in >> out.terrain) || out.terrain.size() > 63) return fail("terrain wants a database name");
        } else if (word == "setting") {
            Setting st;
            if (!(in >> st.file >> st.section >> st.key)) return fail("setting wants a file, a section, a key and a value");
            // The value is the rest of the line with its inner spaces, while file, section and key
            // are single words. With nothing left it stays empty.
            std::getline(in >> std::ws, st.value);
            // Only a settings file of the run folder itself, by its plain name.
            if (st.file.find_first_of("/\\:") != std::string::npos || st.file == "." || st.file == ".." ||
                st.file.size() > 64)
                return fail("setting names a file of the run folder by its plain name");
            if (st.section.find_first_of("[]") != std::string::npos || st.key.find('=') != std::string::npos)
                return fail("setting wants a plain section and key");
            if (out.settings.size() >= 64) return fail("too many settings");
            out.settings.push_back(std::move(st));
        } else if (word == "advance") {
            // drawFrame draws 30 frames for each second asked for here, so the limit means at most
            // 1800 extra frames.
            if (!number(in, out.advance) || out.advance < 0 || out.advance > 60) return fail("advance wants 0 to 60 seconds");
        } else {
            // The temporary string lives until the call is over, and fail has copied its text into
            // error by then.
            return fail(("unknown word \"" + word + "\"").c_str());
        }
    }
    return true;
}

bool load(const std::string& path, Scene& out, std::string& error) {
    std::string text;
    if (!plat::fs::readFile(path, text)) {
        error = "cannot read " + path;
        return false;
    }
    if (text.size() > (1u << 20)) {
        error = path + " is larger than 1 MB";
        return false;
    }
    if (!parse(text, out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// Splits the model at its last backslash: "jets\a.3ds" gives the folder "jets\" and the file
// "a.3ds", and a bare name passes a null folder. With nodes given, the caller gets the node table
// and must give its frames back as well as the returned one.
void* SceneRunner::loadFrame(CLTgenAPI& api, const std::string& model, std::vector<NodeTableEntry>* nodes) {
    const size_t slash = model.find_last_of('\\');
    const std::string dir = slash == std::string::npos ? std::string() : model.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? model : model.substr(slash + 1);
    std::vector<NodeTableEntry> own;
    std::vector<NodeTableEntry>& table = nodes ? *nodes : own;
    // create3DFrame writes into the table, so it has its full capacity before the call and is cut
    // to the reported count after it. A failed load leaves it empty, with nothing to give back.
    table.resize(CLTgenAPI::kModelNodeCapacity);
    int count = 0;
    void* frame = api.create3DFrame(dir.empty() ? nullptr : dir.c_str(), file.c_str(), 0, &count, table.data(), 1.0f);
    table.resize(frame ? size_t(count) : 0);
    // A store is drawn as its model alone: its own nodes go back at once.
    if (!nodes)
        for (const NodeTableEntry& n : table)
            if (n.frame && n.frame != frame) api.removeObject(1, n.frame);
    return frame;
}

// Needs a renderer that is up, and keeps a pointer to api, which must outlive this use. On failure
// the frames loaded so far stay on record until release or the next prepare gives them back.
bool SceneRunner::prepare(CLTgenAPI& api, const Scene& scene, std::string& error) {
    // The old scene must go while _api and _description are still its own: release looks up the
    // kind of each loaded item in _description.
    release();
    _api = &api;
    _description = scene;
    CLObjectsLayer* layer = api.objectsLayer();
    if (!layer || !layer->isInitialised()) {
        error = "the renderer is not up";
        return false;
    }
    // A tile terrain of emulated tiles opens no database and answers false: the terrain it made
    // stays all the same.
    if (!scene.terrain.empty()) api.openTerrain(scene.terrain.c_str());
    for (const Item& item : scene.items) {
        Loaded l;
        if (item.kind == Item::Model) {
            l.object = loadFrame(api, item.model, &l.nodes);
            if (!l.object) {
                error = "model " + item.model + " does not load";
                return false;
            }
            for (const Store& st : item.stores) {
                bool found = false;
                for (const NodeTableEntry& n : l.nodes) found = found || sameNode(n.name, st.node);
                void* frame = found ? loadFrame(api, st.model, nullptr) : nullptr;
                if (!frame) {
                    // The item goes on record even though its store failed, because release finds
                    // the model, its nodes and the stores already loaded only through _loaded.
                    _loaded.push_back(std::move(l));
                    error = found ? "store " + st.model + " does not load" : "no node " + st.node + " in " + item.model;
                    return false;
                }
                l.stores.push_back(frame);
            }
        } else if (item.kind == Item::Sprite) {
            // The animation is looked up in the layer's own sprites and not loaded here, so
            // release leaves it alone.
            l.object = layer->sprites() ? layer->sprites()->findAnimation(item.animation) : nullptr;
            if (!l.object) {
                error = "no animation " + std::to_string(item.animation);
                return false;
            }
        }
        // A bullet is recorded too, without an object, so that _loaded[i] always goes with
        // items[i].
        _loaded.push_back(std::move(l));
    }
    for (const Event& e : scene.events) {
        // An event without a model still takes a place, with a null frame, to keep the indices
        // equal to those of the events.
        _eventFrames.push_back(e.model.empty() ? nullptr : loadFrame(api, e.model, nullptr));
        if (!e.model.empty() && !_eventFrames.back()) {
            error = "model " + e.model + " does not load";
            return false;
        }
    }
    _scene = api.createScene();
    if (_scene < 0) {
        error = "no scene";
        return false;
    }
    if (scene.weather) {
        api.setWeather(90.0f, 3.0f, scene.cloudsHeight, unsigned(scene.coverage), scene.rain);
        // Rain goes into setWeather, but snow and hail are set in the global render options.
        // Without a weather line none of the three is touched.
        theRenderOptions.snowLevel = scene.snow;
        theRenderOptions.hailLevel = scene.hail;
    }
    const float* c = scene.camera;
    api.setSceneViewport(_scene, 0, 0, scene.width, scene.height);
    api.setSceneFov(_scene, scene.fov);
    // The camera takes its angles in degrees as the file gives them, unlike the display objects,
    // which get radians.
    api.setSceneCamera(_scene, c[0], c[1], c[2], c[3], c[4], c[5]);
    return true;
}

// May be called again: the lists are empty by then and nothing is removed twice. If the renderer
// is no longer up, the frames are only forgotten.
void SceneRunner::release() {
    if (_api && _api->objectsLayer() && _api->objectsLayer()->isInitialised())
        for (size_t i = 0; i < _loaded.size() && i < _description.items.size(); ++i) {
            if (_description.items[i].kind != Item::Model) continue;
            // The node table may name the model's own frame; it is skipped here because it is
            // removed last, after the nodes and stores.
            for (const NodeTableEntry& n : _loaded[i].nodes)
                if (n.frame && n.frame != _loaded[i].object) _api->removeObject(1, n.frame);
            for (void* f : _loaded[i].stores) _api->removeObject(1, f);
            if (_loaded[i].object) _api->removeObject(1, _loaded[i].object);
        }
    if (_api && _api->objectsLayer() && _api->objectsLayer()->isInitialised())
        for (void* f : _eventFrames)
            if (f) _api->removeObject(1, f);
    _eventFrames.clear();
    _loaded.clear();
    _roots.clear();
    _children.clear();
    // The next drawFrame after a new prepare then starts the effects and the warm-up again.
    _started = false;
}

// Rebuilds both lists from the description. A child points to its root by parentId, which equals
// the root's objectId, and child positions are passed on as the node table or the file gives them.
void SceneRunner::buildObjects() {
    _roots.clear();
    _children.clear();
    for (size_t i = 0; i < _description.items.size() && i < _loaded.size(); ++i) {
        const Item& item = _description.items[i];
        DisplayObject o;
        // The kinds used here are 1 for a model frame, 2 for a sprite and 4 for a bullet; among
        // the children, 7 is a light and 9 an afterburner.
        o.kind = item.kind == Item::Model ? 1 : item.kind == Item::Sprite ? 2 : 4;
        o.object = _loaded[i].object;
        o.x = item.x, o.y = item.y, o.z = item.z;
        o.heading = item.heading * kDegrees, o.pitch = item.pitch * kDegrees, o.roll = item.roll * kDegrees;
        o.objectId = int32_t(i + 1);
        o.active = 1;
        o.childrenFlag = 1;
        // The field carries a different value for each kind: the frame of a sprite here, the halo
        // flag of a light and the throttle of an afterburner below.
        o.unused8 = uint8_t(item.frame);
        o.gunFiring = item.firing ? 1 : 0;
        _roots.push_back(o);
        for (const NodeTableEntry& n : _loaded[i].nodes) {
            if (!n.frame) continue;
            DisplayObject c;
            c.kind = 1;
            c.object = n.frame;
            c.x = n.position[0], c.y = n.position[1], c.z = n.position[2];
            c.parentId = o.objectId;
            c.active = 1;
            bool hidden = false;
            // There is no break, so the last matching part line decides: "part rudder hide"
            // followed by "part rudder 5" shows the node again. One line also poses each node that
            // bears the name.
            for (const NodePose& p : item.parts)
                if (sameNode(n.name, p.node)) {
                    hidden = p.hidden;
                    c.heading = p.heading * kDegrees, c.pitch = p.pitch * kDegrees, c.roll = p.roll * kDegrees;
                }
            if (!hidden) _children.push_back(c);
        }
        // A store is drawn once, at the first node of that name. It takes the node's position but
        // not the angles of a part line, and it is drawn even if that node is hidden.
        for (size_t k = 0; k < item.stores.size() && k < _loaded[i].stores.size(); ++k)
            for (const NodeTableEntry& n : _loaded[i].nodes)
                if (sameNode(n.name, item.stores[k].node)) {
                    DisplayObject c;
                    c.kind = 1;
                    c.object = _loaded[i].stores[k];
                    c.x = n.position[0], c.y = n.position[1], c.z = n.position[2];
                    c.parentId = o.objectId;
                    c.active = 1;
                    _children.push_back(c);
                    break;
                }
        for (const Light& l : item.lights) {
            DisplayObject c;
            c.kind = 7;
            c.colour = l.colour;
            c.x = l.x, c.y = l.y, c.z = l.z;
            // For a light, gunFiring holds the intensity of 0 to 255 rather than a flag.
            c.gunFiring = uint8_t(l.intensity);
            c.unused8 = l.halo ? 1 : 0;
            c.parentId = o.objectId;
            c.active = 1;
            _children.push_back(c);
        }
        for (const Afterburner& a : item.afterburners) {
            DisplayObject c;
            c.kind = 9;
            c.x = a.x, c.y = a.y, c.z = a.z;
            c.heading = a.heading * kDegrees;
            c.unused8 = uint8_t(a.throttle);
            c.unusedFloat = a.radius;
            c.parentId = o.objectId;
            c.active = 1;
            _children.push_back(c);
        }
    }
}

// Must run once for each prepared scene, since a second run would add the same events and trails
// again; _started sees to that.
void SceneRunner::startEffects() {
    for (size_t i = 0; i < _description.events.size(); ++i) {
        const Event& e = _description.events[i];
        RenderEventRequest r;
        r.object = i < _eventFrames.size() ? static_cast<ModelFrame*>(_eventFrames[i]) : nullptr;
        r.flags = e.flags;
        r.x = e.x, r.y = e.y, r.z = e.z;
        r.scale = e.scale, r.extent = e.extent, r.lifetime = e.lifetime;
        _api->addEvent(r);
    }
    for (const TrailLine& t : _description.trails) {
        const std::vector<float>& p = t.points;
        // The first point creates the trail and the others are added in threes: nine numbers give
        // one call here and two in the loop, at i = 3 and 6. Coordinates are cut to whole numbers,
        // so 12.9 becomes 12.
        Trail* trail = _api->createTrail(t.type, int(p[0]), int(p[1]), int(p[2]));
        for (size_t i = 3; trail && i + 2 < p.size(); i += 3) _api->addTrailPoint(trail, int(p[i]), int(p[i + 1]), int(p[i + 2]));
    }
}

// time is in milliseconds and comes from the caller, not from the description's timeOfDay. The
// first call may draw many frames before the asked one; later calls draw just one.
bool SceneRunner::drawFrame(uint32_t time) {
    if (!_api || _scene < 0) return false;
    if (!_started) {
        // Set before any drawing, so that a failed frame in the warm-up does not start the effects
        // twice on the next call.
        _started = true;
        startEffects();
        // A streamed terrain first reads what the view asks for: frames until three in a row
        // leave nothing pending, at most 60 s.
        if (!_description.terrain.empty()) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            // One busy frame sets the count back: pending loads of 0, 0, 5, 0, 0, 0 give 1, 2, 0,
            // 1, 2, 3 and end the loop after six frames. Running out of time is no error, and
            // drawing goes on with what has been read.
            for (int quiet = 0; quiet < 3 && std::chrono::steady_clock::now() < deadline;) {
                if (!drawOne(time)) return false;
                int load = 0;
                streamGetPendingLoad(load);
                quiet = load == 0 ? quiet + 1 : 0;
                if (load) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            // The cover's fields are built afresh on the settled ground from a known draw of the
            // generator: how many frames the streaming took must not change the shot.
            if (CLTCoverMgr* cover = _api->objectsLayer()->coverManager()) {
                for (size_t i = 0; i < cover->fields().size(); ++i) {
                    CoverField& f = cover->field(int(i));
                    f.built = false;
                    f.instances.clear();
                }
                plat::crt::srand(1);
            }
        }
        // Frames of 1/30 s up to the asked time, so that the effects have aged as far.
        const int frames = int(std::lround(_description.advance * 30.0f));
        for (int k = frames; k > 0; --k) {
            // Each step is reckoned back from the asked time, so rounding does not add up: k = 15
            // lies 500 ms back and k = 1 lies 33 ms back. The test below stops the unsigned time
            // from wrapping when it is smaller than the step.
            const uint32_t back = uint32_t(std::lround(k * 1000.0 / 30.0));
            if (!drawOne(time > back ? time - back : 0)) return false;
        }
    }
    return drawOne(time);
}

// Draws one frame in a fixed order: objects, start of frame, time, camera, display list, render,
// end of frame.
bool SceneRunner::drawOne(uint32_t time) {
    buildObjects();
    _api->beginFrame();
    _api->setTime(time);
    if (_description.faceSun && _api->objectsLayer() && _api->objectsLayer()->atmosphere()) {
        const float* sun = _api->objectsLayer()->atmosphere()->sunPosition();
        const float* c = _description.camera;
        // Only the heading comes from the sun. With x as the first argument of atan2, a sun along
        // +y gives 0 degrees and one along +x gives 90.
        _api->setSceneCamera(_scene, c[0], c[1], c[2], c[3], std::atan2(sun[0], sun[1]) / kDegrees, c[5]);
    }
    _api->buildDisplayList(_scene, int(_roots.size()), _roots.data(), int(_children.size()), _children.data());
    const bool drawn = _api->render(_scene);
    // The frame is closed before the result is returned, so a failed render does not leave it
    // open.
    _api->endFrame();
    return drawn;
}

// Copies the back buffer into width * height values, row after row without gaps. If there is no
// buffer or the lock fails, it returns false and leaves the outputs as they were.
bool readBackBuffer(CLTgenAPI& api, int& width, int& height, std::vector<uint32_t>& pixels) {
    plat::surf::Surface* s = api.getBackBuffer();
    if (!s) return false;
    plat::surf::LockInfo li;
    if (s->lock(li, plat::surf::DDLOCK_WAIT | plat::surf::DDLOCK_READONLY) != plat::surf::DD_OK) return false;
    const plat::surf::PixelFormat& f = s->desc().format;
    width = s->width(), height = s->height();
    pixels.assign(size_t(width) * size_t(height), 0);
    // Bytes per pixel: 2 for a 16-bit format, 4 for a 32-bit one.
    const size_t bytes = size_t(f.bits / 8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Cleared for each pixel, because a narrow format fills only some of its four bytes.
            // The source row is found by pitch, which can be larger than width * bytes.
            uint32_t raw = 0;
            std::memcpy(&raw, li.pixels + size_t(y) * li.pitch + size_t(x) * bytes, bytes);
            pixels[size_t(y) * size_t(width) + size_t(x)] = plat::surf::unpackColour(f, raw) & 0xFFFFFF;
        }
    // Pairs with the lock above; li.pixels must not be used after it.
    s->unlock();
    return true;
}

}  // namespace scenefile
