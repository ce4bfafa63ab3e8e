// Where YUV becomes RGB for video pictures, measured: (a) libswscale on the worker (720p YUV 4:2:0 to
// 800 x 600 BGRA) followed by the window thread's BGRA upload and a plain textured quad, against
// (b) the window thread uploading the three planes and converting in a GLSL fragment shader while
// drawing 800 x 600. Prints milliseconds per picture for each part (medians of N pictures).
// usage: video_convert [N]
#include <epoxy/gl.h>

#include <SDL.h>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The source is a 1280 x 720 picture and the target is the 800 x 600 window. In path (a), swscale
// converts and scales in one step. In path (b), the planes are uploaded at source size and the
// linear filtering of the draw does the scaling.
constexpr int kSrcW = 1280, kSrcH = 720, kDstW = 800, kDstH = 600;

// Steady clock in milliseconds; only differences between two readings are used.
double NowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Takes a copy because it sorts. For an even count it picks the upper of the two middle values;
// for example, four samples give index 2.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Allocates storage with no data, so the timed loop measures only glTexSubImage2D into existing
// storage. The min filter must be a non-mipmap one, because with the default mipmap filter a
// texture with only level 0 is incomplete and samples as black.
GLuint Texture(GLint internal, int w, int h, GLenum format)
{
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, internal, w, h, 0, format, GL_UNSIGNED_BYTE, nullptr);
    return t;
}

// Fills the viewport in clip space. The t coordinate is flipped so that the picture's first row
// lands at the top of the screen. It draws with whatever texture, enable state and program are
// current.
void Quad()
{
    glBegin(GL_TRIANGLE_FAN);
    glTexCoord2f(0, 1); glVertex2f(-1, -1);
    glTexCoord2f(1, 1); glVertex2f(1, -1);
    glTexCoord2f(1, 0); glVertex2f(1, 1);
    glTexCoord2f(0, 0); glVertex2f(-1, 1);
    glEnd();
}

// The samplers are tied once to units 0, 1 and 2, matching the glActiveTexture loop in main.
// glUniform1i needs the program in use, hence the bracketing glUseProgram calls.
GLuint YuvProgram()
{
    const char *fragment = "#version 120\n"
                           "uniform sampler2D y, u, v;\n"
                           "void main() {\n"
                           "  vec2 c = gl_TexCoord[0].st;\n"
                           "  float Y = 1.1643 * (texture2D(y, c).r - 0.0625);\n"
                           "  float U = texture2D(u, c).r - 0.5, V = texture2D(v, c).r - 0.5;\n"
                           "  gl_FragColor = vec4(Y + 1.5958 * V, Y - 0.39173 * U - 0.81290 * V, Y + 2.017 * U, 1.0);\n"
                           "}\n";
    const char *vertex = "#version 120\nvoid main() { gl_TexCoord[0] = gl_MultiTexCoord0; gl_Position = gl_Vertex; }\n";
    GLuint vs = glCreateShader(GL_VERTEX_SHADER), fs = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(vs, 1, &vertex, nullptr);
    glShaderSource(fs, 1, &fragment, nullptr);
    glCompileShader(vs);
    glCompileShader(fs);
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "y"), 0);
    glUniform1i(glGetUniformLocation(program, "u"), 1);
    glUniform1i(glGetUniformLocation(program, "v"), 2);
    glUseProgram(0);
    return program;
}

} // namespace

int main(int argc, char **argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 60;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    // A 2.1 context fits the GLSL 120 shaders and the immediate-mode Quad.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_Window *window = SDL_CreateWindow("video_convert", 0, 0, kDstW, kDstH, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context)
        return 1;
    glViewport(0, 0, kDstW, kDstH);

    AVFrame *frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = kSrcW;
    frame->height = kSrcH;
    // With align 0 the library picks the alignment, so linesize can exceed the width; the upload's
    // GL_UNPACK_ROW_LENGTH accounts for that.
    av_frame_get_buffer(frame, 0);
    // Chroma planes are half size in both axes for 4:2:0. The pattern wraps modulo 256 through the
    // uint8_t cast.
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < (p ? kSrcH / 2 : kSrcH); ++y)
            for (int x = 0; x < (p ? kSrcW / 2 : kSrcW); ++x)
                frame->data[p][y * frame->linesize[p] + x] = uint8_t(x * 3 + y * (p + 1));
    std::vector<uint8_t> bgra(size_t(kDstW) * kDstH * 4);
    SwsContext *sws = sws_getContext(kSrcW, kSrcH, AV_PIX_FMT_YUV420P, kDstW, kDstH, AV_PIX_FMT_BGRA, SWS_BILINEAR,
                                     nullptr, nullptr, nullptr);
    GLuint rgb = Texture(GL_RGBA8, kDstW, kDstH, GL_BGRA);
    GLuint planes[3] = {Texture(GL_LUMINANCE8, kSrcW, kSrcH, GL_LUMINANCE),
                        Texture(GL_LUMINANCE8, kSrcW / 2, kSrcH / 2, GL_LUMINANCE),
                        Texture(GL_LUMINANCE8, kSrcW / 2, kSrcH / 2, GL_LUMINANCE)};
    GLuint program = YuvProgram();
    // Byte alignment keeps odd row lengths from being padded to four bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    std::vector<double> scale, upload, draw, shader;
    for (int i = 0; i < n; ++i) {
        double t = NowMs();
        // Packed BGRA uses only the first plane pointer and pitch; the other entries stay zero.
        uint8_t *out[4] = {bgra.data()};
        int pitch[4] = {kDstW * 4};
        sws_scale(sws, frame->data, frame->linesize, 0, kSrcH, out, pitch);
        scale.push_back(NowMs() - t);

        // Drains the previous iteration's shader pass and swap, so that GPU work is not billed to
        // this upload.
        glFinish();
        t = NowMs();
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, rgb);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kDstW, kDstH, GL_BGRA, GL_UNSIGNED_BYTE, bgra.data());
        // GL calls return before the work is done; glFinish makes the timing cover the finished
        // upload.
        glFinish();
        upload.push_back(NowMs() - t);
        t = NowMs();
        // No program is bound and GL_TEXTURE_2D is enabled, so this is fixed-function texturing of
        // the BGRA texture.
        Quad();
        glFinish();
        draw.push_back(NowMs() - t);

        t = NowMs();
        glUseProgram(program);
        for (int p = 0; p < 3; ++p) {
            glActiveTexture(GL_TEXTURE0 + p);
            glBindTexture(GL_TEXTURE_2D, planes[p]);
            // The row length is given in pixels; for one-byte luminance it equals linesize, so the
            // padding at each row's end is skipped.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, frame->linesize[p]);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, p ? kSrcW / 2 : kSrcW, p ? kSrcH / 2 : kSrcH, GL_LUMINANCE,
                            GL_UNSIGNED_BYTE, frame->data[p]);
        }
        // Reset so that the next BGRA upload reads tightly packed rows.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        // Unit 0 is made active again before the next iteration binds the BGRA texture.
        glActiveTexture(GL_TEXTURE0);
        Quad();
        glFinish();
        glUseProgram(0);
        shader.push_back(NowMs() - t);
        SDL_GL_SwapWindow(window);
    }
    std::printf("swscale on the worker:                 %.2f ms per picture\n", Median(scale));
    std::printf("window thread, BGRA upload:            %.2f ms per picture\n", Median(upload));
    std::printf("window thread, textured quad drawn:    %.2f ms per picture\n", Median(draw));
    std::printf("window thread, planes + YUV shader:    %.2f ms per picture\n", Median(shader));
    sws_freeContext(sws);
    av_frame_free(&frame);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
