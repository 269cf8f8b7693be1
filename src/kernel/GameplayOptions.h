#pragma once
// The simulation's copy of the player's gameplay options: one byte per option flag, an
// integer option and the enemy AI level. The preferences manager overwrites the values;
// the simulation reads them. Meanings of the flags belong to the preferences.
#include <cstdint>

class GameplayOptions {
public:
    static constexpr int kFlagCount = 32;

    // The flag number of each switch of the preferences. 7, 11, 17 and 20 are the numbers the
    // simulation reads; the others follow in the preferences' order.
    enum Switch : int {
        CollisionDetection = 0,
        NoWind = 1,
        NoBlackouts = 2,
        NoSpins = 3,
        NoStalls = 4,
        EasyLanding = 5,
        EasyAiming = 6,
        Invulnerable = 7,
        EasyTargeting = 8,
        NoCrashes = 9,
        NoMalfunctions = 10,
        NoWeather = 11,  // clear: the mission's weather applies
        UnlimitedWeapon = 12,
        FullWaypointName = 13,
        MissionRecording = 14,
        DisplayObjectName = 15,
        RealisticHeadMovement = 16,
        UnlimitedFuel = 17,
        WaypointCompass = 18,
        MenuTooltips = 19,
        BasicFlightModel = 20,
        CheatRadar = 21,
        AutoWebUpdating = 22,
        SmokeTrails = 23,
        DesignationFollowsRadarLock = 24,  // the laser designates the radar's locked target
        ExtraRadarModes = 26,  // the radar's all-round modes "AA" and "AG"
    };

    // Created with defaults on first use and kept until exit; creation also reads
    // [Multiplayer] "PreferencesApply" (default 0) from sim.ibx.
    static GameplayOptions& instance();

    // Flags outside 0..31 read as 0 and are not stored.
    uint8_t getFlag(int index) const;
    void setFlag(int index, uint8_t value);
    int32_t getIntOption() const { return intOption_; }
    void setIntOption(int32_t v) { intOption_ = v; }
    int32_t getEnemyLevel() const { return enemyLevel_; }
    void setEnemyLevel(int32_t v) { enemyLevel_ = v; }
    bool preferencesApply() const { return preferencesApply_; }

    bool isOn(Switch s) const { return getFlag(s) != 0; }
    void set(Switch s, bool on) { setFlag(s, on ? 1 : 0); }
    bool collisionDetection() const { return isOn(CollisionDetection); }
    bool noWind() const { return isOn(NoWind); }
    bool noWeather() const { return isOn(NoWeather); }
    bool noBlackouts() const { return isOn(NoBlackouts); }
    bool noSpins() const { return isOn(NoSpins); }
    bool noStalls() const { return isOn(NoStalls); }
    bool easyLanding() const { return isOn(EasyLanding); }
    bool easyAiming() const { return isOn(EasyAiming); }
    bool easyTargeting() const { return isOn(EasyTargeting); }
    bool invulnerable() const { return isOn(Invulnerable); }
    bool noCrashes() const { return isOn(NoCrashes); }
    bool noMalfunctions() const { return isOn(NoMalfunctions); }
    bool unlimitedWeapon() const { return isOn(UnlimitedWeapon); }
    bool unlimitedFuel() const { return isOn(UnlimitedFuel); }
    bool fullWaypointName() const { return isOn(FullWaypointName); }
    bool missionRecording() const { return isOn(MissionRecording); }
    bool basicFlightModel() const { return isOn(BasicFlightModel); }
    bool displayObjectName() const { return isOn(DisplayObjectName); }
    bool realisticHeadMovement() const { return isOn(RealisticHeadMovement); }
    bool waypointCompass() const { return isOn(WaypointCompass); }
    bool menuTooltips() const { return isOn(MenuTooltips); }
    bool cheatRadar() const { return isOn(CheatRadar); }
    bool autoWebUpdating() const { return isOn(AutoWebUpdating); }
    bool smokeTrails() const { return isOn(SmokeTrails); }
    bool extraRadarModes() const { return isOn(ExtraRadarModes); }
    void setCollisionDetection(bool on) { set(CollisionDetection, on); }
    void setNoWind(bool on) { set(NoWind, on); }
    void setNoWeather(bool on) { set(NoWeather, on); }
    void setNoBlackouts(bool on) { set(NoBlackouts, on); }
    void setNoSpins(bool on) { set(NoSpins, on); }
    void setNoStalls(bool on) { set(NoStalls, on); }
    void setEasyLanding(bool on) { set(EasyLanding, on); }
    void setEasyAiming(bool on) { set(EasyAiming, on); }
    void setEasyTargeting(bool on) { set(EasyTargeting, on); }
    void setInvulnerable(bool on) { set(Invulnerable, on); }
    void setNoCrashes(bool on) { set(NoCrashes, on); }
    void setNoMalfunctions(bool on) { set(NoMalfunctions, on); }
    void setUnlimitedWeapon(bool on) { set(UnlimitedWeapon, on); }
    void setUnlimitedFuel(bool on) { set(UnlimitedFuel, on); }
    void setFullWaypointName(bool on) { set(FullWaypointName, on); }
    void setMissionRecording(bool on) { set(MissionRecording, on); }
    void setBasicFlightModel(bool on) { set(BasicFlightModel, on); }
    void setDisplayObjectName(bool on) { set(DisplayObjectName, on); }
    void setRealisticHeadMovement(bool on) { set(RealisticHeadMovement, on); }
    void setWaypointCompass(bool on) { set(WaypointCompass, on); }
    void setMenuTooltips(bool on) { set(MenuTooltips, on); }
    void setCheatRadar(bool on) { set(CheatRadar, on); }
    void setAutoWebUpdating(bool on) { set(AutoWebUpdating, on); }
    void setSmokeTrails(bool on) { set(SmokeTrails, on); }
    void setExtraRadarModes(bool on) { set(ExtraRadarModes, on); }

    // The creation defaults again (tests).
    void resetToDefaults();

private:
    GameplayOptions();
    uint8_t flags_[kFlagCount];
    int32_t intOption_ = 2;
    int32_t enemyLevel_ = 1;
    bool preferencesApply_ = false;
};
