/*
 * Reads a catalog container through a RandomAccessFile: a four-byte head, an int16 compression
 * flag at byte 4, an int32 control length at byte 6, the control block from byte 10, then a
 * directory of 12-byte entries (id, 1-based offset, length). ReadControlBlock must run before
 * ReadDirectory, because it sets the directory's position. Blocks are then found by id through the
 * directory. Every block read charges its declared unpacked size to a budget fixed at
 * construction, and throws UnpackLimitError once that budget would be passed. A compressed block
 * stores its int32 uncompressed size just before the zlib stream.
 */
#include "catalog/ContainerReader.h"

#include "catalog/CatalogError.h"
#include "catalog/LoadLimits.h"
#include "platform/CodePage.h"
#include "platform/Zlib.h"

#include <algorithm>

namespace zv {

// file_ is declared before budget_, so the file's size is known here; the budget is the smaller of
// kUnpackRatio times that size and kUnpackCap.
ContainerReader::ContainerReader(const std::string& path)
    : file_(path),
      budget_(std::min(load_limits::kUnpackRatio * file_.Size(), load_limits::kUnpackCap)) {}

void ContainerReader::CountUnpacked(int64_t bytes) const {
    // The test is written as a subtraction so that unpacked_ + bytes cannot overflow. With a
    // budget of 1000 and 900 already unpacked, a request for 150 is over the remaining 100, so it
    // throws and unpacked_ stays at 900.
    if (bytes < 0 || bytes > budget_ - unpacked_) {
        throw UnpackLimitError(
            "The catalog would unpack more than " + std::to_string(budget_ / 1024) + " KB (" +
            std::to_string(load_limits::kUnpackRatio) + " times its file size, at most " +
            std::to_string(load_limits::kUnpackCap / load_limits::kMiB) + " MB).");
    }
    unpacked_ += bytes;
}

bool ContainerReader::ValidateHead(const std::string& head) {
    return head == "TBE ";
}

std::string ContainerReader::ReadHead() const {
    // A file shorter than four bytes gives a shorter head, and ValidateHead rejects it.
    return file_.ReadAt(0, file_.Size() < 4 ? file_.Size() : 4);
}

std::string ContainerReader::ReadControlBlock() {
    // The header's length excludes the four-byte size prefix of a compressed block. A plain
    // 100-byte control block sets the directory at byte 110; a compressed one with a 100-byte
    // stream sets it at byte 114.
    bool compressed = file_.ReadInt16At(4) != 0;
    int32_t length = file_.ReadInt32At(6);
    // The control block starts at position 11 (1-based).
    std::string bytes = ReadItemBytes(11, length, compressed);
    directoryPosition_ = 10 + (compressed ? 4 : 0) + int64_t{length};
    return bytes;
}

void ContainerReader::ReadDirectory() {
    if (directoryPosition_ < 0)
        throw CatalogError("directory read before the control block");
    int32_t count = file_.ReadInt32At(directoryPosition_);
    if (count <= 0)
        return;
    // Computed in 64 bits so that a huge count cannot overflow before the file read rejects it.
    int64_t tableSize = int64_t{count} * 12;
    // One read of the whole table; a count the file cannot hold fails here, before anything
    // is allocated for it.
    std::string table = file_.ReadAt(directoryPosition_ + 4, tableSize);
    items_.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        size_t pos = static_cast<size_t>(i) * 12;
        CDataItem item;
        item.SetId(Int32LittleEndian(table.data() + pos));
        item.SetOffset(Int32LittleEndian(table.data() + pos + 4));
        item.SetLength(Int32LittleEndian(table.data() + pos + 8));
        // Keys come from CDataItem::Key, so Item() finds entries through CDataItem::KeyOf(id).
        if (!items_.emplace(item.Key(), item).second)
            throw CatalogError("duplicate block id " + std::to_string(item.Id()));
    }
}

const CDataItem& ContainerReader::Item(int32_t id) const {
    auto it = items_.find(CDataItem::KeyOf(id));
    if (it == items_.end())
        throw CatalogError("no block with id " + std::to_string(id));
    return it->second;
}

ContainerReader::StoredBlock ContainerReader::ReadStored(int32_t offset, int32_t length,
                                                         bool compressed) const {
    // Offsets are 1-based, so 0 and negative values are rejected along with empty lengths.
    if (offset < 1 || length <= 0)
        throw CatalogError("bad block position or length");
    StoredBlock block;
    int64_t position = int64_t{offset} - 1;
    if (compressed) {
        block.uncompressedLength = file_.ReadInt32At(position);
        int64_t size = block.uncompressedLength;
        // The declared size is checked before any buffer is made for it. It must not be negative,
        // above kMaxBlockSize, or more than kMaxCompressionRatio times the stored stream length.
        if (size < 0 || size > load_limits::kMaxBlockSize ||
            size > load_limits::kMaxCompressionRatio * length)
            throw CatalogError("implausible uncompressed size");
        position += 4;
    }
    // Read first: a block the file cannot hold is damage, not a budget matter. Counted here,
    // before anyone inflates it.
    block.bytes = file_.ReadAt(position, length);
    // A plain block costs its stored length. A compressed block costs its declared size, not the
    // stream's size.
    CountUnpacked(compressed ? int64_t{block.uncompressedLength} : int64_t{length});
    return block;
}

std::string ContainerReader::ReadItemBytes(int32_t offset, int32_t length, bool compressed) const {
    StoredBlock block = ReadStored(offset, length, compressed);
    if (!compressed)
        return std::move(block.bytes);
    // Whatever the stream does not fill stays blank; its status is not what decides.
    std::string area(static_cast<size_t>(block.uncompressedLength), ' ');
    ZlibUncompressInto(block.bytes, area);
    return area;
}

std::string ContainerReader::ReadItemText(int32_t offset, int32_t length, bool compressed) const {
    // Converts the bytes from the default ANSI code page to UTF-8.
    return AnsiCodePage::Default().ToUtf8(ReadItemBytes(offset, length, compressed));
}

std::string ContainerReader::ReadItemById(int32_t id, bool compressed) const {
    return AnsiCodePage::Default().ToUtf8(ReadItemBytesById(id, compressed));
}

std::string ContainerReader::ReadItemBytesById(int32_t id, bool compressed) const {
    const CDataItem& item = Item(id);
    return ReadItemBytes(item.Offset(), item.Length(), compressed);
}

// Returns the block without inflating it, but its declared size is still charged to the budget.
ContainerReader::StoredBlock ContainerReader::ReadStoredBlock(int32_t id, bool compressed) const {
    const CDataItem& item = Item(id);
    return ReadStored(item.Offset(), item.Length(), compressed);
}

} // namespace zv
