#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QWebEnginePage;

namespace zv {

// Find in page: a bar below the page with the text to find, Previous and Next, and how many
// matches there are. Escape closes it and clears the highlighting.
class PageFindBar : public QWidget {
    Q_OBJECT

  public:
    PageFindBar(QWebEnginePage* page, QWidget* parent = nullptr);

    // Shows the bar with its text selected, ready for typing.
    void Open();
    void Close();
    // The next or previous match of the text (opening the bar when it has none).
    void FindNext();
    void FindPrevious();
    // "3 of 12", "No matches" or empty.
    QString MatchText() const;

  signals:
    void visibilityChanged();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void Find(bool backward);

    QWebEnginePage* page_;
    QLineEdit* text_ = nullptr;
    QLabel* matches_ = nullptr;
};

} // namespace zv
