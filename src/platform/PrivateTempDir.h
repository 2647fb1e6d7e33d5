#pragma once

#include <string>

namespace zv {

// A directory private to this user and this run (mode 0700, unique name) inside the user's
// temporary location ($TMPDIR or /tmp); removed with everything in it when the object goes.
class PrivateTempDir {
  public:
    PrivateTempDir(); // throws std::runtime_error
    ~PrivateTempDir();
    PrivateTempDir(const PrivateTempDir&) = delete;
    PrivateTempDir& operator=(const PrivateTempDir&) = delete;

    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

// Creates a fresh private directory (mode 0700); an existing real directory is reused, a
// link or file at that name is refused. Throws std::runtime_error.
void MakePrivateDirectory(const std::string& path);

// Removes a directory and everything in it, ignoring errors; never follows links.
void RemoveTree(const std::string& path);

} // namespace zv
