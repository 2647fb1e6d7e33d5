#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct z_stream_s;

namespace zv {

// Inflates a zlib stream into `area` (whose size is the expected length). Whatever decodes
// before an error or the end of the area stays in it; the zlib status is returned.
int ZlibUncompressInto(std::string_view stream, std::string& area);

// Inflates a zlib stream given piece by piece, for data too large to hold at once. The zlib
// stream is released with the object.
class ZlibInflater {
  public:
    ZlibInflater(); // throws std::runtime_error when zlib cannot start
    ~ZlibInflater();
    ZlibInflater(const ZlibInflater&) = delete;
    ZlibInflater& operator=(const ZlibInflater&) = delete;

    // The next piece of the stream; it must stay alive until InputUsed().
    void Give(std::string_view input);
    bool InputUsed() const;
    // Decodes what the input given allows into `out`, at most `capacity` bytes; how many it
    // wrote, or none when the stream is corrupt.
    std::optional<size_t> Inflate(unsigned char* out, size_t capacity);
    // The same, but a corrupt stream still gives what decoded before the fault, and Failed()
    // says so from then on.
    size_t InflateSome(unsigned char* out, size_t capacity);
    bool Failed() const { return failed_; }
    // Whether the stream's end has been decoded.
    bool Ended() const { return ended_; }

  private:
    std::unique_ptr<z_stream_s> stream_;
    bool ended_ = false;
    bool failed_ = false;
};

// A zlib stream (RFC 1950) of `data`.
std::string ZlibCompress(std::string_view data);

} // namespace zv
