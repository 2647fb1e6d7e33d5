#pragma once

#include <string>

namespace zv {

// A directory private to this user and this run (mode 0700, unique name) inside the user's
// temporary location ($TMPDIR or /tmp); removed with everything in it when the object goes.
// While the run lives it holds a lock on the directory's ".lock" file, so that a later run
// can tell the directory of a run that ended without removing it.
class PrivateTempDir {
  public:
    PrivateTempDir(); // throws std::runtime_error
    ~PrivateTempDir();
    PrivateTempDir(const PrivateTempDir&) = delete;
    PrivateTempDir& operator=(const PrivateTempDir&) = delete;

    const std::string& Path() const { return path_; }

  private:
    std::string path_;
    int lockFd_ = -1;
};

// The user's temporary location ($TMPDIR or /tmp), ending in "/".
std::string TempBase();

// Whether a file name is that of a private run directory of this program.
bool IsRunDirectoryName(const std::string& name);

// Removes the private temporary directories that runs of this user left behind when they
// ended without cleaning up (a crash, a kill): only directories of ours, owned by this user,
// whose lock no living run holds.
void RemoveAbandonedTempDirs();

// Creates a fresh private directory (mode 0700); an existing real directory is reused, a
// link or file at that name is refused. Throws std::runtime_error.
void MakePrivateDirectory(const std::string& path);

// Removes a directory and everything in it, ignoring errors; never follows links.
void RemoveTree(const std::string& path);

} // namespace zv
