#pragma once

#include "catalog/CExplorerPricelist.h"
#include "catalog/ContainerWriter.h"
#include "platform/PrivateTempDir.h"

#include <memory>
#include <string>
#include <vector>

namespace zv::test {

using Block = ContainerWriter::Block;

// A minimal well-formed root tree stylesheet.
extern const char* const kRootXsl;

// Builds catalog files in a private folder of the test and loads them.
class TestCatalogs {
  public:
    TestCatalogs();

    const std::string& Dir() const { return files_.Path(); }
    // The temporary directory handed to Load (inside Dir()).
    const std::string& TempDir() const { return tempDir_; }

    std::string Write(const std::string& name, const std::string& bytes) const;
    std::string Build(const std::string& name, const std::string& control,
                      const std::vector<Block>& blocks, bool compressControl = false) const;

    // Loads a file; the catalog stays alive in `catalog`.
    // `workers`: the threads that parse fragments (0: one a core).
    bool Load(const std::string& path, std::unique_ptr<CExplorerPricelist>& catalog,
              unsigned workers = 0) const;

  private:
    PrivateTempDir files_;
    std::string tempDir_;
};

// A control document of the usual shape: DATA naming block 1 (the data text) and a TOC with
// the root stylesheet in block 2; `extra` goes inside DATAFILE after them.
std::string SimpleControl(const std::string& extra = "");
std::vector<Block> SimpleBlocks(const std::string& data);

// Every file name below a directory, relative to it, sorted; a private directory's own lock
// file left out.
std::vector<std::string> ListTree(const std::string& dir);

} // namespace zv::test
