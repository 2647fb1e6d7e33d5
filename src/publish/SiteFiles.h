#pragma once

#include <string>

namespace zv {

// Writing an exported site: every file goes below one folder, by a relative name made of
// plain segments (letters, digits, ".", "-", "_", blanks; none empty or all dots), through
// folders it creates itself and never through a link.
class SiteFiles {
  public:
    // Takes the folder, which must exist.
    explicit SiteFiles(std::string root);

    // Throws std::runtime_error when the name is not a plain relative one or the file cannot
    // be written (the message names the file and why: a full disk, no permission).
    void Write(const std::string& name, const std::string& bytes) const;
    void Copy(const std::string& name, const std::string& source) const;

    // Whether a relative name is plain in the sense above (folders separated by "/").
    static bool IsPlainName(const std::string& name);

  private:
    void MakeFolders(const std::string& name) const;

    std::string root_;
};

// Makes `folder` (and the folders above it) when missing. Throws std::runtime_error when it
// cannot, when it is a file, or when it holds anything and `overwrite` is false.
void PrepareOutputFolder(const std::string& folder, bool overwrite);

} // namespace zv
