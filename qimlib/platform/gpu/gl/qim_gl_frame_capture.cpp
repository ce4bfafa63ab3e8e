// epoxy must come before SDL so that SDL's own GL declarations stay out.
#include <epoxy/gl.h>

#include "platform/gpu/gl/qim_gl_frame_capture.h"

namespace qim::platform {

Result CopyFramebufferToTexture(uint32_t framebuffer, uint32_t width, uint32_t height, uint32_t texture)
{
    if (framebuffer == 0 || texture == 0 || width == 0 || height == 0)
        return Result::InvalidCall;
    GLint readBefore = 0, textureBefore = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readBefore);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &textureBefore);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(framebuffer));
    glBindTexture(GL_TEXTURE_2D, GLuint(texture));
    // Both keep their rows top first, so the copy needs no flip; it stays on the graphics card.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, GLsizei(width), GLsizei(height));
    glBindTexture(GL_TEXTURE_2D, GLuint(textureBefore));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readBefore));
    return glGetError() == GL_NO_ERROR ? Result::Ok : Result::Fail;
}

} // namespace qim::platform
