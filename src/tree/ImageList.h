#pragma once

#include <string>
#include <vector>

namespace zv {

// The tree's images, keyed without regard to case. Image 1 is the program's own and never
// belongs to a catalog; catalogs' images carry the catalog key as their tag.
class ImageList {
  public:
    struct Image {
        std::string key;
        std::string path; // the picture file; empty for the program's own image
        std::string tag;
    };

    static constexpr const char* kProgramImageKey = "PROGRAM";

    ImageList();

    // False (nothing added) when the key is taken.
    bool Add(const std::string& key, const std::string& path, const std::string& tag);
    bool Exists(const std::string& key) const;
    const Image* Find(const std::string& key) const;
    // Removes, from the last image down to image 2, every image tagged `tag` (any case).
    void RemoveTagged(const std::string& tag);
    size_t Count() const { return images_.size(); }
    // 1-based, as the image list counts.
    const Image& Item(size_t index) const { return images_.at(index - 1); }

  private:
    std::vector<Image> images_;
    std::vector<std::string> foldedKeys_; // beside images_, to compare without folding again
};

} // namespace zv
