#include "platform/Zlib.h"

#include <zlib.h>

#include <stdexcept>

namespace zv {

int ZlibUncompressInto(std::string_view stream, std::string& area) {
    uLongf destLen = static_cast<uLongf>(area.size());
    return uncompress(reinterpret_cast<Bytef*>(area.data()), &destLen,
                      reinterpret_cast<const Bytef*>(stream.data()),
                      static_cast<uLong>(stream.size()));
}

std::string ZlibCompress(std::string_view data) {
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
