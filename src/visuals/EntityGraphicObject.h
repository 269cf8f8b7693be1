#pragma once
// An entity's instance of its model in the 3D scene; destroying it takes the object out of
// the scene.
class CEntity;
class GraphicObject;

class EntityGraphicObject {
public:
    EntityGraphicObject(CEntity* owner, GraphicObject* model) : _owner(owner), _model(model) {}
    virtual ~EntityGraphicObject();
    EntityGraphicObject(const EntityGraphicObject&) = delete;
    EntityGraphicObject& operator=(const EntityGraphicObject&) = delete;

    CEntity* owner() const { return _owner; }
    GraphicObject* model() const { return _model; }

private:
    CEntity* _owner;
    GraphicObject* _model;
};
