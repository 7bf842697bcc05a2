/*
 * Keeps one process-wide window factory; without it create() returns null.
 */
#include "app/FrontEnd.h"

namespace {
FrontEnd::Factory g_factory = nullptr;
}

void FrontEnd::setFactory(Factory f) { g_factory = f; }
std::unique_ptr<FrontEnd> FrontEnd::create() { return g_factory ? g_factory() : nullptr; }
