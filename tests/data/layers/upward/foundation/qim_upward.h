#pragma once
// A foundation header that reaches up: the layering check must name this line.
#include "platform/system/qim_assert.h"
#include "presentation/qim_world.h"
