#pragma once

#include "catalog/CExplorerPricelist.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace zv {

// Frees closed catalogs on a thread of its own: freeing a big catalog's document takes long
// enough to hold up the window. What is still waiting when this goes is freed before.
class CatalogRelease {
  public:
    CatalogRelease() = default;
    ~CatalogRelease();
    CatalogRelease(const CatalogRelease&) = delete;
    CatalogRelease& operator=(const CatalogRelease&) = delete;

    // The catalog is gone for everyone at once (its lifetime ends and its support files go
    // here); its memory is freed a moment later.
    void Release(std::unique_ptr<CExplorerPricelist> catalog);

  private:
    void Work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::unique_ptr<CExplorerPricelist>> pending_;
    bool stopping_ = false;
    std::thread thread_; // started with the first release
};

} // namespace zv
