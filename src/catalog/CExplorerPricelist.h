#pragma once

#include "catalog/CFragment.h"
#include "catalog/CSupport.h"
#include "catalog/CView.h"
#include "catalog/FragmentParsing.h"
#include "catalog/KeyedCollection.h"
#include "platform/XmlDocument.h"
#include "platform/XslTemplate.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zv {

class ContainerReader;
class ObjectIndex;

// One open catalog: its data document, fragments, support files, views, tree stylesheets and
// images, search schema, user data, global parameters and the messages of its load.
class CExplorerPricelist {
  public:
    // This program's version, against which a catalog's VERSION element is tested.
    static constexpr int kMajorVersion = 3;
    static constexpr int kMinorVersion = 6;

    CExplorerPricelist();
    ~CExplorerPricelist(); // removes the support directory that Load created
    CExplorerPricelist(const CExplorerPricelist&) = delete;
    CExplorerPricelist& operator=(const CExplorerPricelist&) = delete;

    const std::string& HelpFile() const { return helpFile_; }
    const std::string& HelpLabel() const { return helpLabel_; }
    bool Searchable() const { return searchable_; }
    const std::string& OpenFilter() const { return openFilter_; }
    const std::string& SaveFilter() const { return saveFilter_; }
    // Throws CatalogError for a g_ part without "=".
    void UpdateGlobals(const std::string& query);
    std::string ApplyGlobalParams(const std::string& text) const;
    const std::vector<std::string>& Globals() const { return globals_; }
    XmlDocument& DataFile() { return *dataFile_; }
    const XmlDocument& DataFile() const { return *dataFile_; }
    XmlDocument& UserData() { return *userData_; }
    KeyedCollection<std::string>& ContentNodes() { return contentNodes_; }
    void StoreContent(const std::string& content, const std::string& key);
    const std::string& LoadError() const { return errorText_; }
    // Why the last load failed unexpectedly, for a diagnostic (the person reads LoadError).
    const std::string& LoadCause() const { return loadCause_; }
    const std::string& CurrentView() const { return currentView_; }
    void SetCurrentView(const std::string& name) { currentView_ = name; }
    const std::vector<std::string>& TreeImages() const { return treeImages_; }
    const std::vector<std::shared_ptr<XslTemplate>>& TreeXSLs() const { return treeXsls_; }
    const std::shared_ptr<XslTemplate>& TreeRootXsl() const { return treeRootXsl_; }
    // Throws XPathError.
    std::vector<xmlNodePtr> Query(const std::string& xpath) const;
    const XmlDocument& SearchXML() const { return *searchXml_; }
    xmlNodePtr DocumentElement() const { return dataFile_->DocumentElement(); }
    const KeyedCollection<CView>& Views() const { return views_; }
    // The view opening the catalog makes current: the first one marked default; none when
    // no view is.
    const CView* OpeningView() const;
    const KeyedCollection<CSupport>& Supports() const { return supports_; }
    const std::string& Key() const { return key_; }
    const std::string& Path() const { return path_; }
    const std::string& SupportDir() const { return supportDir_; }
    // The folders whose files the catalog's pages, stylesheets and side-data links may read
    // (by the rules of ScopedFile): the catalog file's own folder and its support directory.
    std::vector<std::string> ReadableFolders() const;
    // Expires when this catalog goes: lets holders of its key tell it from a later catalog
    // that happens to get the same key.
    std::weak_ptr<const void> Lifetime() const { return lifetime_; }
    // For a catalog that is closed now but freed later: its lifetime ends and its support
    // directory goes at once; only memory is left to free.
    void Close();
    const std::string& TagName() const { return tagName_; }
    const std::vector<CFragment>& Fragments() const { return fragments_; }

    // The path below the support directory that a catalog-given name stands for; throws
    // CatalogError for a name that would leave the directory.
    std::string SupportFilePath(const std::string& name) const;
    static bool ValidateHead(const std::string& head);
    bool Load(const std::string& path, const std::string& tempDir);
    // How many threads inflate and parse fragments during a load (0: one a core).
    void SetLoadWorkers(unsigned workers) { loadWorkers_ = workers; }
    bool SupportExists(const std::string& key) const;
    static bool ProcTempFile(const CSupport& support);
    // The outline's root document; throws (CatalogError, XsltError) when the catalog has no
    // root tree stylesheet or it fails to run. Output that is not XML gives an empty document.
    // Reads the stylesheet was refused are added to `notes` when given.
    std::unique_ptr<XmlDocument> TreeRoot(std::vector<std::string>* notes = nullptr) const;
    bool LoadAllFragments();
    // Starts inflating and parsing the fragments on worker threads, once.
    void StartParsingFragments();
    // The children list of the element `xpath` selects, or none on any error. `rawText`
    // receives the text the list was parsed from; `notes`, when given, why there is none and
    // which reads the tree stylesheets were refused.
    std::unique_ptr<XmlDocument> Children(const std::string& xpath, std::string* rawText = nullptr,
                                          std::vector<std::string>* notes = nullptr) const;
    // The same for an element, made by `sheets` (the tree stylesheets, or copies of them for
    // another thread). Throws when a stylesheet fails.
    std::unique_ptr<XmlDocument> ChildrenOf(xmlNodePtr node,
                                            const std::vector<std::shared_ptr<XslTemplate>>& sheets,
                                            std::string* rawText = nullptr,
                                            std::vector<std::string>* notes = nullptr) const;
    xmlNodePtr SingleNode(const std::string& xpath) const; // throws XPathError
    // Tell the catalog about a subtree just linked into the data document, and about one that
    // is about to be unlinked or freed, so that lookups by object id stay right.
    void DataSubtreeAdded(xmlNodePtr top);
    void DataSubtreeRemoving(xmlNodePtr top);
    static bool IsTrue(const std::optional<std::string>& value);
    void AddError(const std::string& message);

    // The built-in children list of an element, as text.
    static std::string BuildChildList(xmlNodePtr node);
    // Runs a stylesheet from `node` with the catalog's globals and queryId=1; refused reads
    // go to `notes` when given.
    std::string TransformNode(xmlNodePtr node, const XslTemplate& stylesheet,
                              std::vector<std::string>* notes = nullptr) const;

  private:
    // The loading steps fill in what a load reads.
    friend class CatalogLoader;

    std::shared_ptr<XslTemplate> ParseStylesheet(const std::string& text) const;
    // The object index of the data document, built on first use.
    ObjectIndex& Objects() const;
    // An id path from our own code through the index, anything else through libxml2.
    std::vector<xmlNodePtr> Select(const std::string& xpath, bool firstOnly) const;

    std::unique_ptr<XmlDocument> dataFile_;
    mutable std::unique_ptr<ObjectIndex> objects_; // of dataFile_; null until needed
    std::unique_ptr<XmlDocument> searchXml_;
    std::shared_ptr<XslTemplate> treeRootXsl_;
    std::unique_ptr<XmlDocument> userData_;
    std::string tagName_;
    std::vector<CFragment> fragments_;
    // Parses fragments_ while the load goes on; gone before they are.
    std::unique_ptr<FragmentParsing> parsing_;
    unsigned loadWorkers_ = 0;
    KeyedCollection<CView> views_;
    std::vector<std::shared_ptr<XslTemplate>> treeXsls_;
    KeyedCollection<CSupport> supports_;
    std::vector<std::string> treeImages_;
    KeyedCollection<std::string> contentNodes_;
    std::string supportDir_;
    bool ownsSupportDir_ = false;
    std::string path_;
    std::string key_;
    std::string currentView_;
    std::string errorText_;
    std::string loadCause_;
    std::vector<std::string> globals_;
    std::string openFilter_;
    std::string saveFilter_;
    bool searchable_ = false;
    std::string helpLabel_;
    std::string helpFile_;
    std::shared_ptr<const int> lifetime_ = std::make_shared<const int>(0);
};

} // namespace zv
