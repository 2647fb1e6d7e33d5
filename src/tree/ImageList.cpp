/*
 * Keeps the tree's images in insertion order, with each key's folded form at the same index in a
 * parallel vector so lookups compare without folding again. The constructor, Add and RemoveTagged
 * each change both vectors at the same index, which keeps them aligned.
 */
#include "tree/ImageList.h"

#include "catalog/KeyedCollection.h"

namespace zv {

ImageList::ImageList() {
    images_.push_back({kProgramImageKey, "", ""});
    foldedKeys_.push_back(FoldKey(kProgramImageKey));
}

bool ImageList::Add(const std::string& key, const std::string& path, const std::string& tag) {
    if (Exists(key))
        return false;
    images_.push_back({key, path, tag});
    foldedKeys_.push_back(FoldKey(key));
    return true;
}

bool ImageList::Exists(const std::string& key) const {
    return Find(key) != nullptr;
}

const ImageList::Image* ImageList::Find(const std::string& key) const {
    std::string folded = FoldKey(key);
    for (size_t i = 0; i < images_.size(); ++i) {
        if (foldedKeys_[i] == folded)
            return &images_[i];
    }
    return nullptr;
}

void ImageList::RemoveTagged(const std::string& tag) {
    std::string folded = FoldKey(tag);
    // The loop stops at i == 2, so index 0, the program image the constructor puts first, is never
    // tested or removed.
    for (size_t i = images_.size(); i >= 2; --i) {
        if (FoldKey(images_[i - 1].tag) == folded) {
            images_.erase(images_.begin() + static_cast<std::ptrdiff_t>(i - 1));
            foldedKeys_.erase(foldedKeys_.begin() + static_cast<std::ptrdiff_t>(i - 1));
        }
    }
}

} // namespace zv
