#pragma once
// Envelopes and motions read from entity scripts ("envelope" with "key" children, "motion").

#include "foundation/qim_envelope.h"
#include "world3d/qim_motion.h"

#include <memory>

class CEntity;

std::unique_ptr<CEnvelope> ReadEnvelope(const CEntity &entity);
std::unique_ptr<CMotion> ReadMotion(const CEntity &entity);
