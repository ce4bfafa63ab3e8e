// Feeds bytes to the archive mounting as a .pk3 file: whatever mounts lists only files that open
// through the file layer under the archive's view, and each reads to its end without harm; a file
// read whole in one piece holds the same bytes as its stream.
#include "fuzz_support.h"
#include "platform/files/qim_archive.h"
#include "platform/files/qim_fs.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

// The view lies in a folder that does not exist, so only the archive can answer.
constexpr const char *kView = "/nonexistent-qim-fuzz-archive";
// Enough of each file to show it reads; a claimed size beyond this is not followed further.
constexpr size_t kReadLimit = 1 << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    char path[] = "/tmp/qim-fuzz-archive-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0)
        return 0;
    const bool written = ::write(fd, data, size) == ssize_t(size);
    ::close(fd);
    if (written) {
        {
            std::unique_ptr<qim::platform::ArchiveMount> mount =
                qim::platform::MountArchive(path, {{kView, ""}, {std::string(kView) + "/images", "textures"}});
            fuzz::Require(!mount || qim::platform::ArchivesMounted());
            for (const std::string &name : mount ? mount->GetFiles() : std::vector<std::string>()) {
                const std::string path = std::string(kView) + "/" + name;
                fuzz::Require(qim::platform::FileExists(path));
                // A whole read in one piece must give what the stream gives, when both give anything.
                qim::platform::FileContents whole;
                const bool inOnePiece = qim::platform::ReadArchivedFile(path, whole);
                qim::platform::FilePtr file = qim::platform::OpenFile(path, "rb");
                if (!file)
                    continue; // an entry the archive lists but cannot give (damaged, oversized)
                std::string streamed;
                char buffer[4096];
                size_t got;
                bool complete = true;
                while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
                    streamed.append(buffer, got);
                    if (streamed.size() >= kReadLimit) {
                        complete = false;
                        break;
                    }
                }
                complete = complete && !std::ferror(file.get());
                if (inOnePiece && complete)
                    fuzz::Require(std::string(whole.data.get(), whole.size) == streamed);
                std::fseek(file.get(), 0, SEEK_END);
                std::fseek(file.get(), 0, SEEK_SET);
            }
        }
        fuzz::Require(!qim::platform::ArchivesMounted());
    }
    ::unlink(path);
    return 0;
}
