/*
 * Registers both components and binds each Settings field to its name in content.
 */
#include "platform/scene/TestComponents.h"

// No fields to bind, but the type still gets registered.
REGISTER_COMPONENT(Recorder) {}
REGISTER_COMPONENT(Settings) {
  t.field("count", &Settings::count);
  t.field("speed", &Settings::speed);
  t.field("flag", &Settings::flag);
  t.field("label", &Settings::label);
  t.field("offset", &Settings::offset);
  t.field("tint", &Settings::tint);
  t.field("list", &Settings::list);
  t.field("target", &Settings::target);
  t.field("peer", &Settings::peer);
}
