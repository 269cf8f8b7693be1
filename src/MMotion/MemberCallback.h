#pragma once
// A listener action that calls a member function of an object with the event record.
#include "SimUnit/SimRegistration.h"

template <class T>
class MemberCallback : public RegistrationAction {
public:
    using Member = void (T::*)(const GameEventRecord&);

    MemberCallback(T* object, Member member) : _object(object), _member(member) {}
    void run(const GameEventRecord& event) override { (_object->*_member)(event); }
    RegistrationAction* clone() const override { return new MemberCallback(*this); }

private:
    T* _object;
    Member _member;
};
