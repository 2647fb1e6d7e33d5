#pragma once

#include "window/Shell.h"

#include <QDialog>

#include <functional>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace zv {

// The pick list: several objects matched one link; a click on an entry shows that object and
// the dialog stays open until it is closed or an entry is double-clicked. From the keyboard:
// the arrows move through the entries (the first is current at the start), Enter shows the
// current one and closes the list as a double click does, Escape closes it.
class frmSelect : public QDialog {
    Q_OBJECT

  public:
    frmSelect(const std::vector<PickEntry>& entries, std::function<void(size_t)> choose,
              QWidget* parent = nullptr);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Choose(const QTreeWidgetItem* item);

    std::function<void(size_t)> choose_;
    QTreeWidget* ListView1_ = nullptr;
};

} // namespace zv
