#include "platform/physics/PhysicsActor.h"

// The object goes before the shapes and motion state it points at (member order).
PhysicsActor::~PhysicsActor() = default;
