#pragma once

#include <string>
#include <vector>

namespace zv {

// The name of the decompressed side-data copy inside the temporary directory.
inline constexpr const char* kSideDataCopyName = "Serial.xml";

// The plain XML file a side-data lookup reads for `path` (in which "%20" stands for a blank):
// the file itself when it exists, otherwise the document of the ".tbr" file of the same name,
// inflated into `tempDir`/Serial.xml in place of any earlier copy. Empty when neither exists
// or the side-data file is damaged (its zlib stream cut short, followed by other bytes or not
// of the size its header gives), and when the file is not one that ScopedFile lets a catalog
// read from `folders`. When the file could not be read or the copy not written, why goes to
// `failure` when given.
std::string PrepareSideData(const std::string& path, const std::vector<std::string>& folders,
                            const std::string& tempDir, std::string* failure = nullptr);

// Whether a side-data lookup for `path` would find a file to read (the XML itself or its
// ".tbr"), without reading it.
bool SideDataExists(const std::string& path, const std::vector<std::string>& folders);

} // namespace zv
