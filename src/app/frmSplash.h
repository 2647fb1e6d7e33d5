#pragma once

#include <QDialog>

class QLabel;

namespace zv {

// The program's logo with its version: shown while the program starts and as the About box.
class frmSplash : public QDialog {
    Q_OBJECT

  public:
    enum class Use { Splash, About };

    explicit frmSplash(Use use, QWidget* parent = nullptr);

    // The three lines written over the logo.
    static QString VersionText();
    // The program's logo picture.
    static QPixmap Logo();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    static bool MainWindowLoaded();
};

} // namespace zv
