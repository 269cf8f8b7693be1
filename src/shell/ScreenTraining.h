#pragma once
// The training screens 1 to 3: a mission list of one training set with the chosen mission's
// picture, and (not for Red Flag, 3) the aircraft to fly it with. The last aircraft chosen is
// offered first again, on any training screen.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shell/ScreenMissionList.h"
#include "ui/SkinItem.h"
#include "ui/SkinListBox.h"

class ScreenTraining : public ScreenMissionList {
public:
    static constexpr int kJetsList = 409;
    ScreenTraining(ShellWnd& shell, int set);
    ~ScreenTraining() override;
    bool activate() override;
    bool onListSelect(int id, int code) override;
    void fillAircraftList(const std::string& missionEntry);

    static std::string& lastAircraft();
    static const char* missionSetOf(int screenId);

    const std::string& missionSet() const { return _category; }
    SkinListBox& missionList() { return _list; }
    SkinListBox& jetsList() { return _jetsList; }
    SkinButton& flyButton() { return _loadButton; }
    // The mission picture shown in the information pane; empty when none.
    const std::string& pictureShown() const { return _pictureFile; }

private:
    SkinListBox _jetsList;
    SkinItem _jetLook;
    std::vector<std::unique_ptr<SkinItem>> _jetRows;
    std::vector<std::pair<std::string, std::string>> _jetChoices;
    std::string _pictureFile;
};
