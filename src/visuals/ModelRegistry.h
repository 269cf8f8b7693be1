#pragma once
// The loaded models by representation id: the mission's models first, then the built-in
// defaults. One instance for the session, in theModelRegistry; it owns its models.
#include <map>

class GraphicObject;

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
    // The built-in defaults ("Default object" 30002).
    void loadDefaults();
    // Frees the mission's models (the defaults stay).
    void clearModels();

private:
    std::map<int, GraphicObject*> _models;
    std::map<int, GraphicObject*> _defaults;
};

extern ModelRegistry* theModelRegistry;
