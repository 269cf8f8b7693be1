#include "CockpitRender/RenderBridge.h"

RenderBridge::RenderBridge() = default;
RenderBridge::~RenderBridge() = default;
