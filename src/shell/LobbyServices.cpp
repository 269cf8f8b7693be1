/*
 * Keeps the current lobby services as a plain pointer that owns nothing, so an installed object
 * must live until it is replaced or reset.
 */
#include "shell/LobbyServices.h"

#include "platform/video/ui.h"
#include "shell/ShellServices.h"

namespace {
LobbyServices defaults;
LobbyServices* installed = nullptr;
}  // namespace

LobbyServices& lobbyServices() { return installed ? *installed : defaults; }
void setLobbyServices(LobbyServices* services) { installed = services; }

void LobbyServices::showTextBox(const std::string& text) {
    plat::ui::messageBox(shellServices().mainWindow(), text, "", plat::ui::MB_OK);
}
