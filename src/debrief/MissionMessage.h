#pragma once
// A typed record of something that happened in the running mission, stamped with the
// simulation time of its creation.
#include <string>

class CEntity;

class MissionMessage {
public:
    virtual ~MissionMessage();
    // The entity the message is about, or null.
    virtual CEntity* getSubject() const;

    double time() const { return _time; }
    int type() const { return _type; }
    const std::string& getName() const { return _name; }

protected:
    MissionMessage(int type, const char* name = nullptr);

private:
    double _time;
    int _type;
    std::string _name;
};
