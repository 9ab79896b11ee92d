/*
 * Builds the main register window and runs its life cycle. The constructor assembles menus, grid,
 * filter row, buttons, progress line, status bar and timer through create* helpers, then
 * FormCreate sizes and places the window and restores the saved layout. The first show defers
 * FormShow to the event loop. FormShow runs the login, opens the database, and only then applies
 * rights and starts the timer and the task-server bar. Closing goes through FormCloseQuery, which
 * offers to save pending dataset changes and writes the layout file.
 */
#include "ui/TForm1.h"

#include "common/Dialogs.h"
#include "common/ErrorText.h"
#include "data/DataSetModel.h"
#include "data/Retry.h"
#include "data/Sql.h"
#include "startup/DatabaseStartup.h"
#include "ui/TForm11.h"
#include "ui/TaskServerBar.h"

#include <QAction>
#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace kavrin {
namespace {

// Design position and size. The width is only a minimum; FormCreate widens it to fit the columns.
constexpr int kDesignLeft = 30;
constexpr int kDesignTop = 30;
constexpr int kDesignWidth = 1060;
constexpr int kDesignHeight = 640;

const QString kVersionMessage = QStringLiteral("Версия 2.18 от 26.02.2013");
const QString kSaveQuestion = QStringLiteral("Сохранить изменения?");
const QString kAttentionCaption = QStringLiteral("Внимание");

// The layout file is taken from the process's current directory.
QString resizeFilePath() { return QDir::current().filePath(kResizeFileName); }

QRect desktopArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, a fixed 1024x768 area is what saved positions are checked against.
    return screen ? screen->availableVirtualGeometry() : QRect(0, 0, 1024, 768);
}

}  // namespace

Screens& Screens::shared() {
    // A function-local static: created on first use and shared by the whole process.
    static Screens screens;
    return screens;
}

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Kavrin"));
    setObjectName(QStringLiteral("Form1"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(4);
    createMenu();
    createGrid(layout);
    // Rows are added in screen order: grid, navigator, filter row, button row. createProgressLine
    // adds to buttonRow, so buttonRow must exist before it is called.
    navigatorRow = new QHBoxLayout;
    navigatorRow->setContentsMargins(4, 0, 4, 0);
    layout->addLayout(navigatorRow);
    createFilterRow(layout);
    buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(4, 0, 4, 0);
    layout->addLayout(buttonRow);
    createProgressLine();
    createRegisterControls();
    setCentralWidget(central);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    // A widget of its own, so that menu hints passing over the status bar do not wipe the last action's report.
    statusLine_ = new QLabel(this);
    statusLine_->setObjectName(QStringLiteral("StatusLine"));
    statusBar()->addWidget(statusLine_, 1);
    taskServerBar_ = new TaskServerBar(this);
    statusBar()->addPermanentWidget(taskServerBar_);
    // A transaction the database refused for a passing reason and did again is said where the operator looks.
    setRetryNotice([this](const QString& text) {
        qWarning().noquote() << text;
        showStatus(text);
    });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    createBillingControls();
    createIoControls();
    createSearchAndCard(layout);
    createSubscriberMenu();
    createRestoreItem();

    FormCreate();
}

// Clears the retry notice, whose lambda captures this, so that no later retry calls into a
// destroyed window.
TForm1::~TForm1() { setRetryNotice({}); }

void TForm1::FormCreate() {
    // Wide enough for the grid's columns (sized to the operator's font) and the filter buttons under "Счёт".
    const std::array<int, ColumnCount> widths = columnWidths();
    int columns = 0, moneyLeft = 0;
    for (int c = 0; c < ColumnCount; ++c) {
        // moneyLeft is the sum of the widths of all columns before the money column, which is its
        // x offset in the grid.
        if (c == cxGrid2DBTableView1money_new) moneyLeft = columns;
        columns += widths[c];
    }
    // The filter buttons start under the money column and need the date and lock column widths
    // plus 4. For example, money at 700 with date 90 and lock 40 needs 834.
    const int filterButtons = moneyLeft + 4 + widths[cxGrid2DBTableView1Data_Create] + widths[cxGrid2DBTableView1lock];
    // Adds a vertical scroll bar, both grid frames and 8 pixels. The result never drops below the
    // design width.
    const int needed = std::max(columns, filterButtons) + style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                       2 * cxGrid2->frameWidth() + 8;
    resize(std::max(kDesignWidth, needed), kDesignHeight);
    move(kDesignLeft, kDesignTop);
    // Saved values override the defaults set above, so a missing file leaves the design position
    // and size.
    restoreLayout();
}

void TForm1::createProgressLine() {
    Label1 = new QLabel(QStringLiteral("Задача:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont small = Label1->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    Label1->setFont(small);
    Label1->setStyleSheet(QStringLiteral("color: red;"));
    Label1->installEventFilter(this);
    Label1->hide();
    Gauge1 = new QProgressBar(this);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setMinimumWidth(200);
    Gauge1->hide();
    buttonRow->addStretch(1);
    buttonRow->addWidget(Label1);
    buttonRow->addWidget(Gauge1);
}

void TForm1::createMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    const auto item = [this](QMenu* menu, const char* name, const QString& caption, void (TForm1::*handler)()) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    MainMenu1File = bar->addMenu(QStringLiteral("Файл"));
    Excel1 = item(MainMenu1File, "Excel1", QStringLiteral("Вывести список в Excel"), &TForm1::Excel1Click);
    N8 = item(MainMenu1File, "N8", QStringLiteral("Выход"), &TForm1::N8Click);

    MainMenu1Admin = bar->addMenu(QStringLiteral("Администрирование"));
    N4 = item(MainMenu1Admin, "N4", QStringLiteral("Редактор улиц"), &TForm1::N4Click);
    N5 = item(MainMenu1Admin, "N5", QStringLiteral("Редактор каналов"), &TForm1::N5Click);
    N3 = item(MainMenu1Admin, "N3", QStringLiteral("Редактор пакетов"), &TForm1::N3Click);
    N15 = item(MainMenu1Admin, "N15", QStringLiteral("Загрузить платежи из файла"), &TForm1::N15Click);
    N14 = item(MainMenu1Admin, "N14", QStringLiteral("Загрузить новых абонентов из файла"), &TForm1::N14Click);
    N16 = item(MainMenu1Admin, "N16", QStringLiteral("Модифицировать абонентов из файла"), &TForm1::N16Click);
    N6 = item(MainMenu1Admin, "N6", QStringLiteral("Перезагрузка базы"), &TForm1::N6Click);
    N13 = item(MainMenu1Admin, "N13", QStringLiteral("Произвести списание средств вручную"), &TForm1::N13Click);
    N13->setVisible(false);
    N10 = item(MainMenu1Admin, "N10", QStringLiteral("Отобразить отчёт последнего снятия денег"), &TForm1::N10Click);
    N7 = item(MainMenu1Admin, "N7", QStringLiteral("Запустить бекап"), &TForm1::N7Click);
    MySQL1 = item(MainMenu1Admin, "MySQL1", QStringLiteral("Выполнить MySQL запрос"), &TForm1::MySQL1Click);
    N12 = item(MainMenu1Admin, "N12", QStringLiteral("Другие отчёты"), &TForm1::N12Click);
    AuditJournal1 = item(MainMenu1Admin, "AuditJournal1", QStringLiteral("Журнал изменений"), &TForm1::AuditJournal1Click);
    Users1 = item(MainMenu1Admin, "Users1", QStringLiteral("Пользователи"), &TForm1::Users1Click);
    N9 = item(MainMenu1Admin, "N9", QStringLiteral("Настройки"), &TForm1::N9Click);

    createCashierMenu();
    N11 = bar->addAction(QStringLiteral("Версия"));
    N11->setObjectName(QStringLiteral("N11"));
    connect(N11, &QAction::triggered, this, &TForm1::N11Click);
}

void TForm1::restoreLayout() {
    const std::optional<QList<qint32>> values = readResizeFile(resizeFilePath());
    if (!values) return;
    // saneLayout checks the file against the desktop. Each value it returns is optional, and a
    // missing one keeps the current setting.
    const SavedLayout saved = saneLayout(*values, desktopArea());
    move(saved.left.value_or(x()), saved.top.value_or(y()));
    // Only the width comes from the file; the height stays as FormCreate set it.
    if (saved.clientWidth) resize(*saved.clientWidth, height());
    for (int c = 0; c < ColumnCount; ++c) {
        if (saved.columnWidths[c]) cxGrid2->horizontalHeader()->resizeSection(c, *saved.columnWidths[c]);
    }
    // The filter boxes depend on the column widths, so the filter row is laid out again after
    // them.
    layoutFilterRow();
}

void TForm1::saveLayout() {
    writeResizeFile(resizeFilePath(), resizeValues(x(), y(), width(), height(), columnWidths()));
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // shown_ makes the startup run only on the first show, not after the window is hidden and
    // shown again.
    if (shown_) return;
    shown_ = true;
    // After the window is on screen, so that the login dialog and any message appear over it.
    QTimer::singleShot(0, this, &TForm1::FormShow);
}

void TForm1::FormShow() {
    // started_ keeps a second call from logging in or opening the database again.
    if (started_) return;
    started_ = true;
    // The login dialog runs modally only when it exists and is not already open.
    if (TForm11* login = Screens::shared().Form11; login && !login->isVisible()) login->exec();
    const StartupOutcome outcome = openDatabase(SQLConnection1, QDir::currentPath());
    // When startup asks to close, nothing else starts: no rights, no timer, no task-server bar.
    if (outcome.closeWindow) {
        close();
        return;
    }
    applyRights();
    Timer1->start();
    taskServerBar_->start();
    cxGrid2->setFocus();
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    Timer1->stop();
    event->accept();
}

bool TForm1::FormCloseQuery() {
    bool canClose = true;
    try {
        // A row still being edited is posted first, so it counts in changeCount().
        ClientDataSet1.postIfEditing();
        if (ClientDataSet1.changeCount() > 0) {
            switch (Dialogs::current().question(kSaveQuestion, kAttentionCaption, Buttons::YesNoCancel, Icon::Warning)) {
            case Answer::Cancel: canClose = false; break;
            case Answer::Yes:
                // Yes saves through Button2Click, and the window closes only if no changes remain
                // after that. No leaves canClose true and drops the changes.
                Button2Click();
                canClose = ClientDataSet1.changeCount() == 0;
                break;
            default: break;
            }
        }
    } catch (const std::exception& e) {
        // A row that cannot be saved keeps the program open: closing would drop it without a word.
        const auto* db = dynamic_cast<const DatabaseError*>(&e);
        // A DatabaseError gets the database wording. Any other std::exception is worded as a
        // failed save, with its what() text.
        Dialogs::current().message(db ? databaseErrorText(db->text())
                                      : systemErrorText(QStringLiteral("не удалось сохранить изменения"),
                                                        QString::fromUtf8(e.what())),
                                   {}, Icon::Error);
        canClose = false;
    }
    // The layout is saved on every close attempt, including one that is cancelled or fails.
    saveLayout();
    return canClose;
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // A left-button release on the task label hides it, and the event is consumed.
    if (watched == Label1 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Label1Click();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::Label1Click() { Label1->hide(); }

// Writes to the status line's own label, not to the status bar's temporary message.
void TForm1::showStatus(const QString& text) { statusLine_->setText(text); }

QString TForm1::statusText() const { return statusLine_->text(); }

void TForm1::N8Click() { close(); }

void TForm1::N11Click() { showMessage(kVersionMessage); }

}  // namespace kavrin
