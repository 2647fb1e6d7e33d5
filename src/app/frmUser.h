#pragma once

#include "app/browser/BrowserPane.h"
#include "window/UserWindow.h"

#include <QWidget>

namespace zv {

// The user-data window: a browser of its own, filling the window, showing a catalog's user
// data through a user-data view. Links in it work as in the detail pane.
class frmUser : public QWidget, public UserWindow {
    Q_OBJECT

  public:
    frmUser(BrowserPane::CatalogResolver resolver, QWidget* owner);

    Browser& Pane() override;
    BrowserPane& Pane2() { return *brUser_; }
    void Show(int width, int height, const std::string& caption) override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    BrowserPane* brUser_ = nullptr;
    bool loaded_ = false;
};

} // namespace zv
