#pragma once
// One mode of a radar: searches the object index around its entity, keeps the nearest visible
// targets as a sorted contact list, tracks one current contact, locks it and tells the target
// when it becomes or stops being that contact. The cockpit radar owns one object per mode
// (2 "STT" to 10 "AG"); an AI brain's search radar (11) and the emitter seeker (9) are classes
// of the same family.
#include <cstdint>
#include <vector>

#include "MCockpit/RadarContact.h"
#include "MCockpit/RadarContactList.h"

class CEntity;
class EntityVisualSettings;
class MMotion;
class MStatus;

class RadarMode {
public:
    enum Number { kOff = 0, kStandby = 1, kStt = 2, kBore = 3, kLrs = 4, kTws = 5, kAcm = 6, kAa = 7, kGmt = 8,
                  kMap = 9, kAg = 10, kAiSearch = 11 };
    // At most this many records in any picture handed out.
    static constexpr int kPictureCapacity = 40;
    static constexpr float kClutterHeight = 30.0f;

    // An entity an index visit collected, with the parts a scan reads of it: taken while the
    // visit holds the entity, so that the scan reaches them without going through it and can ask
    // for those of the candidates ahead before it needs them.
    struct Candidate {
        CEntity* entity;
        const MStatus* status;
        const EntityVisualSettings* visual;
        MMotion* motion;
        EntityId id;
        int32_t side;
    };

    // With a null list the mode creates and owns one of the capacity.
    RadarMode(RadarContactList* list, int capacity, bool centred);
    virtual ~RadarMode();
    RadarMode(const RadarMode&) = delete;
    RadarMode& operator=(const RadarMode&) = delete;

    virtual int rangeScales() const { return _rangeScales; }
    virtual int maxRange() const { return _maxRange; }
    virtual int modeNumber() const = 0;
    virtual int rangeStep() const { return _rangeStep; }
    virtual float beamCosine() const { return _beamCosine; }
    virtual bool hasLock() const { return _current && _current->locked; }
    // The published contacts, copied into one process-wide array of at most 40 records that the
    // next call overwrites; the count is returned.
    virtual int getContacts(const RadarContact** contacts) const;
    virtual void scan();
    virtual void stepRange(bool up);
    virtual void stepTarget(bool forward);
    virtual void modeAction() {}
    virtual bool lockContact(RadarContact* contact, int32_t locked);
    virtual bool lockById(uint32_t packedId, int32_t locked);
    virtual bool acceptsTarget(CEntity*) const { return true; }
    virtual void onContactSelected(CEntity* target);
    virtual void onContactDeselected(CEntity* target);
    virtual bool isVisible(const RadarContact& contact, float& azimuth, float& elevation) const;
    virtual bool isSelectable(const RadarContact&) const { return true; }
    // Where a scan that lost (or never had) its track puts the cursor: the nearest contact, -1
    // when none is fit to be current.
    virtual int firstCursor() const { return _list->count() > 0 ? 0 : -1; }
    // The antenna's place in its sweep (0..1) and bar; the sweep is shared by every mode.
    virtual void sweepPosition(float& position, float& bar) const;
    virtual float sweepPeriod() const { return 4.0f; }
    // Percentage of the maximum range at which the target shows.
    float detectability(const RadarContact& contact) const;
    // The same for the contact's entity, already found (null: shows at the maximum range).
    virtual float detectability(const RadarContact& contact, CEntity* target) const;
    virtual void clearTrack() {}
    virtual void clearContacts();

    void lockCurrent();
    void unlockCurrent();

    void setEntity(CEntity* entity) { _entity = entity; }
    CEntity* entity() const { return _entity; }
    int32_t airFlag() const { return _air; }
    void setAirFlag(int32_t air) { _air = air; }
    RadarContact* currentContact() const { return _current; }
    // The entity of the current contact, or null (also when it no longer exists).
    CEntity* currentEntity() const;
    const RadarContactList& contacts() const { return *_list; }
    // Scan width in radians: twice the beam half-angle.
    float scanWidth() const;

    // Range-step distances: 5, 10, 20, 40, 80, 160 nautical miles for steps 1 to 6, else 0.
    static float rangeStepDistance(int step);
    // The shared sweep at a time, for a period: the antenna's position and bar; a time before
    // the sweep's start restarts it at bar 0 and writes neither.
    static void sweepAt(double time, float period, float& position, float& bar);
    // The process-wide sweep starts again at its next use.
    static void resetSweep();
    // Cosine of a beam half-angle in degrees.
    static float beamCosineOf(float halfAngleDegrees);

protected:
    // Own place, boresight and right vector from the entity's motion now.
    void updateAntenna();
    // Sorts the record into the scan being built; false when it is dropped.
    bool insertContact(const RadarContact& contact) { return _list->insert(contact); }
    // Fills a record's place, heading and distance from the target's motion now.
    bool locate(CEntity* target, RadarContact& contact) const;
    void select(RadarContact* contact);
    void deselectCurrent();

    RadarContactList* _list;
    bool _ownsList;
    bool _centred;
    int32_t _air = 1;
    RadarContact* _current = nullptr;
    int _cursor = -1;  // the current contact's index in the published list
    float _beamCosine = 1.0f;
    int _rangeStep = 1;
    int _rangeScales = 1;
    int _maxRange = 0;
    CEntity* _entity = nullptr;
    // The antenna.
    Vec3 _own;
    Vec3 _boresight{0.0f, 1.0f, 0.0f};
    Vec3 _right{1.0f, 0.0f, 0.0f};
    float _pitch = 0.0f;
    float _heading = 0.0f;
    // The entities the last index visit collected, and those of them the mode accepts.
    std::vector<CEntity*> _visited;
    std::vector<Candidate> _found;
};

// Single-target track: follows the locked contact it was handed, past the detection range.
class SttMode : public RadarMode {
public:
    SttMode(int scales, int maxRange);
    int modeNumber() const override { return kStt; }
    bool hasLock() const override { return _current && _current->locked; }
    int getContacts(const RadarContact** contacts) const override;
    void scan() override;
    void stepRange(bool) override {}
    void stepTarget(bool) override { unlockCurrent(); }
    void sweepPosition(float& position, float& bar) const override { position = 0.0f, bar = 0.0f; }
    void clearTrack() override { clearContacts(); }
    void clearContacts() override;
    // From now on the track updates this copy of the contact in place.
    void setTrackedContact(const RadarContact* contact);

private:
    void autoRange(float distance);
    RadarContact _track;
};

// The air search modes: "BORE" 3, "LRS" 4, "TWS" 5, "ACM" 6.
class AirSearchMode : public RadarMode {
public:
    AirSearchMode(int number, int scales, int maxRange);
    int modeNumber() const override { return _number; }
    bool hasLock() const override;
    void scan() override;
    void stepTarget(bool forward) override;
    bool acceptsTarget(CEntity* target) const override;
    float sweepPeriod() const override { return _number == kBore ? 1.0f : 4.0f; }

private:
    int _number;
};

// The surface search modes: "GMT" 8 (moving targets), "MAP" 9.
class SurfaceSearchMode : public RadarMode {
public:
    SurfaceSearchMode(int number, int scales, int maxRange);
    int modeNumber() const override { return _number; }
    void scan() override;
    void stepTarget(bool forward) override;
    bool acceptsTarget(CEntity* target) const override;

private:
    int _number;
};

// The all-round modes "AA" 7 and "AG" 10: 40 contacts around the aircraft, every one visible.
class AllRoundMode : public RadarMode {
public:
    explicit AllRoundMode(int number);
    int modeNumber() const override { return _number; }
    int maxRange() const override { return 200; }
    void stepTarget(bool forward) override;
    bool acceptsTarget(CEntity* target) const override;
    bool isVisible(const RadarContact&, float& azimuth, float& elevation) const override {
        azimuth = elevation = 0.0f;
        return true;
    }
    void sweepPosition(float& position, float& bar) const override { position = 0.0f, bar = 0.0f; }
    float detectability(const RadarContact&, CEntity*) const override { return 100.0f; }

private:
    int _number;
};

namespace radar {
bool isAircraftType(int objectType);
bool isSurfaceType(int objectType);
// No status, or dying or destroyed.
bool isDestroyed(const CEntity* entity);
float terrainHeightAt(float x, float y);
// Whether the segment between the points, both raised by 1.5 m, stays clear of the terrain.
bool lineOfSight(const Vec3& from, const Vec3& to);
}  // namespace radar
