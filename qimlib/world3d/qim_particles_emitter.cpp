#include "world3d/qim_particles_emitter.h"

#include "platform/system/qim_assert.h"

CParticlesEmitter::CParticlesEmitter(CWorldBase *world) : CObject3D(world, 0) {}

void CParticlesEmitter::SetPosition(float x, float y, float z)
{
    CObject3D::SetPosition(x, y, z);
    centre_ = {x, y, z};
}

void CParticlesEmitter::SetBoxWidth(float width)
{
    width_ = width;
    halfWidth_ = width / 2;
}

void CParticlesEmitter::SetBoxHeight(float height)
{
    height_ = height;
    halfHeight_ = height / 2;
}

void CParticlesEmitter::SetBoxDepth(float depth)
{
    depth_ = depth;
    halfDepth_ = depth / 2;
}

void CParticlesEmitter::SetLifeTime(float lifeTime)
{
    QIM_ASSERT(lifeTime > 0);
    lifeTime_ = lifeTime;
    remainingLife_ = lifeTime;
    endless_ = 0;
    // A life already spent (a release build past the assertion) emits nothing.
    active_ = lifeTime > 0 ? 1 : 0;
}

void CParticlesEmitter::Update()
{
    if (endless_ || remainingLife_ <= 0)
        return;
    remainingLife_ -= GetFrameDelta();
    // A life that runs out exactly at a frame ends too; otherwise the emitter would never stop.
    if (remainingLife_ <= 0)
        active_ = 0;
}
