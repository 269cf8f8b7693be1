#pragma once
// A typed record of something that happened in the running mission, stamped with the
// simulation time of its creation. A message never changes once built.
#include <string>

class CEntity;

class MissionMessage {
public:
    virtual ~MissionMessage();
    // The entity the message is about, or null (also once that entity is gone).
    virtual CEntity* getSubject() const;

    double time() const { return _time; }
    int getType() const { return _type; }
    int type() const { return _type; }
    // The radio's key; empty for the types the radio never hears.
    const std::string& getName() const { return _name; }

protected:
    MissionMessage(int type, const char* name = nullptr);

private:
    double _time;
    int _type;
    std::string _name;
};
