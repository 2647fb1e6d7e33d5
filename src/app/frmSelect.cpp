#include "app/frmSelect.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>
#include <QTreeWidget>

namespace zv {

frmSelect::frmSelect(const std::vector<PickEntry>& entries, std::function<void(size_t)> choose,
                     QWidget* parent)
    : QDialog(parent), choose_(std::move(choose)) {
    setObjectName("frmSelect");
    setWindowTitle("Select Item");

    auto* label =
        new QLabel("Select the itme you would like to show from the list and press \"Ok\".", this);
    label->setObjectName("Label1");
    label->setTextFormat(Qt::PlainText);

    ListView1_ = new QTreeWidget(this);
    ListView1_->setObjectName("ListView1");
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
    // Entries are short names: shown whole rather than cut to the header's default width.
    ListView1_->resizeColumnToContents(0);
    connect(ListView1_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { Choose(item); });
    connect(ListView1_, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    ListView1_->installEventFilter(this);

    auto* close = new QPushButton("Close", this);
    close->setObjectName("Command1");
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    // Sized by the label's text and the list's font, whatever the font and scale.
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(close);
    buttons->addStretch(1);
    auto* body = new QHBoxLayout;
    body->addWidget(ListView1_, 1);
    body->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(body, 1);
    const QFontMetrics metrics(font());
    resize(sizeHint().expandedTo(QSize(0, metrics.height() * 14)));

    // The arrows work at once, from the first entry.
    if (ListView1_->topLevelItemCount() > 0)
        ListView1_->setCurrentItem(ListView1_->topLevelItem(0));
    ListView1_->setFocus();
}

void frmSelect::Choose(const QTreeWidgetItem* item) {
    choose_(static_cast<size_t>(item->data(0, Qt::UserRole).toULongLong()));
}

bool frmSelect::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ListView1_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter on an entry is its double click; without one it is the dialog's default
        // button, Close.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && ListView1_->currentItem()) {
            Choose(ListView1_->currentItem());
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace zv
