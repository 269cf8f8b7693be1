#pragma once
// The skinned dialog that asks for one line of text (a session name, an address, a callsign):
// a background that carries the question, an edit field of at most 20 characters, OK and
// Cancel. Its look comes from one section of the calling screen's layout file.
#include <string>

#include "app/AppWindow.h"
#include "ui/SkinBitmap.h"
#include "ui/SkinButton.h"
#include "ui/SkinEdit.h"

class InputDlg : public AppWindow {
public:
    static constexpr int kEditId = 100, kOkId = 101, kCancelId = 102;
    static constexpr int kTextLimit = 20;

    InputDlg(std::string iniFile, std::string section);
    // Drops the input events queued while the dialog was open, so keys typed into it do not
    // reach the game.
    ~InputDlg() override;
    InputDlg(const InputDlg&) = delete;
    InputDlg& operator=(const InputDlg&) = delete;

    // Shows the dialog modally with the value in its field; the session's keep-alive runs in
    // its loop. True after OK with the edited text written into value; after Cancel false and
    // value as it was.
    bool run(const std::string& prompt, std::string& value);
    // Ends the loop as OK or Cancel would.
    void end(bool ok);

    // The dialog whose loop runs now (none outside run).
    static InputDlg* running();

    const std::string& section() const { return _section; }
    const std::string& value() const { return _value; }
    SkinEdit& edit() { return _edit; }
    SkinButton& okButton() { return _ok; }
    SkinButton& cancelButton() { return _cancel; }
    const plat::ui::Rect& promptRect() const { return _rectStaticText; }
    const SkinBitmap& background() const { return _background; }

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

private:
    // Builds the controls; false (a dialog of zero size without controls) when the prompt's
    // rectangle is missing.
    bool initDialog();
    void paint();
    void closeWindow();

    std::string _iniFile, _section;
    SkinBitmap _background;
    plat::ui::Rect _rectStaticText;
    std::string _prompt, _value;
    SkinButton _ok, _cancel;
    SkinEdit _edit;
    bool _ended = false, _accepted = false;
};
