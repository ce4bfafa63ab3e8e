// What statements "qimtool check" knows: the commands of APP and of the objects of a scene. To teach
// the checker a new command or a new kind of object, add a row to the tables below.
#include "check.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace qimtool::check {

const std::vector<KnownCommand> &ApplicationCommands()
{
    static const std::vector<KnownCommand> kCommands = {
        {"EXIT", false},        {"GOTOSCENE", true},   {"IEFILE", true},     {"IEFTP", true},
        {"IEHTTP", true},       {"REMOVEBKG", false},  {"SETBKG", true},     {"REMOVEFLASH", false},
        {"SETFLASH", false},    {"HIDECURSOR", false}, {"SHOWCURSOR", false},
    };
    return kCommands;
}

namespace {

// A scene's child category and the commands its objects take (statements address the object by name).
const std::map<std::string, std::vector<KnownCommand>> &ObjectTable()
{
    static const std::map<std::string, std::vector<KnownCommand>> kObjects = {
        {"scene3d", {{"PLAY", false}, {"PLAYLOOP", false}, {"TOLOG", true}}},
        {"text", {{"SETTEXT", false}, {"SHOW", false}, {"HIDE", false}}},
        {"animate", {{"PLAY", false}, {"STOP", false}}},
        {"video", {{"PLAY", false}, {"PAUSE", false}, {"STOP", false}}},
    };
    return kObjects;
}

std::string Upper(const std::string &text)
{
    std::string upper = text;
    for (char &c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// Edit distance where swapping two neighbouring letters is one edit (EXTI is one from EXIT).
size_t Distance(const std::string &a, const std::string &b)
{
    const size_t n = a.size(), m = b.size();
    std::vector<std::vector<size_t>> d(n + 1, std::vector<size_t>(m + 1));
    for (size_t i = 0; i <= n; ++i)
        d[i][0] = i;
    for (size_t j = 0; j <= m; ++j)
        d[0][j] = j;
    for (size_t i = 1; i <= n; ++i)
        for (size_t j = 1; j <= m; ++j) {
            const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[n][m];
}

} // namespace

const std::vector<KnownCommand> *ObjectCommands(const std::string &category)
{
    const auto found = ObjectTable().find(category);
    return found == ObjectTable().end() ? nullptr : &found->second;
}

const std::vector<std::string> &CommandableCategories()
{
    static const std::vector<std::string> kCategories = [] {
        std::vector<std::string> categories;
        for (const auto &entry : ObjectTable())
            categories.push_back(entry.first);
        return categories;
    }();
    return kCategories;
}

std::string ObjectKindName(const std::string &category)
{
    static const std::map<std::string, std::string> kNames = {
        {"scene3d", "a 3D scene"}, {"text", "a text"}, {"animate", "an animation"}, {"video", "a video"}};
    const auto found = kNames.find(category);
    return found == kNames.end() ? "a " + category : found->second;
}

std::vector<std::string> CommandNames(const std::vector<KnownCommand> &commands)
{
    std::vector<std::string> names;
    for (const KnownCommand &command : commands)
        names.push_back(command.name);
    return names;
}

std::string NearestName(const std::string &name, const std::vector<std::string> &known)
{
    const std::string upper = Upper(name);
    std::string best;
    size_t bestDistance = 0;
    for (const std::string &candidate : known) {
        const size_t distance = Distance(upper, Upper(candidate));
        if (best.empty() || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    // Near enough to be a slip of the fingers: a third of the name, at least one edit, at most three.
    const size_t allowed = std::clamp<size_t>(std::max(name.size(), best.size()) / 3, 1, 3);
    return !best.empty() && bestDistance <= allowed ? best : std::string();
}

std::string DidYouMean(const std::string &name, const std::vector<std::string> &known)
{
    const std::string nearest = NearestName(name, known);
    return nearest.empty() ? std::string() : " (did you mean " + nearest + "?)";
}

} // namespace qimtool::check
