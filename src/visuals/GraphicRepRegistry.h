#pragma once
// The mission's graphic representations: model files registered by name get an id at once
// and are loaded later, one per loadNext call, so the mission load can keep drawing its
// progress. Models kept from the previous mission stay loaded when the mission registers them
// again between markAllUnused and unloadUnused.
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>

class GraphicObject;
class ModelRegistry;

class GraphicRepRegistry {
public:
    explicit GraphicRepRegistry(ModelRegistry& models) : _models(models) {}
    GraphicRepRegistry(const GraphicRepRegistry&) = delete;
    GraphicRepRegistry& operator=(const GraphicRepRegistry&) = delete;

    // The id of the file (a name already loaded or pending keeps its id; case is ignored
    // while pending); new ids come from one program-wide counter, the first being 20.
    int registerRep(const std::string& fileName, float sizeFactor);
    // Loads the first pending model; returns how many are still pending (0 when done).
    int loadNext();
    int pendingCount() const { return int(_pending.size()); }
    // Every loaded id is put on the unload list; registering a name takes it off again.
    void markAllUnused();
    // Frees the models still on the unload list.
    void unloadUnused();
    // Forgets every loaded and pending model (the registry's models are freed by its owner).
    void releaseAll();
    GraphicObject* loaded(int id) const;
    size_t loadedCount() const { return _byId.size(); }

private:
    struct Pending {
        std::string name;
        int id;
        float sizeFactor;
    };
    ModelRegistry& _models;
    std::deque<Pending> _pending;
    std::map<int, GraphicObject*> _byId;
    std::map<std::string, int> _byName;
    std::set<int> _unload;
};
