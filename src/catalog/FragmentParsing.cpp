/*
 * Parses a split catalog's fragments in parallel. The constructor starts workers that claim
 * indexes from an atomic counter, parse each fragment with ParseFragment, free its stored bytes,
 * and publish the result to that index's slot under the mutex. Take waits on the condition
 * variable until the slot is done, then moves the result out or rethrows the failure. Fragments
 * whose object id is 0 are skipped and their slots are never marked done, so Take is asked only
 * for fragments with an object id. The destructor sets stopping_ and joins the threads.
 */
#include "catalog/FragmentParsing.h"

#include "platform/XmlLibrary.h"

#include <algorithm>

namespace zv {
namespace {

// Whether `element` has a non-empty OBJECTID attribute: read in place, for every child of
// every fragment.
bool HasObjectId(xmlNodePtr element) {
    for (xmlAttrPtr attr = element->properties; attr != nullptr; attr = attr->next) {
        // Skips attributes that have a namespace and attributes with any other name.
        if (attr->ns != nullptr || !xmlStrEqual(attr->name, BAD_CAST "OBJECTID"))
            continue;
        for (xmlNodePtr text = attr->children; text != nullptr; text = text->next) {
            if (text->content != nullptr && text->content[0] != '\0')
                return true;
        }
        // A present but empty OBJECTID answers false without consulting the DTD.
        return false;
    }
    // A DTD may give it a default value.
    return element->doc->intSubset != nullptr && !AttributeText(element, "OBJECTID").empty();
}

} // namespace

// Streams the fragment's text into the parser through a callback that also fills parsed.order.
// When parsing fails, the result has a null document and no objects.
ParsedFragment ParseFragment(const CFragment& fragment) {
    ParsedFragment parsed;
    auto document = NewParser();
    BlockTextReader text = fragment.Text();
    if (!document->LoadLargeXml(
            [&text](char* out, size_t capacity) { return text.Read(out, capacity); }, parsed.order))
        return parsed;
    for (xmlNodePtr child = document->DocumentElement()->children; child != nullptr;
         child = child->next) {
        if (child->type == XML_ELEMENT_NODE && HasObjectId(child))
            parsed.objects.push_back(child);
    }
    // The object pointers stay valid after the move, because only the owning pointer moves, not
    // the document.
    parsed.entries = ObjectIndex::EntriesOf(parsed.objects);
    parsed.document = std::move(document);
    return parsed;
}

unsigned FragmentParsing::DefaultWorkers() {
    // hardware_concurrency may report 0, which becomes 1.
    return std::max(1u, std::thread::hardware_concurrency());
}

FragmentParsing::FragmentParsing(std::vector<CFragment>& fragments, unsigned workers)
    : fragments_(fragments), slots_(fragments.size()) {
    EnsureXmlLibrary(); // set up once, here, before any thread parses
    size_t parts = 0;
    for (const CFragment& fragment : fragments)
        parts += fragment.ObjectId() != 0 ? 1 : 0;
    // Starts no more threads than there are fragments to parse, and at least one. With 8 workers
    // and 3 fragments that have an object id, 3 threads start.
    const size_t threads = std::min<size_t>(std::max(1u, workers), std::max<size_t>(parts, 1));
    threads_.reserve(threads);
    for (size_t i = 0; i < threads; ++i)
        threads_.emplace_back([this] { Work(); });
}

FragmentParsing::~FragmentParsing() {
    // Workers check this before each claim, so each one finishes the fragment it holds and then
    // exits.
    stopping_ = true;
    for (std::thread& thread : threads_)
        thread.join();
}

void FragmentParsing::Work() {
    QuietXmlErrorsOnThisThread();
    while (!stopping_) {
        // fetch_add gives each index to exactly one worker.
        const size_t index = next_++;
        if (index >= fragments_.size())
            return;
        // Fragment 0 is never merged: nothing to parse.
        if (fragments_[index].ObjectId() == 0)
            continue;
        // The result is built outside the lock, so parsing never holds the mutex.
        Slot result;
        try {
            result.fragment = ParseFragment(fragments_[index]);
        } catch (...) {
            // Captured here so that Take rethrows it on the caller's thread.
            result.failure = std::current_exception();
        }
        // Read once: the stored bytes are not needed again.
        fragments_[index].ReleaseData();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            slots_[index].fragment = std::move(result.fragment);
            slots_[index].failure = result.failure;
            slots_[index].done = true;
        }
        // Uses notify_all because a waiter may be waiting for a different index.
        ready_.notify_all();
    }
}

ParsedFragment FragmentParsing::Take(size_t index) {
    std::unique_lock<std::mutex> lock(mutex_);
    // at() throws for an index out of range.
    ready_.wait(lock, [&] { return slots_.at(index).done; });
    Slot& slot = slots_[index];
    if (slot.failure)
        std::rethrow_exception(slot.failure);
    return std::move(slot.fragment);
}

} // namespace zv
