#include "catalog/CFragment.h"

namespace zv {

BlockTextReader CFragment::Text() const {
    // The stored size was checked against the stored length when the fragment was read.
    return BlockTextReader(data_, compressed_, unCompressedLength_);
}

void CFragment::ReleaseData() {
    std::string().swap(data_);
}

} // namespace zv
