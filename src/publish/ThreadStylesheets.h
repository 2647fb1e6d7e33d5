#pragma once

#include "platform/XslTemplate.h"

#include <memory>
#include <vector>

namespace zv {

class CExplorerPricelist;
class CView;

// The stylesheets one thread renders a catalog with: copies of its tree stylesheets and of
// the stylesheets of some of its views, so that threads share nothing but the catalog's data
// document, which they only read.
class ThreadStylesheets {
  public:
    ThreadStylesheets(const CExplorerPricelist& catalog, const std::vector<const CView*>& views);

    const std::vector<std::shared_ptr<XslTemplate>>& Tree() const { return tree_; }
    const std::vector<std::shared_ptr<XslTemplate>>& View(size_t index) const {
        return views_[index];
    }

  private:
    std::vector<std::shared_ptr<XslTemplate>> tree_;
    std::vector<std::vector<std::shared_ptr<XslTemplate>>> views_;
};

// Makes every change to the catalog's data document that its lookups and these stylesheets'
// runs would make (the object index, document order, stripped blanks), so that threads only
// read it afterwards. A stylesheet that cannot run is left to fail where it is used.
void PrepareForThreads(const CExplorerPricelist& catalog, const std::vector<const CView*>& views);

// One set for each of `workers` threads.
std::vector<ThreadStylesheets> StylesheetsForThreads(const CExplorerPricelist& catalog,
                                                     const std::vector<const CView*>& views,
                                                     unsigned workers);

} // namespace zv
