#pragma once
// The shell's modal preferences dialog. Its pages come with the preferences screens' own work;
// until then the modal run changes nothing and answers Cancel.
class ShellWnd;

class dlgPref {
public:
    explicit dlgPref(ShellWnd& owner) : _owner(owner) {}
    int doModal();
    ShellWnd& owner() const { return _owner; }

private:
    ShellWnd& _owner;
};
