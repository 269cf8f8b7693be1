#include "shell/ViewServices.h"

namespace {
ViewServices*& installed() {
    static ViewServices* services = nullptr;
    return services;
}
}  // namespace

ViewServices& viewServices() {
    static ViewServices defaults;
    ViewServices* s = installed();
    return s ? *s : defaults;
}

void setViewServices(ViewServices* services) { installed() = services; }
