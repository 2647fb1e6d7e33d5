/*
 * Decides whether a path may be read. It resolves the path and each allowed folder with realpath
 * and checks that the file lies below one of them. AllowedBelow walks the names between folder and
 * file. IsShallowFolder marks the root, home and temporary folders, which lend only the files
 * directly in them.
 */
#include "platform/ReadScope.h"

#include "platform/PrivateTempDir.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

namespace zv {
namespace {

std::string RealPath(const std::string& path) {
    char buffer[PATH_MAX];
    // An empty string stands for a path that cannot be resolved, for example one that does not
    // exist.
    return ::realpath(path.c_str(), buffer) != nullptr ? std::string(buffer) : std::string();
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Folders whose subfolders belong to other programs and other people.
bool IsShallowFolder(const std::string& root) {
    if (root == "/")
        return true;
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0' && root == RealPath(home))
        return true;
    // Both sides are canonical, so the slash that TempBase appends does not stop the match.
    return root == RealPath(TempBase());
}

// Whether the part of a path below its folder may be read: no hidden name, no run directory,
// and no subfolder at all below a shallow folder.
bool AllowedBelow(const std::string& relative, bool shallow) {
    // For "shop/page.xml" under a deep folder, "shop" passes and the walk goes on, then "page.xml"
    // is the last name and passes; under a shallow folder the first slash refuses it.
    size_t start = 0;
    while (true) {
        const size_t slash = relative.find('/', start);
        const std::string name = relative.substr(start, slash - start);
        if (name.empty() || name.front() == '.')
            return false;
        if (slash == std::string::npos)
            return true;
        if (shallow || IsRunDirectoryName(name))
            return false;
        start = slash + 1;
    }
}

} // namespace

std::optional<std::string> ScopedFile(const std::string& path,
                                      const std::vector<std::string>& folders) {
    // A NUL inside would cut the path short at c_str().
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos)
        return std::nullopt;
    const std::string file = RealPath(path);
    struct stat st {};
    if (file.empty() || ::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    for (const std::string& folder : folders) {
        if (folder.empty())
            continue;
        const std::string root = RealPath(folder);
        if (root.empty() || !IsDirectory(root))
            continue;
        // The trailing slash keeps folder /data/shop from matching /data/shop2/x; a file no longer
        // than the prefix is the folder itself.
        const std::string prefix = root == "/" ? root : root + "/";
        if (file.size() <= prefix.size() || file.compare(0, prefix.size(), prefix) != 0)
            continue;
        // A folder that contains the file but refuses it does not end the search; a later folder
        // may still accept it.
        if (AllowedBelow(file.substr(prefix.size()), IsShallowFolder(root)))
            return file;
    }
    return std::nullopt;
}

} // namespace zv
