#pragma once
// Reads a written image back through the renderer's readers and compares it with its recipe.
#include <string>

#include "Recipe.h"

namespace imggen {

bool checkImage(const Recipe& r, const std::string& bytes, std::string& why);

}  // namespace imggen
