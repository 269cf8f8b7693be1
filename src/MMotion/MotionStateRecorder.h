#pragma once
// The recordable face of a motion component: writes the current motion's type and then that
// type's state block.
#include "kernel/DataStream.h"
#include "CEntity/RecordableObject.h"

class MMotion;

class MotionStateRecorder : public RecordableObject {
public:
    explicit MotionStateRecorder(MMotion* motion) : _motion(motion) {}

    bool isActive() const override { return true; }
    bool stateChanged() const override { return false; }
    void writeState(DataStream& stream) override;
    // The type, then its block into the current motion when it is of that type and has a
    // reader; a record that does not fit is refused by the motion's reader.
    void readState(DataStream& stream) override;
    EntityNetControl* netControl() const override;
    int stateKind() const override { return 1; }
    // The current motion's own query; 0 without a motion.
    int stateQuery() override;
    void insertState(DataStream& stream) override { writeState(stream); }
    // A snapshot restores nothing of a motion.
    void extractState(DataStream&) override {}
    CEntity* stateOwner() const override;
    // True when the entity's state comes from another machine (its network control is not local).
    bool isRecordable() const;

private:
    MMotion* _motion;
};

// A six-degree-of-freedom block: the linear vector and the angular triple ("[SixDegFreedom]"
// with its lines in the text form).
inline DataStream& writeSixDegFreedom(DataStream& stream, const Pose& state) { return stream.writePose(state); }
