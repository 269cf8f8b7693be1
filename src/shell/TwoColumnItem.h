#pragma once
// A list item with a first-column text before its own (the mission log's time).
#include <string>

#include "ui/SkinItem.h"

class TwoColumnItem : public SkinItem {
public:
    std::string firstColumn;
};
