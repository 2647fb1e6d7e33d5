#pragma once

#include <libxml/tree.h>

#include <cstdint>
#include <vector>

namespace zv {

// Shares the texts a document repeats (a material, a unit, a description given to every size
// of an article) through its dictionary, one copy for them all; a text met once keeps its own
// copy, as the dictionary would cost it more. Met once means: its digest is not among those
// of the last texts seen, so a text repeated far apart may go unshared.
class RepeatedText {
  public:
    explicit RepeatedText(xmlDictPtr dict);

    // `text` is whole (nothing will be added to it): shares its content when it has been
    // seen before.
    void Share(xmlNodePtr text);

  private:
    xmlDictPtr dict_;
    std::vector<uint64_t> seen_; // digests of texts met, by a slot their digest picks
};

} // namespace zv
