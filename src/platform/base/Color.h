#pragma once
#include <glm/vec4.hpp>

// RGBA, four float channels in [0, 1].
using Color = glm::vec4;
