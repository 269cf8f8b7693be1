#pragma once
// The readable description of an aircraft table file: "key values..." lines, "#" comments.
// A description starts from a base (the "default" description), so it names only what differs.
#include <string>
#include <vector>

#include "flightmodel/AtkFile.h"

// Applies the description's lines to `file`. False with "line N: reason" on a bad line.
bool parseAtkText(const std::string& text, AtkFile& file, std::string& error);

class AeroTables;

// The checks that make a table set flyable; each failure is one line of `problems`.
bool checkFlyable(const AtkFile& file, std::vector<std::string>& problems);
// The same for the expanded grids: splines through three knots can swing, so drag, lift
// slope, maximum angle and thrust must stay positive at every grid cell.
bool checkExpandedTables(const AeroTables& tables, std::vector<std::string>& problems);
