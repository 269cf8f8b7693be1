#pragma once
// What the cockpit systems learn of a cockpit's layout. The layout files belong to the cockpit's
// drawing side, which stands above the cockpit systems, so that side registers the reader the
// cockpit asks at start and reset.

#include <cstdint>
#include <string>

// How many displays the cockpit has, whether its second (right) display is one of them, and the
// name of its folder.
struct CockpitDescription {
    int32_t displayCount = 3;
    int32_t secondDisplay = 1;
    std::string name;
};

// Fills `out` for cockpit `index`; false, with `out` untouched, when it cannot be read.
using CockpitDescriptionReader = bool (*)(int index, CockpitDescription& out);

void setCockpitDescriptionReader(CockpitDescriptionReader reader);
CockpitDescriptionReader cockpitDescriptionReader();
