#pragma once

#include "search/SearchQuery.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTreeWidget;

namespace zv {

class MainWindow;
class SysAnimate32;

// The search window ("Find"): modeless, owned by the main window. Its logic is
// SearchWindow's; this class is its screen.
//
// Keys: Enter runs Find Now (on the result list it shows the current row, as a click does),
// Down in the text moves into the results, Escape closes. The window's place and its last
// query are kept in the settings section "Find" (Left, Top, Width, Height in twips, as the
// main window keeps its own; Attribute, Comparison, Text).
class frmFind : public QWidget, public FindHost {
    Q_OBJECT

  public:
    static constexpr const char* kSettingsSection = "Find";

    frmFind(MainWindow& main, QWidget* owner);
    ~frmFind() override;

    SearchWindow& Logic() { return logic_; }
    QComboBox& cmbAttribute() { return *cmbAttribute_; }
    QComboBox& cmbComparison() { return *cmbComparison_; }
    QLineEdit& txtSearchText() { return *txtSearchText_; }
    QPushButton& cmdSearch() { return *cmdSearch_; }
    QPushButton& CmdStop() { return *CmdStop_; }
    QTreeWidget& ListView1() { return *ListView1_; }
    QStatusBar& StatusBar1() { return *StatusBar1_; }
    SysAnimate32& Animation() { return *animation_; }

    // FindHost
    void ProcessEvents() override;
    void ShowError(const std::string& text) override;
    void Diagnostic(const std::string& text) override;
    void SetWindowBusy(bool busy) override;
    void SetScreenBusy(bool busy) override;
    void SetAnimationPlaying(bool playing) override;
    void SuspendListDrawing(bool suspended) override;
    void RowsCleared() override;
    void ColumnsChanged() override;
    void RowInserted(size_t position, const SearchRow& row) override;
    void RowsReordered() override;
    void RowSelected(size_t position) override;
    void StateChanged() override;
    void SyncTreeDom(CExplorerPricelist& catalog, xmlNodePtr element,
                     const std::string& paramText) override;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void CreateControls();
    void Form_Load();
    void ShowHeaders();
    void FindNow();
    void ShowCurrentRow();
    void RestoreSettings();
    void SaveSettings();
    double TwipsX() const;
    double TwipsY() const;

    MainWindow& main_;
    SearchWindow logic_;
    QLabel* Label1_ = nullptr;
    QComboBox* cmbAttribute_ = nullptr;
    QLabel* Label2_ = nullptr;
    QComboBox* cmbComparison_ = nullptr;
    QLabel* Label3_ = nullptr;
    QLineEdit* txtSearchText_ = nullptr;
    QPushButton* cmdSearch_ = nullptr;
    QPushButton* CmdStop_ = nullptr;
    QTreeWidget* ListView1_ = nullptr;
    QStatusBar* StatusBar1_ = nullptr;
    SysAnimate32* animation_ = nullptr;
    bool unloadPending_ = false; // closed during a search: unloaded when it has ended
    bool screenBusy_ = false;
    bool loading_ = false;       // the lists are being filled: their signals are not the user's
    bool settingsSaved_ = false; // by closing; a window destroyed open saves them then
};

} // namespace zv
