/*
 * Keeps each memory texture mirrored in a GL texture object, sending pixels only when they are
 * needed. The constructor creates the GL name and registers it in the shared table. Level 0
 * reaches GL through OnLevelChanged(0), Upload or, as storage without pixels, DefineTop. The
 * smaller levels are sent only by Upload(true), and only after that do writes to them go straight
 * to GL. CGLSurface counts successful unlocks, and CGLTextures creates both kinds and finds live
 * textures by name for a draw.
 */
#include "platform/gpu/gl/qim_gl_textures.h"

namespace qim::platform {

namespace {

// How GL keeps a texture's pixels. 8-bit RGBA is asked for unsized, so that the driver may keep the
// BGRA bytes as given and upload them as a plain copy instead of swapping every pixel's channels.
GLint StorageOf(const GLFormat &gl) { return gl.internalFormat == GL_RGBA8 ? GL_RGBA : gl.internalFormat; }

} // namespace

CGLTexture::CGLTexture(std::shared_ptr<GLContextState> context, std::shared_ptr<GLTextureTable> table,
                       uint32_t width, uint32_t height, uint32_t levels, Format format, Pool pool)
    : CMemoryTexture(width, height, levels, format, pool), context_(std::move(context)), table_(std::move(table))
{
    GLFormat gl {};
    // If the format has no GL equivalent or the context cannot be made current, name_ stays 0,
    // which CreateTexture reports as OutOfVideoMemory.
    if (!GLFormatOf(format, gl) || !MakeGLCurrent(*context_))
        return;
    glGenTextures(1, &name_);
    ++context_->textureEpoch;
    table_->live[name_] = this;
    glBindTexture(GL_TEXTURE_2D, name_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // MAX_LEVEL 0 keeps the texture complete with only level 0 defined, so it can be sampled
    // before any smaller level exists.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    // A texture with a single level has no chain to send, so it counts as done from the start.
    mipsUploaded_ = GetLevelCount() <= 1;
}

CGLTexture::~CGLTexture()
{
    // The texture leaves the table even when the context cannot be made current, so a stage still
    // holding the name no longer reaches this object.
    if (name_)
        table_->live.erase(name_);
    if (name_ && MakeGLCurrent(*context_)) {
        glDeleteTextures(1, &name_);
        ++context_->textureEpoch;
    }
}

void CGLTexture::DefineTop()
{
    GLFormat gl {};
    // When top_ is set, Upload does not overwrite level 0 with the memory copy, so pixels copied
    // in on the graphics card survive.
    if (top_ || !name_ || !GLFormatOf(Level(0).GetFormat(), gl))
        return;
    GLint previous = 0;
    // The caller's binding is saved and restored, because this may run in the middle of other
    // state.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, name_);
    glTexImage2D(GL_TEXTURE_2D, 0, StorageOf(gl), GLsizei(Level(0).Width()), GLsizei(Level(0).Height()), 0,
                 gl.format, gl.type, nullptr);
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    top_ = true;
}

void CGLTexture::Upload(bool mips)
{
    GLFormat gl {};
    // There is nothing to do once level 0 is in GL and either the chain is sent too or the draw
    // does not sample it.
    if ((top_ && (mipsUploaded_ || !mips)) || !name_ || !GLFormatOf(Level(0).GetFormat(), gl))
        return;
    glBindTexture(GL_TEXTURE_2D, name_);
    // Rows are read with no end padding. With the default alignment of 4, a 3-pixel R5G6B5 row of
    // 6 bytes would be read as 8.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (!top_)
        UploadTop(gl);
    if (mipsUploaded_ || !mips)
        return;
    for (uint32_t i = 1; i < GetLevelCount(); ++i) {
        const CPixelBlock &level = Level(i);
        glTexImage2D(GL_TEXTURE_2D, GLint(i), StorageOf(gl), GLsizei(level.Width()), GLsizei(level.Height()), 0,
                     gl.format, gl.type, level.Data());
    }
    // MAX_LEVEL is raised only after every level is defined, so the texture is never incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(GetLevelCount() - 1));
    mipsUploaded_ = true;
}

void CGLTexture::OnLevelChanged(uint32_t index)
{
    // A smaller level not yet in GL goes with the others when first sampled.
    if (index > 0 && !mipsUploaded_)
        return;
    GLFormat gl {};
    const CPixelBlock &level = Level(index);
    if (!name_ || !GLFormatOf(level.GetFormat(), gl) || !MakeGLCurrent(*context_))
        return;
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, name_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The first write defines level 0 with its full storage; later writes, including those after
    // DefineTop, only replace pixels.
    if (index == 0 && !top_)
        UploadTop(gl);
    else
        glTexSubImage2D(GL_TEXTURE_2D, GLint(index), 0, 0, GLsizei(level.Width()), GLsizei(level.Height()),
                        gl.format, gl.type, level.Data());
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
}

void CGLTexture::UploadTop(const GLFormat &gl)
{
    const CPixelBlock &top = Level(0);
    glTexImage2D(GL_TEXTURE_2D, 0, StorageOf(gl), GLsizei(top.Width()), GLsizei(top.Height()), 0, gl.format, gl.type,
                 top.Data());
    top_ = true;
}

Result CGLSurface::UnlockRect()
{
    const Result result = CMemorySurface::UnlockRect();
    // A failed unlock does not count as a write, so the version changes only when the pixels may
    // have changed.
    if (Succeeded(result))
        ++version_;
    return result;
}

Result CGLTextures::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, Format format, Pool pool,
                                  std::unique_ptr<CDeviceTexture> &out)
{
    if (!MakeGLCurrent(*context_))
        return Result::DeviceLost;
    auto texture = std::make_unique<CGLTexture>(context_, table_, width, height, levels, format, pool);
    // A zero name means no GL texture was made, for example for a format outside the four that
    // GLFormatOf maps.
    if (texture->Name() == 0)
        return Result::OutOfVideoMemory;
    out = std::move(texture);
    return Result::Ok;
}

Result CGLTextures::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format, Pool pool,
                                                std::unique_ptr<CDeviceSurface> &out)
{
    // Surfaces stay in memory only, so no GL call is needed and creation cannot fail here.
    out = std::make_unique<CGLSurface>(width, height, format, pool);
    return Result::Ok;
}

void CGLTextures::Upload(GLuint name, bool mips)
{
    // Names not in the table, such as 0 or a deleted texture, are ignored.
    if (auto found = table_->live.find(name); found != table_->live.end())
        found->second->Upload(mips);
}

} // namespace qim::platform
