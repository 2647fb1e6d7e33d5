#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zv {

// What content from a catalog (its pages, its stylesheets' document(), its side-data links)
// may read: the canonical path of the regular file `path` names, once every link and "." or
// ".." is resolved, when it lies inside one of `folders` with no hidden name (one starting
// with ".") and no private run directory of this program on the way down from that folder.
// A folder that holds far more than a catalog (the file system's root, the user's home, the
// temporary folder) lends only the files directly in it. None for anything else, and for a
// relative path.
std::optional<std::string> ScopedFile(const std::string& path,
                                      const std::vector<std::string>& folders);

} // namespace zv
