#pragma once
// The terrain cover of a terrain database: fields of trees and houses placed on the ground.
// Until the cover is read and drawn the manager keeps nothing and answers success.
class CLClumps;

class CLTCoverMgr {
public:
    CLTCoverMgr(CLClumps* models, int ctmIndex) : _models(models), _ctmIndex(ctmIndex) {}
    bool loadGroups() { return true; }
    bool loadFields() { return true; }
    void update() {}
    void draw() {}
    void releaseInstances() {}
    int ctmIndex() const { return _ctmIndex; }
    CLClumps* models() const { return _models; }

private:
    CLClumps* _models;
    int _ctmIndex;
};
