#include "catalog/FragmentParsing.h"

#include "platform/XmlLibrary.h"

#include <algorithm>

namespace zv {

ParsedFragment ParseFragment(const CFragment& fragment) {
    ParsedFragment parsed;
    auto document = NewParser();
    if (!document->LoadXmlNumbered(fragment.Doc(), parsed.order))
        return parsed;
    for (xmlNodePtr child : ChildElements(document->DocumentElement())) {
        if (!AttributeText(child, "OBJECTID").empty())
            parsed.objects.push_back(child);
    }
    parsed.entries = ObjectIndex::EntriesOf(parsed.objects);
    parsed.document = std::move(document);
    return parsed;
}

unsigned FragmentParsing::DefaultWorkers() {
    return std::max(1u, std::thread::hardware_concurrency());
}

FragmentParsing::FragmentParsing(const std::vector<CFragment>& fragments, unsigned workers)
    : fragments_(fragments), slots_(fragments.size()) {
    EnsureXmlLibrary(); // set up once, here, before any thread parses
    size_t parts = 0;
    for (const CFragment& fragment : fragments)
        parts += fragment.ObjectId() != 0 ? 1 : 0;
    const size_t threads = std::min<size_t>(std::max(1u, workers), std::max<size_t>(parts, 1));
    threads_.reserve(threads);
    for (size_t i = 0; i < threads; ++i)
        threads_.emplace_back([this] { Work(); });
}

FragmentParsing::~FragmentParsing() {
    stopping_ = true;
    for (std::thread& thread : threads_)
        thread.join();
}

void FragmentParsing::Work() {
    QuietXmlErrorsOnThisThread();
    while (!stopping_) {
        const size_t index = next_++;
        if (index >= fragments_.size())
            return;
        // Fragment 0 is never merged: nothing to parse.
        if (fragments_[index].ObjectId() == 0)
            continue;
        Slot result;
        try {
            result.fragment = ParseFragment(fragments_[index]);
        } catch (...) {
            result.failure = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            slots_[index].fragment = std::move(result.fragment);
            slots_[index].failure = result.failure;
            slots_[index].done = true;
        }
        ready_.notify_all();
    }
}

ParsedFragment FragmentParsing::Take(size_t index) {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [&] { return slots_.at(index).done; });
    Slot& slot = slots_[index];
    if (slot.failure)
        std::rethrow_exception(slot.failure);
    return std::move(slot.fragment);
}

} // namespace zv
