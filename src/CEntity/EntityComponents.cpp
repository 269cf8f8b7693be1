// The one error line of a component row an entity kind was built without.
#include "CEntity/EntityComponents.h"

#include <mutex>
#include <set>
#include <string>

#include "platform/dbg.h"

void reportMissingComponentRow(const char* component) {
    static std::mutex guard;
    static std::set<std::string> reported;
    std::lock_guard<std::mutex> lock(guard);
    if (!reported.insert(component).second) return;
    plat::dbg::debugOut(std::string("entity: no ") + component +
                            " component is registered (its library is not linked); entities are built without it\n",
                        plat::log::Level::Error);
}
