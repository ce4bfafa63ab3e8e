// The peer of the start-up and idle comparisons: the least an SDL2 + OpenGL program does to show an
// 800 x 600 window like the demo's.
// usage: minimal_gl startup [PICTURE] [--sound]
//                                      presents one grey frame (or PICTURE as one textured quad), then
//                                      waits for Escape (or close); with --sound it also plays silence
//                                      through SDL's audio output as the demo opens it (22050 Hz,
//                                      stereo, 16 bits, 512-frame blocks) and closes it at the exit
//        minimal_gl idle PICTURE HZ S  draws PICTURE (JPEG) as one textured quad every frame, paced to HZ by
//                                      sleeping, for S seconds; prints "frames N cpu_ms C"
#include <epoxy/gl.h>

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <turbojpeg.h>
#include <vector>

namespace {

double CpuMs()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return (double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

bool EscapeOrQuit()
{
    SDL_Event event;
    while (SDL_PollEvent(&event))
        if (event.type == SDL_QUIT || (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE))
            return true;
    return false;
}

// A JPEG file as BGRA rows; false when it cannot be read.
bool ReadJpeg(const char *path, int &width, int &height, std::vector<unsigned char> &pixels)
{
    std::FILE *file = std::fopen(path, "rb");
    if (!file)
        return false;
    std::vector<unsigned char> bytes;
    unsigned char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
    tjhandle jpeg = tjInitDecompress();
    int subsampling = 0, colorspace = 0;
    bool ok = jpeg && tjDecompressHeader3(jpeg, bytes.data(), bytes.size(), &width, &height, &subsampling,
                                          &colorspace) == 0;
    if (ok) {
        pixels.resize(size_t(width) * size_t(height) * 4);
        ok = tjDecompress2(jpeg, bytes.data(), bytes.size(), pixels.data(), width, width * 4, height, TJPF_BGRA, 0) == 0;
    }
    if (jpeg)
        tjDestroy(jpeg);
    return ok;
}

// Uploads PICTURE as the texture of a window-filling quad; 0 when it cannot be read.
GLuint LoadPictureQuad(const char *picture)
{
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;
    if (!ReadJpeg(picture, width, height, pixels)) {
        std::fprintf(stderr, "minimal_gl: cannot read %s\n", picture);
        return 0;
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    glEnable(GL_TEXTURE_2D);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 800, 600, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    return texture;
}

void DrawPictureQuad()
{
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex2f(0, 0);
    glTexCoord2f(1, 0), glVertex2f(800, 0);
    glTexCoord2f(1, 1), glVertex2f(800, 600);
    glTexCoord2f(0, 1), glVertex2f(0, 600);
    glEnd();
}

// Without a picture the frame is a clear alone; with one, the first draw also pays for the driver's
// shader compile, as any program that shows a picture does.
int Startup(SDL_Window *window, const char *picture)
{
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    GLuint texture = 0;
    if (picture) {
        texture = LoadPictureQuad(picture);
        if (!texture)
            return 1;
        DrawPictureQuad();
    } else {
        glClear(GL_COLOR_BUFFER_BIT);
    }
    SDL_GL_SwapWindow(window);
    SDL_Event event;
    while (SDL_WaitEvent(&event))
        if (event.type == SDL_QUIT || (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE))
            break;
    if (texture)
        glDeleteTextures(1, &texture);
    return 0;
}

int Idle(SDL_Window *window, const char *picture, double hz, double seconds)
{
    const GLuint texture = LoadPictureQuad(picture);
    if (!texture)
        return 1;

    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / hz));
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    const double cpuStart = CpuMs();
    auto deadline = start;
    long frames = 0;
    while (Clock::now() < end && !EscapeOrQuit()) {
        DrawPictureQuad();
        SDL_GL_SwapWindow(window);
        ++frames;
        deadline += period;
        const auto now = Clock::now();
        if (deadline > now)
            std::this_thread::sleep_until(deadline);
        else
            deadline = now; // behind: start a new schedule rather than rush
    }
    std::printf("frames %ld cpu_ms %.1f\n", frames, CpuMs() - cpuStart);
    glDeleteTextures(1, &texture);
    return 0;
}

void Silence(void *, Uint8 *stream, int length) { SDL_memset(stream, 0, size_t(length)); }

} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    const bool sound = mode == "startup" && argc > 2 && std::string(argv[argc - 1]) == "--sound";
    if (sound)
        --argc;
    if (!(mode == "startup" && argc <= 3) && !(mode == "idle" && argc == 5)) {
        std::fputs("usage: minimal_gl startup [PICTURE] [--sound] | idle PICTURE HZ SECONDS\n", stderr);
        return 2;
    }
    if (SDL_Init(SDL_INIT_VIDEO | (sound ? SDL_INIT_AUDIO : 0)) != 0) {
        std::fprintf(stderr, "minimal_gl: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_Window *window = SDL_CreateWindow("MinimalGL", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 800, 600,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    SDL_AudioDeviceID audio = 0;
    if (sound) {
        SDL_AudioSpec want {};
        want.freq = 22050;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 512;
        want.callback = Silence;
        SDL_AudioSpec have {};
        audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (audio != 0)
            SDL_PauseAudioDevice(audio, 0);
    }
    int status = 1;
    if (context && (!sound || audio)) {
        SDL_GL_SetSwapInterval(0);
        if (mode == "startup")
            status = Startup(window, argc == 3 ? argv[2] : nullptr);
        else
            status = Idle(window, argv[2], std::atof(argv[3]), std::atof(argv[4]));
    } else {
        std::fprintf(stderr, "minimal_gl: %s\n", SDL_GetError());
    }
    if (context)
        SDL_GL_DeleteContext(context);
    if (audio)
        SDL_CloseAudioDevice(audio);
    if (window)
        SDL_DestroyWindow(window);
    SDL_Quit();
    return status;
}
