/*
 * Records one view the loader reads from a VIEWS child: its NAME, which is also its key in the
 * catalog's view collection, and its display, default and user flags. It also holds the
 * stylesheets parsed from its XSL children, kept in element order. A view left with no stylesheet
 * is never added to the catalog.
 */
#pragma once

#include "platform/XslTemplate.h"

#include <memory>
#include <string>
#include <vector>

namespace zv {

// A named view: the stylesheets that render a node, tried in order.
class CView {
  public:
    const std::string& Key() const { return name_; }
    bool UserData() const { return userData_; }
    void SetUserData(bool value) { userData_ = value; }
    const std::string& Name() const { return name_; }
    void SetName(const std::string& value) { name_ = value; }
    std::vector<std::shared_ptr<XslTemplate>>& StyleSheets() { return styleSheets_; }
    const std::vector<std::shared_ptr<XslTemplate>>& StyleSheets() const { return styleSheets_; }
    void SetDisplay(bool value) { display_ = value; }
    bool Display() const { return display_; }
    void SetDefaultDisplay(bool value) { defaultDisplay_ = value; }
    // OpeningView picks the first view in the collection with this flag set.
    bool DefaultDisplay() const { return defaultDisplay_; }

  private:
    std::vector<std::shared_ptr<XslTemplate>> styleSheets_;
    std::string name_;
    bool display_ = false;
    bool defaultDisplay_ = false;
    bool userData_ = false;
};

} // namespace zv
