#pragma once
// The exported frame and scroll-bar handles live with the rest of the skinning interface.
#include "ui/SkinExports.h"
