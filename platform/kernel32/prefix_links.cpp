#include "prefix_links.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace kernel32 {

namespace {

// Opens the link `name` of the folder `folder` (at `link`); where it could
// not be opened, notes where it leads. Only names are read on the way.
LinkLook LookAtLink(int folder, const std::string &name, const std::filesystem::path &link)
{
    LinkLook look;
    // The name first: most links of a prefix are not there, and that one
    // request tells.
    struct stat st;
    look.nameError = fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
    if (look.nameError != 0) {
        look.error = look.nameError;
        return look;
    }
    look.fd = Fd(openat(folder, name.c_str(), O_PATH | O_CLOEXEC));
    look.error = look.fd.Valid() ? 0 : errno;
    if (look.fd.Valid() || !S_ISLNK(st.st_mode))
        return look;
    char first[PATH_MAX];
    const ssize_t length = readlinkat(folder, name.c_str(), first, sizeof first);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof first)
        return look;
    std::filesystem::path at(std::string(first, static_cast<std::size_t>(length)));
    at = (at.is_absolute() ? at : link.parent_path() / at).lexically_normal();
    look.end = at.string();
    for (int hop = 1; hop < 40; ++hop) {
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        std::error_code error;
        const std::filesystem::path next = std::filesystem::read_symlink(at, error);
        if (error)
            break;
        at = (next.is_absolute() ? next : at.parent_path() / next).lexically_normal();
        look.end = at.string();
    }
    return look;
}

}  // namespace

bool PrefixLinks::InSweep(Clock::time_point now) const
{
    return sweep_ && now - lastCallEnded_ < Gap && now - sweep_->looked < Lifetime;
}

ComTarget PrefixLinks::Resolve(unsigned number, const std::filesystem::path &prefix,
                               const std::filesystem::path &devices, const std::filesystem::path &charDevices)
{
    if (!InSweep(Clock::now()) || sweep_->prefix != prefix || sweep_->asked.contains(number))
        Look(prefix);
    sweep_->asked.insert(number);
    lastCallEnded_ = Clock::now();
    switch (sweep_->folder) {
    case Folder::Present:
        return {ComSource::DosDevices, prefix / "dosdevices" / ("com" + std::to_string(number))};
    case Folder::Absent: {
        // Our own numbering, which the prefix takes no part in.
        auto target = lookups_.Ask<ComTarget>("COM numbering of " + devices.string(),
                                              {devices.string(), charDevices.string()},
                                              [=] { return FindComTarget(number, {}, devices, charDevices); });
        return target ? *target : ComTarget{ComSource::NoAnswer, std::nullopt};
    }
    case Folder::Unsearchable:
        return {ComSource::Unsearchable, std::nullopt};
    case Folder::NoAnswer:
        break;
    }
    return {ComSource::NoAnswer, std::nullopt};
}

std::optional<Answer<LinkLook>> PrefixLinks::Take(const std::filesystem::path &path)
{
    if (!InSweep(Clock::now()))
        return std::nullopt;
    const auto found = sweep_->links.find(path);
    if (found == sweep_->links.end())
        return std::nullopt;
    std::optional<Answer<LinkLook>> look(std::move(found->second));
    sweep_->links.erase(found);
    return look;
}

void PrefixLinks::Look(const std::filesystem::path &prefix)
{
    sweep_.emplace();
    sweep_->prefix = prefix;
    const std::filesystem::path folderPath = prefix / "dosdevices";
    // As the prefix's own numbering judges it: a folder, or provably none.
    struct Opened {
        std::shared_ptr<Fd> fd;
        Folder folder = Folder::Unsearchable;
    };
    auto opened = lookups_.Ask<Opened>("COM names in " + prefix.string(), {folderPath.string()}, [folderPath] {
        const int fd = open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        const int error = errno;
        if (fd >= 0)
            return Opened{std::make_shared<Fd>(fd), Folder::Present};
        if (error == ENOENT || error == ENOTDIR)
            return Opened{nullptr, Folder::Absent};
        // No descriptor to spare, say: judged without one, and each claim
        // then looks up its own link.
        struct stat st;
        if (stat(folderPath.c_str(), &st) == 0)
            return Opened{nullptr, S_ISDIR(st.st_mode) ? Folder::Present : Folder::Absent};
        return Opened{nullptr, errno == ENOENT || errno == ENOTDIR ? Folder::Absent : Folder::Unsearchable};
    });
    sweep_->folder = opened ? opened->folder : Folder::NoAnswer;
    if (opened && opened->fd) {
        // Keyed by the path a claim would look up itself: while one hangs,
        // the other is not asked either.
        std::vector<std::pair<std::string, std::function<LinkLook()>>> lookups;
        std::vector<std::filesystem::path> links;
        for (unsigned number = 1; number <= SweptPorts; ++number) {
            const std::string name = "com" + std::to_string(number);
            links.push_back(folderPath / name);
            lookups.emplace_back(links.back().string(), [folder = opened->fd, name, link = links.back()] {
                return LookAtLink(folder->Get(), name, link);
            });
        }
        std::vector<Answer<LinkLook>> answers = lookups_.AskEach<LinkLook>(std::move(lookups));
        for (std::size_t i = 0; i < links.size(); ++i)
            sweep_->links.emplace(links[i], std::move(answers[i]));
    }
    sweep_->looked = Clock::now();
}

}  // namespace kernel32
