#pragma once

#include <stdexcept>
#include <string>

namespace zv {

// A source folder or catalog that cannot be packed or unpacked; the message says why.
class PackError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Builds a catalog from a folder whose control.xml names blocks by FILE="relative path".
void Pack(const std::string& sourceDir, const std::string& outFile, bool compressControl);

// Writes such a folder from a catalog, so that Pack of it gives an equivalent catalog. The
// folder and its missing parents are created; a folder that already holds something is
// refused unless `force`, and then files of the same names in it are replaced.
void Unpack(const std::string& catalogFile, const std::string& outDir, bool force);

// Compresses an XML file into a side-data file (int32 size, then a zlib stream).
void PackSideData(const std::string& xmlFile, const std::string& outFile);

} // namespace zv
