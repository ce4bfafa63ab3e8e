// Video playback against the decode floor: plays a clip for a number of seconds in real time as the
// engine does (worker thread decoding and scaling to 800 x 600 BGRA, sound through the mixer on
// SDL's dummy output, the window thread uploading the picture due into a texture and drawing it on
// the OpenGL device offscreen), and prints dropped pictures, process CPU per second of playback and
// the window thread's CPU per frame. The peer figure (ffmpeg -f null) is measured by bench/video.
// usage: peers_video FILE SECONDS

#include "platform/audio/qim_audio.h"
#include "platform/gpu/qim_device.h"
#include "platform/gpu/qim_display_system.h"
#include "platform/media/qim_video_player.h"
#include "platform/system/qim_clock.h"
#include "platform/window/qim_window_sdl.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

using namespace qim::platform;

namespace {

constexpr uint32_t kWidth = 800, kHeight = 600;

double ThreadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double ProcessCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Vertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fputs("usage: peers_video FILE SECONDS\n", stderr);
        return 2;
    }
    const double seconds = std::atof(argv[2]);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    WindowDesc desc;
    desc.title = "peers_video";
    desc.width = int(kWidth);
    desc.height = int(kHeight);
    std::unique_ptr<CNativeWindow> window = CNativeWindow::Create(desc, nullptr);
    std::unique_ptr<CDisplaySystem> system = window ? CreateGLDisplaySystem(window.get()) : nullptr;
    std::unique_ptr<CDisplayDevice> device;
    PresentParams params;
    params.backBufferWidth = kWidth;
    params.backBufferHeight = kHeight;
    params.deviceWindow = window.get();
    params.enableAutoDepthStencil = true;
    params.autoDepthStencilFormat = Format::D24S8;
    params.presentationInterval = PresentInterval::Immediate;
    if (!system || !Succeeded(system->CreateDevice(0, DeviceKind::Hal, window.get(), VertexProcessing::Hardware, params, device))) {
        std::fputs("peers_video: no OpenGL device\n", stderr);
        return 1;
    }
    std::unique_ptr<CAudioDevice> audio = CAudioDevice::Create();
    CVideoPlayer::Options options;
    options.width = int(kWidth);
    options.height = int(kHeight);
    options.audio = audio.get();
    std::string error;
    std::unique_ptr<CVideoPlayer> player = CVideoPlayer::Open(argv[1], options, error);
    if (!player) {
        std::fprintf(stderr, "peers_video: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::unique_ptr<CDeviceTexture> texture;
    device->CreateTexture(kWidth, kHeight, 1, 0, Format::A8R8G8B8, Pool::Managed, texture);
    const Vertex quad[4] = {{0, 0, 0, 1, 0xFFFFFFFFu, 0, 0},
                            {float(kWidth), 0, 0, 1, 0xFFFFFFFFu, 1, 0},
                            {float(kWidth), float(kHeight), 0, 1, 0xFFFFFFFFu, 1, 1},
                            {0, float(kHeight), 0, 1, 0xFFFFFFFFu, 0, 1}};

    // The window thread's frame: take the picture due, upload it when it changed, draw, present;
    // paced at 60 frames a second as the display would.
    const double cpuStart = ProcessCpuSeconds();
    const uint32_t start = TimeMs();
    player->Play();
    // The video's own share (take the picture due, upload it) and the whole frame with its drawing.
    std::vector<double> shareMs, frameMs;
    int uploads = 0;
    while (double(TimeMs() - start) / 1000.0 < seconds && player->IsPlaying()) {
        const uint32_t frameStart = TimeMs();
        const double cpu = ThreadCpuMs();
        const bool changed = player->Update(0.0);
        double share = 0.0;
        if (changed && player->GetPicture()) {
            LockedRect locked;
            if (Succeeded(texture->LockRect(0, locked, nullptr, 0))) {
                const size_t row = size_t(kWidth) * 4;
                for (uint32_t y = 0; y < kHeight; ++y)
                    std::memcpy(static_cast<uint8_t *>(locked.bits) + size_t(y) * size_t(locked.pitch),
                                player->GetPicture() + y * row, row);
                texture->UnlockRect(0);
                ++uploads;
            }
        }
        share = ThreadCpuMs() - cpu;
        device->Clear(kClearTarget | kClearZBuffer, 0xFF000000u, 1.0f, 0);
        device->BeginScene();
        device->SetRenderState(RenderState::ZEnable, 0);
        device->SetRenderState(RenderState::Lighting, 0);
        device->SetTexture(0, texture.get());
        device->SetFVF(fvf::kXyzRhw | fvf::kDiffuse | fvf::kTex1);
        device->DrawPrimitiveUP(PrimitiveType::TriangleFan, 2, quad, sizeof(Vertex));
        device->EndScene();
        device->Present();
        if (changed) {
            shareMs.push_back(share);
            frameMs.push_back(ThreadCpuMs() - cpu);
        }
        const uint32_t spent = TimeMs() - frameStart;
        if (spent < 16)
            SleepMs(16 - spent);
    }
    const double played = double(TimeMs() - start) / 1000.0;
    const double cpu = ProcessCpuSeconds() - cpuStart;
    auto at = [](std::vector<double> v, size_t percent) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() * percent / 100];
    };
    std::printf("played %.1f s, %d pictures shown, %llu dropped, CPU %.3f s per second of playback, "
                "window thread per picture: video's share %.2f ms median (%.2f ms 95th percentile), "
                "whole frame with drawing and present %.2f ms median\n",
                played, uploads, static_cast<unsigned long long>(player->GetDroppedFrames()), cpu / played,
                at(shareMs, 50), at(shareMs, 95), at(frameMs, 50));
    return 0;
}
