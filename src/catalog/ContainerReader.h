#pragma once

#include "catalog/CDataItem.h"
#include "platform/RandomAccessFile.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace zv {

// Reads the binary side of a catalog file: head, control block, block directory and blocks.
// Every size and position the file declares is checked against the file before it is used.
class ContainerReader {
  public:
    using ItemDirectory = std::unordered_map<std::string, CDataItem>;

    // Throws FileReadError. The unpacking budget is set from the file's size.
    explicit ContainerReader(const std::string& path);

    static bool ValidateHead(const std::string& head);
    // Up to four bytes from the start of the file.
    std::string ReadHead() const;
    // The control block's bytes (decompressed when the header's flag says so); afterwards the
    // directory is known to start right after the block.
    std::string ReadControlBlock();
    // Reads the directory; throws CatalogError for duplicate ids or a count the file cannot hold.
    void ReadDirectory();

    const ItemDirectory& Items() const { return items_; }
    const CDataItem& Item(int32_t id) const; // throws CatalogError when missing

    // A block's content bytes (decompressed when `compressed`). `offset` is 1-based.
    std::string ReadItemBytes(int32_t offset, int32_t length, bool compressed) const;
    std::string ReadItemText(int32_t offset, int32_t length, bool compressed) const;
    std::string ReadItemById(int32_t id, bool compressed) const;
    std::string ReadItemBytesById(int32_t id, bool compressed) const;

    // A block as stored: the zlib stream and its declared size for a compressed block.
    struct StoredBlock {
        std::string bytes;
        int32_t uncompressedLength = 0;
    };
    StoredBlock ReadStoredBlock(int32_t id, bool compressed) const;

    // Every read above counts the block's (declared) inflated size against the budget before
    // anything is inflated; the caller counts what it unpacks in other ways here too. Throws
    // UnpackLimitError once the total would pass the budget.
    void CountUnpacked(int64_t bytes) const;
    int64_t UnpackBudget() const { return budget_; }
    int64_t Unpacked() const { return unpacked_; }

  private:
    StoredBlock ReadStored(int32_t offset, int32_t length, bool compressed) const;

    RandomAccessFile file_;
    int64_t directoryPosition_ = -1;
    ItemDirectory items_;
    int64_t budget_ = 0;
    // Reads are const to their callers; what they cost is bookkeeping.
    mutable int64_t unpacked_ = 0;
};

} // namespace zv
