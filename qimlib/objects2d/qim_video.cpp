/*
 * Plays a video file as a screen quad. OpenPlayer builds a CVideoPlayer: with sound on a real
 * clock, or decoding on demand without sound when the world's clock is simulated. Update feeds the
 * player the elapsed clock time, reopens it when the clock mode changes and runs the end method
 * when the clip ends. Render copies each new picture into a texture and draws the quad. Playing
 * requires wantsPlay_ and no presentation pause; ApplyPlayState applies this after each change and
 * each reopening.
 */
#include "objects2d/qim_video.h"

#include "foundation/qim_message.h"
#include "foundation/qim_method.h"
#include "frame/qim_3ddevice.h"
#include "frame/qim_mmdevices.h"
#include "frame/qim_world_base.h"
#include "platform/audio/qim_audio.h"
#include "platform/media/qim_video_player.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace qim::platform;

CVideo::CVideo(CWorldBase *world) : CObject2D(world) {}

CVideo::~CVideo()
{
    // The player's worker and sound go before the texture it fills.
    player_.reset();
    texture_.reset();
}

bool CVideo::Load(const std::string &path)
{
    path_ = path;
    player_.reset();
    texture_.reset();
    // A simulated clock at load time opens the player on demand.
    if (!OpenPlayer(world_ && world_->IsClockSimulated()))
        return false;
    return true;
}

bool CVideo::OpenPlayer(bool onDemand)
{
    CVideoPlayer::Options options;
    options.width = width_;
    options.height = height_;
    options.onDemand = onDemand;
    options.audio = onDemand ? nullptr : GetSoundDevice();
    std::string error;
    player_ = CVideoPlayer::Open(path_, options, error);
    onDemand_ = onDemand;
    // The texture is dropped because the new player's picture size may differ.
    texture_.reset();
    if (!player_) {
        ShowMessage("Can't play video: %s (%s)", path_.c_str(), error.c_str());
        return false;
    }
    // Stored settings are applied to each new player.
    player_->SetLooping(looping_);
    SetVolume(volume_);
    // The first Update after opening counts no time from before it.
    lastClock_ = world_ ? world_->GetClockTime() : 0.0;
    ApplyPlayState();
    return true;
}

void CVideo::SetSize(int width, int height)
{
    width_ = std::max(0, width);
    height_ = std::max(0, height);
}

// An explicit size wins; otherwise the player's size, or 0 without a player.
int CVideo::GetWidth() const { return width_ > 0 ? width_ : player_ ? player_->GetWidth() : 0; }
int CVideo::GetHeight() const { return height_ > 0 ? height_ : player_ ? player_->GetHeight() : 0; }

void CVideo::SetLooping(bool looping)
{
    looping_ = looping;
    if (player_)
        player_->SetLooping(looping);
}

void CVideo::SetVolume(int volume)
{
    volume_ = std::clamp(volume, 0, 100);
    if (!player_)
        return;
    // Percent of the amplitude, in hundredths of a decibel.
    const int32_t hundredths = volume_ == 0 ? kVolumeMin : int32_t(std::lround(2000.0 * std::log10(volume_ / 100.0)));
    player_->SetVolume(std::clamp(hundredths, kVolumeMin, kVolumeMax));
}

void CVideo::ApplyPlayState()
{
    if (!player_)
        return;
    if (wantsPlay_ && !presentationPaused_) {
        // The clock resets on resuming, so paused time is not counted as elapsed.
        lastClock_ = world_ ? world_->GetClockTime() : 0.0;
        player_->Play();
    } else {
        player_->Pause();
    }
}

void CVideo::Play()
{
    wantsPlay_ = true;
    ApplyPlayState();
}

void CVideo::Pause()
{
    wantsPlay_ = false;
    ApplyPlayState();
}

void CVideo::Stop()
{
    wantsPlay_ = false;
    if (player_)
        player_->Stop();
}

void CVideo::SetPresentationPaused(bool paused)
{
    presentationPaused_ = paused;
    ApplyPlayState();
}

void CVideo::Update()
{
    if (!player_)
        return;
    // A render on a simulated clock decodes each picture when it is due instead of racing a thread.
    const bool simulated = world_ && world_->IsClockSimulated();
    // Failing to reopen leaves no player, so later Updates return early.
    if (simulated != onDemand_ && !OpenPlayer(simulated))
        return;
    const double now = world_ ? world_->GetClockTime() : 0.0;
    // A clock that goes back counts as no time.
    const double elapsed = std::max(0.0, now - lastClock_);
    lastClock_ = now;
    // The flag stays set until Render uploads the picture.
    if (player_->Update(elapsed))
        pictureChanged_ = true;
    if (player_->TakeEnded()) {
        // Cleared so the next ApplyPlayState does not restart the ended clip.
        wantsPlay_ = false;
        if (endMethod_)
            endMethod_->Execute();
    }
}

double CVideo::GetPictureTime() const { return player_ ? player_->GetPictureTime() : -1.0; }
uint64_t CVideo::GetDroppedFrames() const { return player_ ? player_->GetDroppedFrames() : 0; }

void CVideo::Render()
{
    C3DDevice *wrapper = world_ ? world_->GetDevice() : nullptr;
    CDisplayDevice *device = wrapper ? wrapper->GetDevice() : nullptr;
    if (!device)
        return;
    const uint8_t *picture = player_ ? player_->GetPicture() : nullptr;
    // The texture takes the decoded picture's size, and the picture is flagged so it is uploaded
    // into the new texture.
    if (picture && !texture_) {
        if (device->CreateTexture(uint32_t(player_->GetWidth()), uint32_t(player_->GetHeight()), 1, 0, Format::A8R8G8B8,
                                  Pool::Managed, texture_) != Result::Ok)
            texture_.reset();
        pictureChanged_ = true;
    }
    if (picture && texture_ && pictureChanged_) {
        LockedRect locked;
        if (texture_->LockRect(0, locked, nullptr, 0) == Result::Ok) {
            const size_t row = size_t(player_->GetWidth()) * 4;
            auto *to = static_cast<uint8_t *>(locked.bits);
            // Four bytes per pixel: one copy when the pitch matches a row, otherwise row by row.
            if (size_t(locked.pitch) == row) {
                std::memcpy(to, picture, row * size_t(player_->GetHeight()));
            } else {
                for (int y = 0; y < player_->GetHeight(); ++y)
                    std::memcpy(to + size_t(y) * size_t(locked.pitch), picture + size_t(y) * row, row);
            }
            texture_->UnlockRect(0);
            // Cleared only after a successful lock, so a failed lock is retried next frame.
            pictureChanged_ = false;
        }
    }
    const float left = position_.x;
    const float top = position_.y;
    const float right = left + float(GetWidth());
    const float bottom = top + float(GetHeight());
    // A zero width or height draws nothing.
    if (right <= left || bottom <= top)
        return;
    // Blank (black) until the first picture, and for a clip that cannot be played.
    const bool textured = picture && texture_;
    // A white vertex colour leaves the texels as they are.
    const uint32_t colour = textured ? 0xFFFFFFFFu : 0xFF000000u;
    quad_[0] = {left, top, 0.0f, 1.0f, colour, 0.0f, 0.0f};
    quad_[1] = {right, top, 0.0f, 1.0f, colour, 1.0f, 0.0f};
    quad_[2] = {right, bottom, 0.0f, 1.0f, colour, 1.0f, 1.0f};
    quad_[3] = {left, bottom, 0.0f, 1.0f, colour, 0.0f, 1.0f};
    // The worker already scaled the picture to the size drawn: texels map onto pixels one to one.
    device->SetSamplerState(0, SamplerState::MinFilter, uint32_t(TextureFilter::Point));
    device->SetSamplerState(0, SamplerState::MagFilter, uint32_t(TextureFilter::Point));
    device->SetRenderState(RenderState::AlphaBlendEnable, 0);
    device->SetRenderState(RenderState::AlphaTestEnable, 0);
    // A background must not hide what the 3D scene draws after it.
    device->SetRenderState(RenderState::ZWriteEnable, background_ ? 0 : 1);
    device->SetTexture(0, textured ? texture_.get() : nullptr);
    device->SetTextureStageState(0, TextureStageState::TexCoordIndex, 0);
    device->SetRenderState(RenderState::FillMode, uint32_t(FillMode::Solid));
    device->SetVertexShader(nullptr);
    device->SetFVF(fvf::kXyzRhw | fvf::kDiffuse | fvf::kTex1);
    device->DrawPrimitiveUP(PrimitiveType::TriangleFan, 2, quad_, sizeof(CSpriteVertex));
    // Z writes and the texture are reset for the draws that follow.
    device->SetRenderState(RenderState::ZWriteEnable, 1);
    device->SetTexture(0, nullptr);
}
