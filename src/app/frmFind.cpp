#include "app/frmFind.h"

#include "app/AppSettings.h"
#include "app/SysAnimate32.h"
#include "app/Twips.h"
#include "settings/CRegAPI.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

namespace zv {
namespace {

// What failed without the person being told, as the main window's failures are.
Q_LOGGING_CATEGORY(lcFindDiagnostic, "zavizedu.diagnostic")

// The store reads a text of digits back as a number and SaveSetting rounds a numeric text,
// which would make the article number "007" come back as "7" and "1.5" as "2". The query's
// texts are kept in double quotes so that they stay texts.
std::string Quoted(const QString& text) {
    return "\"" + text.toStdString() + "\"";
}

// A text kept by Quoted, or one written into the file by hand without quotes.
QString Unquoted(const SettingValue& value) {
    std::string text = SettingText(value);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return QString::fromStdString(text);
}

} // namespace

frmFind::frmFind(MainWindow& main, QWidget* owner)
    : QWidget(owner, Qt::Dialog), main_(main), logic_(main.Catalogs(), *this) {
    setWindowTitle("Find");
    CreateControls();
    Form_Load();
    RestoreSettings();
    // Typing starts in the text; the window gives it the focus when it becomes active.
    txtSearchText_->setFocus();
}

frmFind::~frmFind() {
    // Destroyed with its owner without being closed: what closing would have kept.
    if (!settingsSaved_ && isVisible())
        SaveSettings();
    // Unloading destroys the animation; a pointer left as the hourglass goes back.
    SetScreenBusy(false);
}

double frmFind::TwipsX() const {
    return TwipsPerPixelX(*this);
}

double frmFind::TwipsY() const {
    return TwipsPerPixelY(*this);
}

void frmFind::CreateControls() {
    Label1_ = new QLabel("&Attribute:", this);
    cmbAttribute_ = new QComboBox(this);
    Label1_->setBuddy(cmbAttribute_);
    Label2_ = new QLabel("&Comparison:", this);
    cmbComparison_ = new QComboBox(this);
    Label2_->setBuddy(cmbComparison_);
    Label3_ = new QLabel("Find &Text:", this);
    txtSearchText_ = new QLineEdit(this);
    Label3_->setBuddy(txtSearchText_);
    cmdSearch_ = new QPushButton("&Find Now", this);
    CmdStop_ = new QPushButton("&Stop", this);
    animation_ = new SysAnimate32(this);
    ListView1_ = new QTreeWidget(this);
    StatusBar1_ = new QStatusBar(this);
    StatusBar1_->setSizeGripEnabled(false);
    for (QLabel* label : {Label1_, Label2_, Label3_})
        label->setTextFormat(Qt::PlainText);
    // The fields keep room for a few words at their smallest, in whatever font; a long
    // attribute label does not widen the window.
    for (QComboBox* list : {cmbAttribute_, cmbComparison_}) {
        list->setMinimumContentsLength(16);
        list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }
    // Enter on a focused button presses that button, not Find Now.
    cmdSearch_->setAutoDefault(true);
    CmdStop_->setAutoDefault(true);

    // The labels take the width their text needs at the current font; the fields and the
    // list take the rest. The window cannot be made smaller than that.
    auto* fields = new QGridLayout;
    fields->addWidget(Label1_, 0, 0);
    fields->addWidget(cmbAttribute_, 0, 1);
    fields->addWidget(Label2_, 1, 0);
    fields->addWidget(cmbComparison_, 1, 1);
    fields->addWidget(Label3_, 2, 0);
    fields->addWidget(txtSearchText_, 2, 1);
    fields->setColumnStretch(1, 1);
    fields->setRowStretch(3, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdSearch_);
    buttons->addWidget(CmdStop_);
    buttons->addWidget(animation_, 0, Qt::AlignHCenter);
    buttons->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addLayout(fields, 1);
    top->addLayout(buttons);
    auto* content = new QVBoxLayout;
    content->setContentsMargins(style()->pixelMetric(QStyle::PM_LayoutLeftMargin),
                                style()->pixelMetric(QStyle::PM_LayoutTopMargin),
                                style()->pixelMetric(QStyle::PM_LayoutRightMargin),
                                style()->pixelMetric(QStyle::PM_LayoutBottomMargin));
    content->addLayout(top);
    content->addWidget(ListView1_, 1);
    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);
    window->addLayout(content, 1);
    window->addWidget(StatusBar1_);
    setTabOrder(cmbAttribute_, cmbComparison_);
    setTabOrder(cmbComparison_, txtSearchText_);
    setTabOrder(txtSearchText_, cmdSearch_);
    setTabOrder(cmdSearch_, CmdStop_);
    setTabOrder(CmdStop_, ListView1_);

    ListView1_->setRootIsDecorated(false);
    ListView1_->setUniformRowHeights(true);
    ListView1_->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1_->header()->setSectionsClickable(true);
    ListView1_->header()->setSortIndicatorShown(false);
    // The selection stays visible when the list loses the focus.
    QPalette palette = ListView1_->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    ListView1_->setPalette(palette);
    ListView1_->installEventFilter(this);
    ListView1_->viewport()->installEventFilter(this);
    txtSearchText_->installEventFilter(this);

    // Room for a few result rows and a line of text in the window's own font.
    const QFontMetrics metrics(font());
    resize(sizeHint().expandedTo(QSize(metrics.averageCharWidth() * 64, metrics.height() * 20)));

    connect(cmbAttribute_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (!loading_)
            logic_.SelectAttribute(text.toStdString());
    });
    connect(cmbComparison_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (!loading_)
            logic_.SelectComparison(text.toStdString());
    });
    connect(txtSearchText_, &QLineEdit::textChanged, this,
            [this](const QString& text) { logic_.SetSearchText(text.toStdString()); });
    connect(cmdSearch_, &QPushButton::clicked, this, [this] {
        logic_.cmdSearch_Click();
        // Closed while it ran: the window goes now that nothing of it is on the stack.
        if (unloadPending_)
            deleteLater();
    });
    connect(CmdStop_, &QPushButton::clicked, this, [this] { logic_.CmdStop_Click(); });
    connect(ListView1_->header(), &QHeaderView::sectionClicked, this, [this](int index) {
        logic_.ColumnClick(index);
        ListView1_->header()->setSortIndicatorShown(true);
        ListView1_->header()->setSortIndicator(
            index, logic_.SortOrder() == 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
    });
}

void frmFind::Form_Load() {
    loading_ = true;
    logic_.Load();

    cmbAttribute_->clear();
    for (const std::string& label : logic_.Attributes())
        cmbAttribute_->addItem(QString::fromStdString(label));
    cmbAttribute_->setCurrentIndex(logic_.SelectedAttribute());

    ListView1_->clear();
    ShowHeaders();

    cmbComparison_->clear();
    for (const char* comparison : kComparisons)
        cmbComparison_->addItem(comparison);
    cmbComparison_->setCurrentIndex(0);
    txtSearchText_->clear();
    loading_ = false;
    StateChanged();
}

void frmFind::ShowHeaders() {
    QStringList headers;
    for (const std::string& column : logic_.Columns())
        headers << QString::fromStdString(column);
    ListView1_->setColumnCount(static_cast<int>(headers.size()));
    ListView1_->setHeaderLabels(headers);
    ListView1_->header()->setSortIndicatorShown(logic_.Sorted());
}

void frmFind::RestoreSettings() {
    CRegAPI store;
    auto number = [&](const char* name) {
        return SettingNumber(store.GetSetting(AppSettings::kApplication, kSettingsSection, name));
    };
    // Each value that is missing or cannot be applied is skipped.
    const std::optional<int32_t> width = number("Width");
    const std::optional<int32_t> height = number("Height");
    if (width && height && *width > 0 && *height > 0) {
        QSize size(static_cast<int>(std::lround(*width / TwipsX())),
                   static_cast<int>(std::lround(*height / TwipsY())));
        size = size.expandedTo(minimumSizeHint());
        if (QScreen* s = screen())
            size = size.boundedTo(s->availableGeometry().size());
        resize(size);
    }
    const std::optional<int32_t> left = number("Left");
    const std::optional<int32_t> top = number("Top");
    if (left && top) {
        const QPoint at(static_cast<int>(std::lround(*left / TwipsX())),
                        static_cast<int>(std::lround(*top / TwipsY())));
        // Only where its corner, and with it the title bar, is on a screen there is now.
        for (QScreen* s : QGuiApplication::screens()) {
            if (s->availableGeometry().contains(at)) {
                move(at);
                break;
            }
        }
    }

    auto text = [&](const char* name) -> std::optional<QString> {
        SettingValue value = store.GetSetting(AppSettings::kApplication, kSettingsSection, name);
        if (std::holds_alternative<std::monostate>(value))
            return std::nullopt;
        return Unquoted(value);
    };
    // An attribute no open catalog offers any more leaves the first one selected.
    if (std::optional<QString> attribute = text("Attribute")) {
        if (logic_.SelectAttribute(attribute->toStdString()))
            cmbAttribute_->setCurrentIndex(logic_.SelectedAttribute());
    }
    if (std::optional<QString> comparison = text("Comparison")) {
        if (logic_.SelectComparison(comparison->toStdString()))
            cmbComparison_->setCurrentText(QString::fromStdString(logic_.Comparison()));
    }
    if (std::optional<QString> query = text("Text")) {
        txtSearchText_->setText(*query);
        // Typing replaces it; Enter runs it again.
        txtSearchText_->selectAll();
    }
}

void frmFind::SaveSettings() {
    settingsSaved_ = true;
    CRegAPI store;
    auto save = [&](const char* name, const SettingValue& value) {
        store.SaveSetting(AppSettings::kApplication, kSettingsSection, name, value);
    };
    if (!isMinimized() && !isMaximized()) {
        // The corner with the frame, as move() takes it; the size inside the frame, as
        // resize() takes it.
        save("Left", static_cast<int32_t>(std::lround(pos().x() * TwipsX())));
        save("Top", static_cast<int32_t>(std::lround(pos().y() * TwipsY())));
        save("Width", static_cast<int32_t>(std::lround(width() * TwipsX())));
        save("Height", static_cast<int32_t>(std::lround(height() * TwipsY())));
    }
    // Without an open catalog's attribute the last real one is kept.
    if (!cmbAttribute_->currentText().isEmpty())
        save("Attribute", Quoted(cmbAttribute_->currentText()));
    save("Comparison", Quoted(cmbComparison_->currentText()));
    save("Text", Quoted(txtSearchText_->text()));
}

void frmFind::FindNow() {
    // The button's own click: the same path, and nothing while it is disabled.
    if (cmdSearch_->isEnabled())
        cmdSearch_->click();
}

void frmFind::ShowCurrentRow() {
    QTreeWidgetItem* item = ListView1_->currentItem();
    const int position = item != nullptr ? ListView1_->indexOfTopLevelItem(item) : -1;
    if (position >= 0)
        logic_.RowMouseDown(static_cast<size_t>(position));
}

void frmFind::closeEvent(QCloseEvent* event) {
    event->accept();
    SaveSettings();
    if (logic_.Searching()) {
        // The search ends at its next check; it draws nothing more on the closed window.
        logic_.Unloading();
        unloadPending_ = true;
        return;
    }
    logic_.Unloading();
    deleteLater();
}

void frmFind::keyPressEvent(QKeyEvent* event) {
    // The fields pass on the keys they do not use themselves.
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        FindNow();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

bool frmFind::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtSearchText_ && event->type() == QEvent::KeyPress) {
        // Down from the text goes on into the results, at the first row if none is current.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier &&
            ListView1_->topLevelItemCount() > 0) {
            ListView1_->setFocus(Qt::TabFocusReason);
            if (ListView1_->currentItem() == nullptr)
                ListView1_->setCurrentItem(ListView1_->topLevelItem(0));
            return true;
        }
    } else if (watched == ListView1_ && event->type() == QEvent::KeyPress) {
        // Enter on the results shows the current row, as a click does; it searches nothing.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ShowCurrentRow();
            return true;
        }
    } else if (watched == ListView1_->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (QTreeWidgetItem* item = ListView1_->itemAt(mouse->position().toPoint())) {
                int position = ListView1_->indexOfTopLevelItem(item);
                if (position >= 0)
                    logic_.RowMouseDown(static_cast<size_t>(position));
            }
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            if (logic_.ListDoubleClick())
                close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmFind::ProcessEvents() {
    // Everything runs, input included: that is how Stop and the rows can be clicked.
    QCoreApplication::processEvents();
}

void frmFind::ShowError(const std::string& text) {
    // The reason may quote a catalog's search schema; it shows as it is.
    QMessageBox box(QMessageBox::Critical, MainWindow::kTitle, QString::fromStdString(text),
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void frmFind::Diagnostic(const std::string& text) {
    qCWarning(lcFindDiagnostic).noquote() << QString::fromStdString(text);
}

void frmFind::SetWindowBusy(bool busy) {
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void frmFind::SetScreenBusy(bool busy) {
    if (busy == screenBusy_)
        return;
    screenBusy_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void frmFind::SetAnimationPlaying(bool playing) {
    if (playing)
        animation_->pPlay();
    else
        animation_->pStop();
}

void frmFind::SuspendListDrawing(bool suspended) {
    ListView1_->setUpdatesEnabled(!suspended);
}

void frmFind::RowsCleared() {
    ListView1_->clear();
}

void frmFind::ColumnsChanged() {
    ShowHeaders();
}

void frmFind::RowInserted(size_t position, const SearchRow& row) {
    QStringList texts;
    const size_t shown =
        std::min(row.columns.size(), static_cast<size_t>(ListView1_->columnCount()));
    for (size_t i = 0; i < shown; ++i)
        texts << QString::fromStdString(row.columns[i]);
    auto* item = new QTreeWidgetItem(texts);
    // The row's place in the order of finding, by which a new sort finds it again.
    item->setData(0, Qt::UserRole, static_cast<qulonglong>(logic_.DisplayOrder()[position]));
    ListView1_->insertTopLevelItem(static_cast<int>(position), item);
}

void frmFind::RowsReordered() {
    // The current row stays current wherever the new order puts it.
    QTreeWidgetItem* current = ListView1_->currentItem();
    const QVariant currentRow = current != nullptr ? current->data(0, Qt::UserRole) : QVariant();
    const bool drawing = ListView1_->updatesEnabled();
    ListView1_->setUpdatesEnabled(false);
    ListView1_->clear();
    for (size_t position = 0; position < logic_.RowCount(); ++position) {
        RowInserted(position, logic_.DisplayRow(position));
        if (currentRow.isValid() && logic_.DisplayOrder()[position] == currentRow.toULongLong())
            ListView1_->setCurrentItem(ListView1_->topLevelItem(static_cast<int>(position)));
    }
    ListView1_->setUpdatesEnabled(drawing);
}

void frmFind::RowSelected(size_t position) {
    ListView1_->setCurrentItem(ListView1_->topLevelItem(static_cast<int>(position)));
    ListView1_->repaint();
}

void frmFind::StateChanged() {
    cmdSearch_->setEnabled(logic_.FindNowEnabled());
    CmdStop_->setEnabled(logic_.StopEnabled());
    StatusBar1_->showMessage(QString::fromStdString(logic_.Status()));
}

void frmFind::SyncTreeDom(CExplorerPricelist& catalog, xmlNodePtr element,
                          const std::string& paramText) {
    main_.Navigation().SyncTreeDom(catalog, element, paramText);
}

} // namespace zv
