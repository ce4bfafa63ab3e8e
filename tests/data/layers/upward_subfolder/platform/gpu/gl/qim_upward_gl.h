// A backend file in a subfolder reaching up to the top layer.
#pragma once

#include "presentation/qim_world.h"
