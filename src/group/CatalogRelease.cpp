/*
 * Hands closed catalogs to a worker thread, started with the first release, that frees them one at
 * a time and returns freed memory to the system. The destructor sets stopping_ and joins; the
 * worker drains every pending catalog before it exits.
 */
#include "group/CatalogRelease.h"

#include "platform/HeapGrowth.h"
#include "platform/XmlLibrary.h"

namespace zv {

CatalogRelease::~CatalogRelease() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void CatalogRelease::Release(std::unique_ptr<CExplorerPricelist> catalog) {
    if (!catalog)
        return;
    // Closing happens on the caller's thread, before queueing.
    catalog->Close();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.push_back(std::move(catalog));
        if (!thread_.joinable())
            thread_ = std::thread([this] { Work(); });
    }
    wake_.notify_all();
}

void CatalogRelease::Work() {
    QuietXmlErrorsOnThisThread();
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
        if (pending_.empty())
            return; // stopping, with nothing left
        std::unique_ptr<CExplorerPricelist> catalog = std::move(pending_.front());
        pending_.pop_front();
        lock.unlock();
        // Freed with the lock released, so Release can queue more meanwhile.
        catalog.reset();
        ReturnFreedMemory();
        lock.lock();
    }
}

} // namespace zv
