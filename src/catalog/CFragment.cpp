#include "catalog/CFragment.h"

#include "platform/CodePage.h"
#include "platform/Zlib.h"

namespace zv {

std::string CFragment::Doc() const {
    if (!compressed_)
        return AnsiCodePage::Default().ToUtf8(data_);
    // The stored size was checked against the stored length when the fragment was read.
    std::string area(static_cast<size_t>(unCompressedLength_ > 0 ? unCompressedLength_ : 0), ' ');
    ZlibUncompressInto(data_, area);
    return AnsiCodePage::Default().ToUtf8(std::move(area));
}

} // namespace zv
