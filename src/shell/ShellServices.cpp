#include "shell/ShellServices.h"

namespace {
ShellServices defaults;
ShellServices* installed = nullptr;
}  // namespace

ShellServices& shellServices() { return installed ? *installed : defaults; }
void setShellServices(ShellServices* services) { installed = services; }
