/*
 * Wraps zlib's one-shot inflate and deflate and a streaming inflater. ZlibInflater owns a z_stream
 * that is set up in its constructor and ended in its destructor. Callers hand it a piece with
 * Give, then call Inflate or InflateSome until InputUsed. Once the end is decoded or an error
 * occurs, the ended_ and failed_ flags stay set and later calls return 0 at once.
 */
#include "platform/Zlib.h"

#include <zlib.h>

#include <stdexcept>

namespace zv {

int ZlibUncompressInto(std::string_view stream, std::string& area) {
    // destLen starts as the area's size, the most uncompress may write. The count it updates is
    // dropped, so the area keeps its size.
    uLongf destLen = static_cast<uLongf>(area.size());
    return uncompress(reinterpret_cast<Bytef*>(area.data()), &destLen,
                      reinterpret_cast<const Bytef*>(stream.data()),
                      static_cast<uLong>(stream.size()));
}

ZlibInflater::ZlibInflater() : stream_(std::make_unique<z_stream>()) {
    if (inflateInit(stream_.get()) != Z_OK)
        throw std::runtime_error("zlib initialisation failed");
}

ZlibInflater::~ZlibInflater() {
    inflateEnd(stream_.get());
}

void ZlibInflater::Give(std::string_view input) {
    // zlib's input pointer is not const, but inflate only reads through it.
    stream_->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream_->avail_in = static_cast<uInt>(input.size());
}

bool ZlibInflater::InputUsed() const {
    return stream_->avail_in == 0;
}

std::optional<size_t> ZlibInflater::Inflate(unsigned char* out, size_t capacity) {
    const size_t written = InflateSome(out, capacity);
    if (failed_)
        return std::nullopt;
    return written;
}

size_t ZlibInflater::InflateSome(unsigned char* out, size_t capacity) {
    if (failed_ || ended_)
        return 0;
    stream_->next_out = out;
    stream_->avail_out = static_cast<uInt>(capacity);
    const int status = inflate(stream_.get(), Z_NO_FLUSH);
    ended_ = status == Z_STREAM_END;
    failed_ = status != Z_OK && status != Z_STREAM_END;
    // For example, capacity 4096 with 1000 bytes left unused by zlib gives 3096 written.
    return capacity - stream_->avail_out;
}

std::string ZlibCompress(std::string_view data) {
    // compressBound is the largest output compress2 can make for this input, so the buffer is
    // never too small; it is cut to the real length afterwards.
    uLongf destLen = compressBound(static_cast<uLong>(data.size()));
    std::string out(destLen, '\0');
    int status = compress2(reinterpret_cast<Bytef*>(out.data()), &destLen,
                           reinterpret_cast<const Bytef*>(data.data()),
                           static_cast<uLong>(data.size()), Z_BEST_COMPRESSION);
    if (status != Z_OK)
        throw std::runtime_error("zlib compression failed");
    out.resize(destLen);
    return out;
}

} // namespace zv
