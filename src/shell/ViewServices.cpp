#include "shell/ViewServices.h"

namespace {
ViewServices*& installed() {
    static ViewServices* services = nullptr;
    return services;
}
}  // namespace

ViewServices& viewServices() {
    // Never destroyed: a screen torn down while statics end (a host kept in a static) still asks.
    static ViewServices* const defaults = new ViewServices;
    ViewServices* s = installed();
    return s ? *s : *defaults;
}

void setViewServices(ViewServices* services) { installed() = services; }
