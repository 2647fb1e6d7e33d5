#include "catalog/NewUniqueId.h"

namespace zv {

std::string UniqueIdSequence::Next() {
    ++calls_;
    // The classic sequence grows by two characters every ten calls; past a bound that would
    // make support directory names too long for the file system, so switch to a plain count
    // (the letter keeps it apart from every earlier token).
    if (prefix_.size() >= kMaxPrefix)
        return "N" + std::to_string(calls_) + "-";
    if (counter_ == 10) {
        prefix_ += "10";
        counter_ = 0;
    }
    return prefix_ + std::to_string(counter_++) + "-";
}

std::string NewUniqueId() {
    // Process-wide by design: every catalog of the run draws from the same sequence.
    static UniqueIdSequence sequence;
    return sequence.Next();
}

} // namespace zv
