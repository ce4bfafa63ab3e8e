/*
 * Stores the one global, unowned receiver that 2D objects report their events to.
 */
#include "objects2d/qim_object_events.h"

namespace {
CObjectEvents *g_events = nullptr;
}

void SetObjectEvents(CObjectEvents *events) { g_events = events; }
CObjectEvents *GetObjectEvents() { return g_events; }
