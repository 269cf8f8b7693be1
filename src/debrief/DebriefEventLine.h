#pragma once
// One line of the debriefing's event log: when, whether it was good news for the local
// player's side (tone 2) or bad (tone 1), and its text.
#include <cstdint>
#include <string>

class MissionMessage;
class SplashMessage;
class EjectMessage;
class WingmanDownMessage;
struct MessageEntity;

struct DebriefEventLine {
public:
    static constexpr int32_t kGood = 2;
    static constexpr int32_t kBad = 1;

    int32_t time() const { return _time; }
    int32_t tone() const { return _tone; }
    const std::string& text() const { return _text; }

    void set(int32_t time, int32_t tone, const std::string& text) {
        _time = time;
        _tone = tone;
        _text = text;
    }
    void setMissionStart(const MissionMessage& m);
    void setMissionEnd(const MissionMessage& m);
    void setMissionPassed(const MissionMessage& m);
    void setMissionFailed(const MissionMessage& m);
    void setMissionTie(const MissionMessage& m);
    void setKill(const SplashMessage& m);
    void setLoss(const WingmanDownMessage& m);
    void setEjection(const EjectMessage& m);
    void setNetKill(const SplashMessage& m);
    void setNetCrash(const WingmanDownMessage& m);
    void setNetEjection(const EjectMessage& m);
    // The same with the players' names as the debrief found them: a player who has left is
    // still named.
    void setNetKill(const SplashMessage& m, const std::string& shooterPlayer, const std::string& victimPlayer);
    void setNetCrash(const WingmanDownMessage& m, const std::string& player);
    void setNetEjection(const EjectMessage& m, const std::string& player);
    void setWarStart(const MissionMessage& m);
    void setWarEnd(const MissionMessage& m);

    static bool isAirObject(const MessageEntity& e);
    static std::string entityName(const MessageEntity& e);
    static std::string playerNameOf(const MessageEntity& e);
    // The weapon's display name ("WeaponExt"), without an " AG Mode" suffix.
    static std::string weaponName(const std::string& weaponText);

private:
    void setTime(const MissionMessage& m);

    int32_t _time = 0;
    int32_t _tone = kGood;
    std::string _text;
};
