#pragma once
// The modal dialog in which a new pilot is named: Name and Callsign over a skinned background,
// OK only when both pass the checks.
#include <string>
#include <vector>

#include "app/AppWindow.h"
#include "ui/SkinBitmap.h"
#include "ui/SkinButton.h"
#include "ui/SkinEdit.h"

class NewPilotDlg : public AppWindow {
public:
    static constexpr int kCancel = 1220, kClose = 1221, kOk = 1222, kCallsign = 1223, kName = 1224;
    // The names of the pilots there are (the owner's list).
    explicit NewPilotDlg(std::vector<std::string> existingNames);
    ~NewPilotDlg() override;
    bool create();
    int doModal();
    // OK pressed with these texts: the message number of the first failing check (0: all pass)
    // and which field then gets the focus (true: the Callsign field).
    static int check(const std::string& name, const std::string& callsign, const std::vector<std::string>& existing,
                     bool& focusCallsign);
    // The OK step on the fields' texts; true when the dialog ends with OK.
    bool onOk();
    void end(int result);

    const std::string& name() const { return _name; }
    const std::string& callsign() const { return _callsign; }
    int result() const { return _result; }
    SkinEdit& nameEdit() { return _nameEdit; }
    SkinEdit& callsignEdit() { return _callsignEdit; }

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

private:
    std::vector<std::string> _existing;
    SkinBitmap _background;
    SkinButton _cancel, _close, _ok;
    SkinEdit _callsignEdit, _nameEdit;
    std::string _name, _callsign;
    bool _tabToCallsign = false;
    uintptr_t _keyHook = 0;
    bool _ended = false;
    int _result = 0;
};
