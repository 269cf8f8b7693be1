#pragma once
// The loaded models by representation id: the mission's models first, then the built-in
// defaults. One instance for the session, in theModelRegistry; it owns its models.
#include <map>
#include <memory>

class GraphicObject;
class GraphicRepRegistry;

class ModelRegistry {
public:
    static constexpr int kDefaultObjectId = 30002;

    ModelRegistry();
    ~ModelRegistry();
    ModelRegistry(const ModelRegistry&) = delete;
    ModelRegistry& operator=(const ModelRegistry&) = delete;

    // The model of the id from the first map, else from the defaults, else null.
    GraphicObject* model(int id) const;
    // Takes ownership; a model already under the id is replaced and freed.
    void addModel(int id, GraphicObject* model);
    // The built-in defaults: the default object 30002 (also under 30003-30005, and made the
    // program-wide default object), the pilot on his chair 30043, the rocket box 30013 and
    // the frameless objects 30007, 30014, 30015 of draw kinds 4, 5, 6. Without a renderer
    // the loaded ones are frameless stand-ins under their ids.
    void loadDefaults();
    // Frees the mission's models (the defaults stay).
    void clearModels();
    // Frees the mission model of the id, if any.
    void removeModel(int id);
    // The mission's graphic representations, loaded into this registry.
    GraphicRepRegistry& graphicReps() { return *_graphicReps; }

private:
    // Frees every object of the map once (an object may stand under several ids).
    static void freeAll(std::map<int, GraphicObject*>& map);

    std::map<int, GraphicObject*> _models;
    std::map<int, GraphicObject*> _defaults;
    std::unique_ptr<GraphicRepRegistry> _graphicReps;
};

extern ModelRegistry* theModelRegistry;
