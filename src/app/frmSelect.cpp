#include "app/frmSelect.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>
#include <QTreeWidget>

namespace zv {
namespace {

// Design positions are in twips.
QRect Twips(const QWidget* widget, int left, int top, int width, int height) {
    const double dpi = widget->screen() != nullptr ? widget->screen()->logicalDotsPerInchX() : 96.0;
    const double perPixel = 1440.0 / dpi;
    return QRect(qRound(left / perPixel), qRound(top / perPixel), qRound(width / perPixel),
                 qRound(height / perPixel));
}

} // namespace

frmSelect::frmSelect(const std::vector<PickEntry>& entries, std::function<void(size_t)> choose,
                     QWidget* parent)
    : QDialog(parent) {
    setObjectName("frmSelect");
    setWindowTitle("Select Item");
    setFixedSize(Twips(this, 0, 0, 5295, 3180).size());

    auto* label =
        new QLabel("Select the itme you would like to show from the list and press \"Ok\".", this);
    label->setObjectName("Label1");
    label->setGeometry(Twips(this, 120, 120, 5055, 255));

    ListView1_ = new QTreeWidget(this);
    ListView1_->setObjectName("ListView1");
    ListView1_->setGeometry(Twips(this, 120, 480, 3975, 2535));
    ListView1_->setHeaderLabels({"Item", "Location"});
    ListView1_->setRootIsDecorated(false);
    ListView1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (size_t i = 0; i < entries.size(); ++i) {
        auto* item = new QTreeWidgetItem(ListView1_, {QString::fromStdString(entries[i].text), ""});
        item->setData(0, Qt::UserRole, static_cast<qulonglong>(i));
        // A tip is rich text whenever it looks like markup; the key is shown as it is.
        if (!entries[i].key.empty()) {
            item->setToolTip(0, Qt::convertFromPlainText(QString::fromStdString(entries[i].key),
                                                         Qt::WhiteSpacePre));
        }
    }
    connect(ListView1_, &QTreeWidget::itemClicked, this, [choose](QTreeWidgetItem* item) {
        choose(static_cast<size_t>(item->data(0, Qt::UserRole).toULongLong()));
    });
    connect(ListView1_, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);

    auto* close = new QPushButton("Close", this);
    close->setObjectName("Command1");
    close->setGeometry(Twips(this, 4200, 480, 975, 375));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace zv
