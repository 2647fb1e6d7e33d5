#pragma once

#include "window/Shell.h"

#include <QDialog>

#include <functional>
#include <vector>

class QTreeWidget;

namespace zv {

// The pick list: several objects matched one link; a click on an entry shows that object and
// the dialog stays open until it is closed or an entry is double-clicked.
class frmSelect : public QDialog {
    Q_OBJECT

  public:
    frmSelect(const std::vector<PickEntry>& entries, std::function<void(size_t)> choose,
              QWidget* parent = nullptr);

  private:
    QTreeWidget* ListView1_ = nullptr;
};

} // namespace zv
