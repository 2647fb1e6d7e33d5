#pragma once

#include <string>
#include <vector>

namespace zv {

// The real path of the file that `address` (an absolute path or a file: URI) names, when
// ScopedFile lets a catalog read it from `folders`; empty otherwise.
std::string ReadablePath(const std::string& address, const std::vector<std::string>& folders);

// What one run of a stylesheet may read through document(), and why reads were refused or
// failed (each reason once, the first kMaxReasons of them): a refused read leaves the page
// without its data, and only the caller can tell someone why.
struct DocumentReads {
    static constexpr size_t kMaxReasons = 16;

    explicit DocumentReads(const std::vector<std::string>& readable) : folders(readable) {}
    // ReadablePath of `address`; empty, with the refusal kept, when the run may not read it.
    std::string PathToRead(const std::string& address);
    void Refuse(const std::string& reason);

    const std::vector<std::string>& folders;
    std::vector<std::string> refused;
};

// Installs the loader through which document() reads files: only where ReadablePath allows
// the DocumentReads the run's context keeps in _private, parsed as catalog text is (no network, no
// DTD, no external entities), within a size limit. Stylesheets never import or include files.
void InstallXslDocumentLoader();

} // namespace zv
