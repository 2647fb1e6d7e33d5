#pragma once

#include <cstdint>

namespace zv {

// What one catalog file may make us unpack. The control document names blocks freely, so a
// file of a few kilobytes can declare huge blocks or name one block thousands of times; these
// bounds keep the memory and the disk a load can take in proportion to the file itself.
namespace load_limits {

constexpr int64_t kMiB = int64_t{1} << 20;

// Largest uncompressed block, and largest ratio of a block's declared size to its stored
// length: no single block may ask for more memory than this.
constexpr int64_t kMaxBlockSize = int64_t{1} << 30;
constexpr int64_t kMaxCompressionRatio = 1000;

// Everything a load reads through the container (every block, every time it is read)
// together: at most this multiple of the file's size. Catalogs are XML and pictures, which
// compress a few to a few dozen times, very repetitive data a few hundred times...
constexpr int64_t kUnpackRatio = 500;
// ...and never more than this, however large the file.
constexpr int64_t kUnpackCap = int64_t{2} << 30;

// Extracting a file must leave at least this much free on the support directory's file
// system (usually /tmp, often in memory): other programs need it more than a catalog does.
constexpr int64_t kFreeSpaceReserve = 64 * kMiB;

} // namespace load_limits
} // namespace zv
