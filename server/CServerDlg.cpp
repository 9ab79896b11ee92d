/*
 * Builds the login window: a caption, login and password boxes, and Start and Exit buttons. Both
 * buttons only emit signals, so the owner decides what starting and exiting do. After start,
 * setRunning() swaps the login boxes for a status label and disables Start. From then on, closing
 * the window also emits exitRequested instead of closing it. A right-click anywhere on the window
 * opens a menu with the About dialog.
 */
#include "CServerDlg.h"

#include "Icons.h"

#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

CServerDlg::CServerDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Ostrel_v1.5"));
    setWindowIcon(ostrel::loadIcon(ostrel::kProgramIcon));
    // A plain window of its own in the task bar, without the "?" button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);

    m_Caption = new QLabel(QStringLiteral("Enter login and password"), this);
    m_Status = new QLabel(this);
    m_Status->setObjectName(QStringLiteral("status"));
    // Lets the user select and copy a status message from the label.
    m_Status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_Status->hide();
    m_Login = new QLineEdit(QStringLiteral("root"), this);
    m_Login->setObjectName(QStringLiteral("login"));
    m_Password = new QLineEdit(this);
    m_Password->setObjectName(QStringLiteral("password"));
    m_Password->setEchoMode(QLineEdit::Password);
    m_Start = new QPushButton(QStringLiteral("Start Ostrel"), this);
    // Enter in either box presses Start.
    m_Start->setDefault(true);
    m_Exit = new QPushButton(QStringLiteral("Exit"), this);
    // Keeps Exit from taking over as the default when it has focus, so Enter never exits by
    // accident.
    m_Exit->setAutoDefault(false);

    auto* fields = new QVBoxLayout;
    fields->addWidget(m_Caption);
    fields->addWidget(m_Status);
    fields->addWidget(m_Login);
    fields->addWidget(m_Password);
    fields->addStretch();
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_Start);
    buttons->addWidget(m_Exit);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    // The stretch factor 1 gives all spare width to the fields; the buttons keep their natural
    // size.
    layout->addLayout(fields, 1);
    layout->addLayout(buttons);
    resize(320, 120);

    // The login is already filled in, so typing starts in the password box.
    m_Password->setFocus();
    connect(m_Start, &QPushButton::clicked, this, &CServerDlg::startRequested);
    connect(m_Exit, &QPushButton::clicked, this, &CServerDlg::exitRequested);
}

QString CServerDlg::login() const { return m_Login->text(); }
QString CServerDlg::password() const { return m_Password->text(); }
void CServerDlg::setPassword(const QString& password) { m_Password->setText(password); }

void CServerDlg::setRunning(bool running) {
    m_Running = running;
    m_Caption->setVisible(!running);
    m_Login->setVisible(!running);
    m_Password->setVisible(!running);
    m_Status->setVisible(running);
    m_Start->setEnabled(!running);
    m_Start->setText(running ? QStringLiteral("Работает") : QStringLiteral("Start Ostrel"));
    // Keeps a status already set by showStatus() before the switch; the placeholder only fills an
    // empty label.
    if (running && m_Status->text().isEmpty()) m_Status->setText(QStringLiteral("Запуск..."));
}

void CServerDlg::showStatus(const QString& text) { m_Status->setText(text); }

QString CServerDlg::statusText() const { return m_Status->text(); }

// While running, Escape and the close box emit exitRequested instead of hiding the window, so the
// owner's exit path runs.
void CServerDlg::reject() {
    if (m_Running)
        emit exitRequested();
    else
        QDialog::reject();
}

void CServerDlg::contextMenuEvent(QContextMenuEvent* event) {
    // The menu lives on the stack, and exec() blocks until it is closed or an entry is chosen.
    QMenu menu(this);
    menu.addAction(QStringLiteral("&About Ostrel..."), this, &CServerDlg::showAbout);
    menu.exec(event->globalPos());
}

void CServerDlg::showAbout() {
    // A modal dialog on the stack, gone once exec() returns.
    CAboutDlg about(this);
    about.exec();
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Ostrel"));
    auto* icon = new QLabel(this);
    icon->setPixmap(ostrel::loadIcon(ostrel::kProgramIcon).pixmap(32, 32));
    auto* text = new QLabel(QStringLiteral("Ostrel Version 1.0"), this);
    auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(ok, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addWidget(text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(ok);
}
