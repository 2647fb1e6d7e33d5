/*
 * Keeps the open catalogs in a keyed collection in opening order, with the folder, name and path
 * of the group they form. Lookups by 1-based position or by key throw NotFoundError, while Find
 * and Remove pass over unknown keys. Removed catalogs go to a CatalogRelease, which closes them at
 * once and frees them on its own thread; LeaveToProcessExit instead closes each one and leaves its
 * memory unfreed.
 */
#include "group/CExplorerPricelists.h"

#include "group/PathNames.h"

#include <cstdlib>

namespace zv {
namespace {

// The save dialog starts in the user's home folder; there is no drive root to start from.
std::string HomeDirectory() {
    const char* home = std::getenv("HOME");
    // An unset or empty HOME falls back to the root folder.
    return home != nullptr && *home != '\0' ? home : "/";
}

} // namespace

CExplorerPricelists::CExplorerPricelists() : groupDir_(HomeDirectory()) {}

void CExplorerPricelists::Add(std::unique_ptr<CExplorerPricelist> catalog) {
    std::string key = catalog->Key();
    // A second catalog with a key already open is refused with NotFoundError.
    if (!catalogs_.Add(key, std::move(catalog)))
        throw NotFoundError("a catalog with the key " + key + " is already open");
}

CExplorerPricelist& CExplorerPricelists::Item(size_t index) const {
    if (index < 1 || index > catalogs_.Count())
        throw NotFoundError("no open catalog at position " + std::to_string(index));
    // Position 1 is entry 0 of the collection; position 0 and any position past Count throw.
    return *catalogs_.At(index - 1).second;
}

CExplorerPricelist& CExplorerPricelists::Item(const std::string& key) const {
    CExplorerPricelist* catalog = Find(key);
    if (catalog == nullptr)
        throw NotFoundError("no open catalog with the key '" + key + "'");
    return *catalog;
}

CExplorerPricelist* CExplorerPricelists::Find(const std::string& key) const {
    const std::unique_ptr<CExplorerPricelist>* entry = catalogs_.Find(key);
    return entry == nullptr ? nullptr : entry->get();
}

void CExplorerPricelists::Remove(const std::string& key) {
    std::unique_ptr<CExplorerPricelist>* entry = catalogs_.Find(key);
    if (entry == nullptr)
        return;
    // The pointer is taken out before the entry goes, so the catalog survives to be handed to the
    // release thread.
    std::unique_ptr<CExplorerPricelist> closed = std::move(*entry);
    catalogs_.Remove(key);
    release_.Release(std::move(closed));
}

void CExplorerPricelists::Remove(size_t index) {
    if (index >= 1 && index <= catalogs_.Count())
        Remove(std::string(catalogs_.At(index - 1).first));
}

void CExplorerPricelists::LeaveToProcessExit() {
    while (catalogs_.Count() > 0) {
        // Copied, because removing the entry would end the text it refers to.
        const std::string key = catalogs_.At(0).first;
        std::unique_ptr<CExplorerPricelist>* entry = catalogs_.Find(key);
        std::unique_ptr<CExplorerPricelist> closing = std::move(*entry);
        catalogs_.Remove(key);
        closing->Close();
#if !defined(__SANITIZE_ADDRESS__)
        (void)closing.release();
#endif
    }
}

bool CExplorerPricelists::ExistsByPath(const std::string& path) const {
    for (const auto& entry : catalogs_) {
        if (entry.second->Path() == path)
            return true;
    }
    return false;
}

void CExplorerPricelists::SetGroupFilePath(const std::string& path) {
    groupFilePath_ = path;
    groupFileName_ = FileNameOfPath(path);
    // From here GroupFileName shows the file's name in place of "Untitled".
    groupNamed_ = true;
}

} // namespace zv
