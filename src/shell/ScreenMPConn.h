#pragma once
// The multiplayer connection screen (26, 27): the transport, the callsign the others see,
// hosting a session or joining one from the list or by address, who has joined, and the host's
// Start that takes everyone to the all-out-war lobby. It reaches the session only through the
// lobby services.
#include <cstdint>
#include <string>
#include <vector>

#include "shell/LobbyServices.h"
#include "shell/ScreenBase.h"
#include "shell/SessionItem.h"
#include "shell/SessionListBox.h"
#include "ui/SkinButton.h"
#include "ui/SkinEdit.h"
#include "ui/SkinItem.h"
#include "ui/SkinListBox.h"

class ScreenMPConn : public ScreenBase {
public:
    static constexpr int kAddressEditId = 1, kListId = 1108;
    static constexpr int kCallsignId = 1101, kHostId = 1102, kJoinId = 1103, kJoinByIpId = 1104, kStartId = 1105,
                         kTcpId = 1111, kIpxId = 1112;
    static constexpr int kTcp = 3, kIpx = 2;
    static constexpr uint32_t kHostAnswer = 2524, kJoinAnswer = 2525, kJoinByIpAnswer = 2526, kBadAddressAnswer = 2527;
    enum JoinState { Idle = 0, Waiting = 1, Failed = 2 };

    ScreenMPConn(ShellWnd& shell, int id);
    ~ScreenMPConn() override;

    bool activate() override;
    void update() override;
    bool onButton(int id, int code) override;
    bool onListSelect(int id, int code) override { return (void)id, (void)code, true; }
    bool onAppMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    bool isReturnTarget() override { return false; }

    void refreshSessions();
    void refreshPlayers();
    void updateButtons();
    void pollJoinByIP();
    void onHost();
    void onJoin();
    void onJoinByIP();
    void onCallsign();

    // The values kept for the program's run: callsign, session name, address and transport.
    static const std::string& keptCallsign();
    static const std::string& keptSessionName();
    static const std::string& keptAddress();
    static int keptProtocol();
    // As at start-up (a new run of the program; tests).
    static void resetKeptValues();

    SkinEdit& addressEdit() { return _addressEdit; }
    SessionListBox& sessionList() { return _sessionList; }
    SkinListBox& joinersList() { return _joinersList; }
    const SessionItem& sessionItem(int i) const { return _sessionItems[size_t(i)]; }
    SkinButton& button(int id);
    int joinState() const { return _joinState; }
    bool chatShown() const { return _chatShown; }
    bool transportLost() const { return _transportLost; }

private:
    bool callsignUnset() const;
    // Over TCP/IP the lobby may refuse to start a session; nothing is asked then.
    bool mayStart() const;
    // The box of a lobby failure: 11 (asked again through the answer message), a numbered box
    // of the table, or the failure's own text. False when there was no failure.
    bool report(const LobbyResult& r, uint32_t alreadyConnectedAnswer);
    void askQuitFirst(uint32_t answer);
    void onTransportChecked(int code);
    void loseTransport(const LobbyResult& r);

    SkinEdit _addressEdit;
    SessionItem _sessionLook;
    SessionListBox _sessionList;
    SkinItem _joinerLook;
    SkinListBox _joinersList;
    SkinButton _callsign, _host, _join, _joinByIp, _start, _tcp, _ipx;

    // Buffers kept from pass to pass: the list holds pointers into the items.
    std::vector<LobbySessionRow> _sessionRows;
    int _sessionCount = 0;
    std::vector<SessionItem> _sessionItems;
    std::vector<LobbyPlayerRow> _playerRows;
    std::vector<SkinItem> _joinerItems;
    std::string _remembered;

    int _joinState = Idle;
    uint32_t _joinWaitStart = 0;
    bool _chatShown = false;
    // The chosen transport went away: shown once a visit; Host and both joins wait for it.
    bool _transportLost = false, _lossShown = false;
};
