#pragma once
#include "platform/scene/Component.h"

// Clips the drawing and the touches of everything below this object to its
// rectangle on screen (the box around it when it is rotated).
class RectMask : public Component {};
