// qimtool new: writes a small working presentation to start from: the description, an episode, a
// scene with a picture and a button that ends the presentation, its sprite and click sound, and
// the configuration file. Its media come from qimtool's own picture, label, sprite and wav commands.
#include "qimtool.h"

#include "platform/files/qim_fs.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace qimtool {
namespace {

// Returns kUsage so that callers can write "return Complain(...), Usage();".
int Usage()
{
    std::fputs("usage: qimtool new DIR [--name NAME] [--size WxH]\n"
               "  DIR must not exist yet (or be empty). NAME is the application's name: the window's title\n"
               "  and the configuration file NAME.ini (DIR's last part by default); WxH the frame size\n"
               "  (640x480 by default, 160x120 to 4096x4096).\n",
               stderr);
    return kUsage;
}

// Runs another command of the tool with its own arguments; kOk or what it said.
int RunOther(const char *name, const std::vector<std::string> &args)
{
    // Looks the command up by its exact registered name and runs the first match. A name that is
    // not found gives kFileError, not kUsage.
    for (const Command &command : Commands())
        if (std::strcmp(command.name, name) == 0)
            return command.run(args);
    std::fprintf(stderr, "qimtool: no command %s\n", name);
    return kFileError;
}

bool WriteText(const std::string &path, const std::string &text)
{
    return WriteWholeFile(path, text.data(), text.size());
}

// A directory that already exists counts as made, so DIR itself can be an existing empty
// directory.
bool MakeDirectory(const std::string &path)
{
    if (mkdir(path.c_str(), 0777) == 0 || qim::platform::IsDirectory(path))
        return true;
    std::fprintf(stderr, "qimtool: cannot make the directory %s\n", path.c_str());
    return false;
}

// A directory that cannot be opened counts as not empty, so RunNew refuses it. Only "." and ".."
// are skipped, and hidden files make it non-empty.
bool IsEmptyDirectory(const std::string &path)
{
    DIR *dir = opendir(path.c_str());
    if (!dir)
        return false;
    bool empty = true;
    while (const dirent *entry = readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            empty = false;
    closedir(dir);
    return empty;
}

// What a failed run wrote goes again: the files it names, then the folders, which rmdir leaves
// alone unless empty.
void RemoveWritten(const std::string &dir, const std::string &id, const std::string &name)
{
    // This list has to name every file Build writes, or a failed run leaves that file behind.
    // Removing a file that was never written just fails quietly. The temporary label bitmaps are
    // not listed because Build removes those itself.
    for (const std::string &file :
         {"/scripts/" + id + ".app", std::string("/scripts/main.epi"), std::string("/scripts/first.scn"), "/" + name + ".ini",
          std::string("/images/first.jpg"), std::string("/sounds/click.wav"), std::string("/sprites/quit.spr")})
        std::remove((dir + file).c_str());
    // Subfolders go first and DIR itself ("") last. DIR is removed even if it existed empty before
    // the run.
    for (const char *sub : {"/scripts", "/images", "/sprites", "/sounds", "/music", ""})
        rmdir((dir + sub).c_str());
}

// Trailing slashes are dropped first: "a/b/" gives "b", and "/" gives an empty string.
std::string LastPart(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name scripts can hold as one word: letters, digits and underscores.
bool IsWord(const std::string &text)
{
    // A word is 1 to 64 characters long.
    if (text.empty() || text.size() > 64)
        return false;
    for (unsigned char c : text)
        if (!std::isalnum(c) && c != '_')
            return false;
    return true;
}

std::string Description(const std::string &id, const std::string &name, int width, int height)
{
    // The name is written without quotes, which is why RunNew accepts only a word.
    return "application " + id + "\n{\n    name = " + name + "\n    width = " + std::to_string(width) +
           "\n    height = " + std::to_string(height) +
           "\n    episodestart = main\n    episode main\n    {\n        import = main.epi\n    }\n}\n";
}

const char kEpisode[] = "episode main\n{\n    scenestart = first\n    scene first\n    {\n        import = first.scn\n    }\n}\n";

std::string Scene(int buttonX, int buttonY)
{
    return "scene first\n"
           "{\n"
           "    method mth_init\n"
           "    {\n"
           "        code init\n"
           "        {\n"
           "            APP.SETBKG(first.jpg)\n"
           "        }\n"
           "    }\n"
           "    method mth_quit\n"
           "    {\n"
           "        code bye\n"
           "        {\n"
           "            APP.EXIT()\n"
           "        }\n"
           "    }\n"
           "    sound click\n"
           "    {\n"
           "        filename = click.wav\n"
           "    }\n"
           "    sprite quit\n"
           "    {\n"
           "        filename = quit.spr\n"
           "        pos = " +
           std::to_string(buttonX) + "," + std::to_string(buttonY) +
           "\n"
           "    }\n"
           "    button quit\n"
           "    {\n"
           "        sprite = quit\n"
           "        snd_click = click\n"
           "        mth_click = mth_quit\n"
           "    }\n"
           "}\n";
}

// The description's file and entity name: DIR's last part in lower case.
std::string DescriptionId(const std::string &dir)
{
    // Any character that is not a letter or digit becomes '_' and letters are lowered: "My Show"
    // gives "my_show". An empty or overlong result becomes "show".
    std::string id = LastPart(dir);
    for (char &c : id)
        c = std::isalnum(static_cast<unsigned char>(c)) ? char(std::tolower(static_cast<unsigned char>(c))) : '_';
    return IsWord(id) ? id : "show";
}

int Build(const std::string &dir, const std::string &name, int width, int height)
{
    // "" comes first so that DIR exists before its subfolders. The music folder is made but
    // nothing is written into it.
    for (const char *sub : {"", "/scripts", "/images", "/sprites", "/sounds", "/music"})
        if (!MakeDirectory(dir + sub))
            return kFileError;
    const std::string id = DescriptionId(dir);
    const int buttonWidth = 128, buttonHeight = 40;
    // The writes stop at the first one that fails.
    if (!WriteText(dir + "/scripts/" + id + ".app", Description(id, name, width, height)) ||
        !WriteText(dir + "/scripts/main.epi", kEpisode) ||
        !WriteText(dir + "/scripts/first.scn", Scene(width - buttonWidth - 32, height - buttonHeight - 32)) ||
        !WriteText(dir + "/" + name + ".ini", "; settings the engine keeps between runs (the observer's place)\n"))
        return kFileError;
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    // The picture is made at the frame size, so it fills the background.
    if (int status = RunOther("picture", {dir + "/images/first.jpg", "1", "--size", size}); status != kOk)
        return status;
    if (int status = RunOther("wav", {dir + "/sounds/click.wav", "--voice", "soft", "C5:60"}); status != kOk)
        return status;
    // The button's three looks are drawn into the sprite and not kept as pictures.
    const std::string label = dir + "/sprites/.quit-";
    const char *styles[] = {"std", "glow", "click"};
    int status = kOk;
    // Each label is made only while every earlier step succeeded, and the first failing status is
    // kept.
    for (const char *style : styles)
        if (status == kOk)
            status = RunOther("label", {label + style + ".bmp", "Quit", "--size", "128x40", "--style", style});
    if (status == kOk)
        status = RunOther("sprite", {"make", dir + "/sprites/quit.spr", "--frame", "std", label + "std.bmp", "--frame",
                                     "glow", label + "glow.bmp", "--frame", "click", label + "click.bmp", "--event",
                                     "STD", "0", "--event", "GLOW", "1", "--event", "CLICK", "2"});
    // The temporary bitmaps are removed whether or not the sprite was made.
    for (const char *style : styles)
        std::remove((label + style + ".bmp").c_str());
    return status;
}

int RunNew(const std::vector<std::string> &args)
{
    std::string dir, name;
    int width = 640, height = 480;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "--name" && hasValue) {
            name = args[++i];
            if (!IsWord(name))
                return Complain("--name " + name, "a name is letters, digits and underscores (at most 64)"), Usage();
        } else if (arg == "--size" && hasValue) {
            // The %c catches trailing text: "640x480px" scans 3 items and is refused. The sscanf
            // result must be exactly 2.
            char end;
            if (std::sscanf(args[++i].c_str(), "%dx%d%c", &width, &height, &end) != 2 || width < 160 ||
                height < 120 || width > 4096 || height > 4096)
                return Complain("--size " + args[i], "takes WxH from 160x120 to 4096x4096"), Usage();
        } else if (arg == "--name" || arg == "--size") {
            return Complain(arg, "needs a value"), Usage();
        } else if (!arg.empty() && arg[0] == '-') {
            return Complain(arg, "unknown option"), Usage();
        } else if (dir.empty()) {
            dir = arg;
        } else {
            return Complain(arg, "only one directory can be made"), Usage();
        }
    }
    if (dir.empty())
        return Complain("DIR", "missing"), Usage();
    // Trailing slashes are removed so that the "/"-joined paths and the message stay tidy; a lone
    // "/" is kept.
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    // A path that does not exist yet is fine; an existing file, or a directory with anything in
    // it, is refused before anything is written.
    if ((qim::platform::FileExists(dir) && !qim::platform::IsDirectory(dir)) ||
        (qim::platform::IsDirectory(dir) && !IsEmptyDirectory(dir))) {
        std::fprintf(stderr, "qimtool: %s exists and is not an empty directory: nothing written\n", dir.c_str());
        return kFileError;
    }
    // The default name keeps its case, unlike the description id: "My Show" gives "My_Show". It
    // falls back to "Show" when the result is not a word.
    if (name.empty()) {
        name = LastPart(dir);
        for (char &c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        if (!IsWord(name))
            name = "Show";
    }
    const int status = Build(dir, name, width, height);
    if (status != kOk)
        RemoveWritten(dir, DescriptionId(dir), name);
    else
        std::printf("%s: a presentation named %s (%dx%d); try: qimtool check %s; qimplay %s -window\n", dir.c_str(),
                    name.c_str(), width, height, dir.c_str(), dir.c_str());
    return status;
}

const RegisterCommand kNew({"new", "DIR [--name NAME] [--size WxH]   write a small working presentation to start from",
                            RunNew});

} // namespace
} // namespace qimtool
