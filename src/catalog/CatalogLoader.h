#pragma once

#include "catalog/CExplorerPricelist.h"

#include <libxml/tree.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace zv {

class ContainerReader;

// The steps of loading a catalog file into a CExplorerPricelist: the container's head,
// control block and directory, then each section the control block names (data, views,
// support files, outline, search schema, user-data filters, help). Errors the person is to
// read are added to the catalog; anything else is thrown.
class CatalogLoader {
  public:
    explicit CatalogLoader(CExplorerPricelist& catalog) : catalog_(catalog) {}
    CatalogLoader(const CatalogLoader&) = delete;
    CatalogLoader& operator=(const CatalogLoader&) = delete;

    // False when the catalog refused to load (its errors say why).
    bool LoadContainer(const std::string& path);

  private:
    bool VersionAccepted(const XmlDocument& control);
    bool HandleData(xmlNodePtr data, const ContainerReader& reader);
    void HandleSupport(xmlNodePtr support, const ContainerReader& reader);
    void HandleViews(xmlNodePtr views, const ContainerReader& reader);
    void AddView(xmlNodePtr view, const ContainerReader& reader);
    bool HandleToc(xmlNodePtr toc, const ContainerReader& reader);
    bool HandleSearch(xmlNodePtr search);
    void HandleUserDate(xmlNodePtr userDate);
    void HandleHelp(xmlNodePtr help);
    // Writes a block to `path` in the support directory. A block already written there
    // during this load is hard-linked rather than unpacked again; a copy, when no link can be
    // made, counts against the reader's budget like any other unpacking. Throws
    // UnpackLimitError when the file would leave too little free space.
    void ExtractBlock(const std::string& path, int32_t id, bool compressed,
                      const ContainerReader& reader);

    CExplorerPricelist& catalog_;
    // The files this load extracted, by block id and compression, with the file's identity so
    // that one replaced since under the same name is not linked to.
    struct ExtractedFile {
        std::string path;
        uint64_t device = 0;
        uint64_t inode = 0;
    };
    std::map<std::pair<int32_t, bool>, ExtractedFile> extracted_;
};

} // namespace zv
