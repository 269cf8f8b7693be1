#include "shell/ScreenCampaign.h"

ScreenCampaign::ScreenCampaign(ShellWnd& shell, int id) : ScreenBase(shell) { screenId = id; }
