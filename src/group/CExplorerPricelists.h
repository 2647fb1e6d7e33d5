#pragma once

#include "catalog/CExplorerPricelist.h"
#include "catalog/KeyedCollection.h"
#include "group/CatalogRelease.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace zv {

// An index or key that names no open catalog.
class NotFoundError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The open catalogs in opening order, keyed by catalog key, and the state of the group they
// may have been saved as.
class CExplorerPricelists {
  public:
    using Entry = std::pair<std::string, std::unique_ptr<CExplorerPricelist>>;

    CExplorerPricelists();

    void Add(std::unique_ptr<CExplorerPricelist> catalog);
    // 1-based position; throws NotFoundError.
    CExplorerPricelist& Item(size_t index) const;
    // Throws NotFoundError.
    CExplorerPricelist& Item(const std::string& key) const;
    // Null when no catalog has that key.
    CExplorerPricelist* Find(const std::string& key) const;
    size_t Count() const { return catalogs_.Count(); }
    // Unknown keys and positions are ignored.
    void Remove(const std::string& key);
    void Remove(size_t index);
    // For a process about to end: closes every catalog (their support directories go now)
    // and leaves their memory to the system, which takes it back at once, where freeing a
    // big document node by node would hold up the end. Freed as usual under the address
    // sanitizer, which would report it lost.
    void LeaveToProcessExit();
    // Exact, case-sensitive comparison with each catalog's path.
    bool ExistsByPath(const std::string& path) const;

    auto begin() const { return catalogs_.begin(); }
    auto end() const { return catalogs_.end(); }

    const std::string& GroupDir() const { return groupDir_; }
    const std::string& GroupFileName() const { return groupFileName_; }
    bool GroupNamed() const { return groupNamed_; }
    const std::string& GroupFilePath() const { return groupFilePath_; }
    void SetGroupFilePath(const std::string& path);

  private:
    // Frees removed catalogs off the caller's thread; the last to go, after the open ones.
    CatalogRelease release_;
    KeyedCollection<std::unique_ptr<CExplorerPricelist>> catalogs_;
    std::string groupDir_;
    std::string groupFilePath_;
    std::string groupFileName_ = "Untitled";
    bool groupNamed_ = false;
};

} // namespace zv
