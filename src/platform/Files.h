#pragma once

#include <string>

namespace zv {

bool FileExists(const std::string& path);

// Writes `bytes` to a new regular file at `path`, replacing a file already there; never
// follows a link at that name. Throws std::runtime_error on failure.
void WriteNewFile(const std::string& path, const std::string& bytes);

// Reads a whole file; throws FileReadError.
std::string ReadWholeFile(const std::string& path);

// Replaces the file at `path` with `bytes` through a temporary file in the same folder, so
// that a failure half way leaves the old file whole. Throws std::runtime_error.
void WriteFileAtomically(const std::string& path, const std::string& bytes);

} // namespace zv
