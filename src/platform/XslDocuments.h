#pragma once

#include <string>
#include <vector>

namespace zv {

// The real path of the file that `address` (an absolute path or a file: URI) names, when
// ScopedFile lets a catalog read it from `folders`; empty otherwise.
std::string ReadablePath(const std::string& address, const std::vector<std::string>& folders);

// Installs the loader through which document() reads files: only where ReadablePath allows,
// parsed as catalog text is (no network, no DTD, no external entities), within a size limit.
// Stylesheets never import or include files.
void InstallXslDocumentLoader();

} // namespace zv
