/*
 * A bar, hidden at first, that searches the given web page. Typing, Return, Next and Previous all
 * go through Find, which asks the page and fills the match label when the page's answer arrives
 * later. Open and Close change visibility and emit visibilityChanged only when it really changes.
 * Close also clears the page's highlighting and hands focus back to the parent.
 */
#include "app/PageFindBar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>

namespace zv {

PageFindBar::PageFindBar(QWebEnginePage* page, QWidget* parent) : QWidget(parent), page_(page) {
    setObjectName("findBar");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    auto* label = new QLabel("Find in page:", this);
    text_ = new QLineEdit(this);
    text_->setObjectName("findText");
    text_->setClearButtonEnabled(true);
    label->setBuddy(text_);
    auto* previous = new QToolButton(this);
    previous->setText("Previous");
    previous->setToolTip("Previous match (Shift+F3)");
    auto* next = new QToolButton(this);
    next->setText("Next");
    next->setToolTip("Next match (F3)");
    matches_ = new QLabel(this);
    matches_->setObjectName("findMatches");
    matches_->setTextFormat(Qt::PlainText);
    auto* close = new QToolButton(this);
    close->setText("Close");
    close->setToolTip("Close (Escape)");
    layout->addWidget(label);
    layout->addWidget(text_, 1);
    layout->addWidget(previous);
    layout->addWidget(next);
    layout->addWidget(matches_);
    layout->addWidget(close);
    // Each edit searches again from the start, so the highlighting follows the text as it is
    // typed.
    connect(text_, &QLineEdit::textChanged, this, [this] { Find(false); });
    connect(text_, &QLineEdit::returnPressed, this, [this] { Find(false); });
    connect(next, &QToolButton::clicked, this, [this] { Find(false); });
    connect(previous, &QToolButton::clicked, this, [this] { Find(true); });
    connect(close, &QToolButton::clicked, this, &PageFindBar::Close);
    hide();
}

void PageFindBar::Open() {
    // Read before show() changes it; calling Open on a bar already open only refocuses and selects
    // the text, without searching or signalling.
    const bool opening = isHidden();
    show();
    text_->setFocus(Qt::ShortcutFocusReason);
    text_->selectAll();
    if (opening) {
        emit visibilityChanged();
        // Close cleared the highlighting and the count, so reopening with earlier text searches
        // again to bring them back.
        if (!text_->text().isEmpty())
            Find(false);
    }
}

void PageFindBar::Close() {
    if (isHidden())
        return;
    hide();
    page_->findText(QString()); // clears the highlighting
    matches_->clear();
    emit visibilityChanged();
    // Otherwise focus would stay on the hidden line edit.
    if (parentWidget() != nullptr)
        parentWidget()->setFocus();
}

void PageFindBar::FindNext() {
    // With no text to search for, F3 only opens the bar.
    if (isHidden() || text_->text().isEmpty())
        Open();
    else
        Find(false);
}

void PageFindBar::FindPrevious() {
    if (isHidden() || text_->text().isEmpty())
        Open();
    else
        Find(true);
}

QString PageFindBar::MatchText() const {
    return matches_->text();
}

void PageFindBar::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        Close();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Shift+Return searches backward, like Previous.
        Find((event->modifiers() & Qt::ShiftModifier) != 0);
        return;
    }
    QWidget::keyPressEvent(event);
}

void PageFindBar::Find(bool backward) {
    const QString text = text_->text();
    // An empty search clears the highlighting and the count instead of searching for nothing.
    if (text.isEmpty()) {
        page_->findText(QString());
        matches_->clear();
        return;
    }
    // The answer comes later through the callback, by which time the bar may have been deleted.
    QPointer<PageFindBar> self(this);
    page_->findText(text, backward ? QWebEnginePage::FindBackward : QWebEnginePage::FindFlags(),
                    [self](const QWebEngineFindTextResult& result) {
                        if (!self)
                            return;
                        // The page reports the active match and the total, e.g. 3 and 12 give "3
                        // of 12".
                        self->matches_->setText(result.numberOfMatches() == 0
                                                    ? QStringLiteral("No matches")
                                                    : QStringLiteral("%1 of %2")
                                                          .arg(result.activeMatch())
                                                          .arg(result.numberOfMatches()));
                    });
}

} // namespace zv
