#pragma once
// One column of a table cache: its value array and where it lives in the library table.
#include <cstdint>
#include <memory>
#include <string>

#include "tables/ColumnValues.h"

class CachedColumn {
public:
    std::unique_ptr<ColumnValues> values;  // none for kind 0
    int32_t kind = kKindNone;
    std::string name;
    int32_t libraryColumn = -1;
    int32_t libraryType = -1;  // the library's column type, taken once when the column is added
};
