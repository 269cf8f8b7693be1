// The component rows' storage: constant-initialised, so every owning library's filling at static
// initialisation finds it ready whatever the order of the objects.
#include "CEntity/EntityComponents.h"

#include <mutex>
#include <set>
#include <string>

#include "platform/dbg.h"

constinit EntityComponentRows entityComponents{};

void reportMissingComponentRow(const char* component) {
    static std::mutex guard;
    static std::set<std::string> reported;
    std::lock_guard<std::mutex> lock(guard);
    if (!reported.insert(component).second) return;
    plat::dbg::debugOut(std::string("entity: no ") + component +
                            " component is registered (its library is not linked); entities are built without it\n",
                        plat::log::Level::Error);
}
