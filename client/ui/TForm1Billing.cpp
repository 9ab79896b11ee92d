// The main window's billing hooks: the money dialog and journal buttons, the charging timer and run, the
// backup and the settings window.
#include "access/SessionRights.h"
#include "billing/Backup.h"
#include "billing/ChargingMarks.h"
#include "billing/ChargingRun.h"
#include "billing/ChargingTimer.h"
#include "billing/Settings.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/StatusTexts.h"
#include "data/Sql.h"
#include "io/JournalQueries.h"
#include "operations/ChargePreview.h"
#include "operations/RegisterCharging.h"
#include "register/SubscriberRegister.h"
#include "ui/TForm1.h"
#include "ui/TForm10.h"
#include "ui/TForm7.h"
#include "ui/TForm8.h"
#include "ui/ReportErrors.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace kavrin {

// Both buttons are inserted at positions 2 and 3 of buttonRow, so where they land depends on which
// buttons the other create calls have already added.
void TForm1::createBillingControls() {
    Button7 = new QPushButton(QStringLiteral("Произвести оплату"), this);
    Button7->setObjectName(QStringLiteral("Button7"));
    Button7->setToolTip(QStringLiteral("Произвести операцию с деньгами для выбранного клиента"));
    Button8 = new QPushButton(QStringLiteral("Приход/Расход"), this);
    Button8->setObjectName(QStringLiteral("Button8"));
    Button8->setToolTip(QStringLiteral("Отобразить начисление и списание средств на счёте"));
    buttonRow->insertWidget(2, Button7);
    buttonRow->insertWidget(3, Button8);
    connect(Button7, &QPushButton::clicked, this, &TForm1::Button7Click);
    connect(Button8, &QPushButton::clicked, this, &TForm1::Button8Click);

    // The timer drives Timer1 and reaches the window only through the hooks set below, which
    // capture this.
    auto* timer = new ChargingTimer(*Timer1, this);
    timer->read_config = [] {
        // An open settings window keeps the operator's unsaved choices; it shows the stored ones when it closes.
        TForm10* settings = Screens::shared().Form10;
        // When the settings window exists and is hidden, reading through it also updates its
        // controls; when it is absent or open, only the client-wide copy is refreshed.
        if (settings && !settings->isVisible()) settings->read_config();
        else settings_store::read_config();
    };
    timer->automaticChargingOn = [] { return Settings::current().automaticChargingOn(); };
    timer->Button9Click = [this] { Button9Click(); };
    // This is the same visibility hook that N9Click hands to the settings window.
    timer->setManualRunVisible = [this](bool visible) { N13->setVisible(visible); };
    timer->mayCharge = [] { return access::currentRights().may(access::Right::Charge); };
    timer->showStatus = [this](const QString& text) { showStatus(text); };
}

void TForm1::Button7Click() {
    reportErrors([&] {
        // A pending edit is posted first, so the money dialog works on the stored row.
        ClientDataSet1.postIfEditing();
        // The subscriber's balance and state before and after the dialog tell what it did.
        const bool onRow = ClientDataSet1.isOpen() && !ClientDataSet1.isEmpty();
        const QVariant id = onRow ? ClientDataSet1.value(QStringLiteral("Id")) : QVariant();
        const auto balanceAndState = [&]() -> std::pair<qint64, int> {
            // locate moves the current row back to the subscriber after the dialog and catchUp;
            // {0, -1} means no row, and that state suppresses the status text below.
            if (!id.isValid() || !ClientDataSet1.locate(QStringLiteral("Id"), id)) return {0, -1};
            return {ClientDataSet1.value(QStringLiteral("money")).toLongLong(),
                    ClientDataSet1.value(QStringLiteral("lock")).toInt()};
        };
        const auto before = balanceAndState();
        if (TForm7* money = Screens::shared().Form7; money && !money->isVisible()) money->exec();
        SubscriberRegister::shared().catchUp();
        ClientDataSet5.refreshIfOpen();
        const auto after = balanceAndState();
        // A status is shown only when the balance changed. The two flags tell whether lock became
        // 1 or left 1; for example, a balance of 100 rising to 250 with lock 0 both times reports
        // +150 with neither flag set.
        if (id.isValid() && after.second >= 0 && after.first != before.first)
            showStatus(status_text::moneyDone(id.toInt(), after.first - before.first,
                                              before.second != 1 && after.second == 1,
                                              before.second == 1 && after.second != 1));
    });
}

void TForm1::Button8Click() {
    reportErrors([&] {
        ClientDataSet1.postIfEditing();
        if (TForm8* journal = Screens::shared().Form8; journal && !journal->isVisible()) journal->exec();
        // Whatever the journal dialog did, ClientDataSet5 is reopened afterwards on the
        // recent-entries query with no parameters.
        ClientDataSet5.close();
        ClientDataSet5.setParams({});
        ClientDataSet5.setCommandText(journal_sql::kRecent3);
        ClientDataSet5.open();
    });
}

void TForm1::Button9Click() {
    ChargingRun run;
    run.showTask = [this](const QString& text) {
        Label1->setText(text);
        Label1->show();
        repaint();
    };
    run.showBar = [this](int maximum) {
        // The range starts at 1 and its maximum is at least 1, so a maximum of 0 gives the range
        // 1..1.
        Gauge1->setRange(1, std::max(1, maximum));
        Gauge1->setValue(1);
        Gauge1->show();
        // Events are processed without user input, so the bar repaints but clicks cannot start
        // other actions during the run.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    run.setBar = [this](int position) {
        Gauge1->setValue(position);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    run.hideProgress = [this] {
        Gauge1->hide();
        Label1->hide();
    };
    run.backup = [this] { return backup(); };
    wireToRegister(run, SubscriberRegister::shared(), reloadProgress());
    const ChargingRun::Result result = runOverRegister(run, SubscriberRegister::shared());
    // The result is kept as an int so that chargeByHand can read it once chargeWithPreview
    // returns.
    lastChargeResult_ = static_cast<int>(result);
    if (result == ChargingRun::Result::Charged)
        if (const auto mark = charging_marks::last()) showStatus(status_text::chargedUpTo(mark->date));
}

// A run by hand says why nothing was charged; the timer's runs stay quiet.
void TForm1::chargeByHand() {
    // Resetting to -1 means that if the preview never starts a run, the result is not NothingToDo
    // and no reason is shown.
    lastChargeResult_ = -1;
    chargeWithPreview(SubscriberRegister::shared(), [this] {
        Button9Click();
        return static_cast<ChargingRun::Result>(lastChargeResult_);
    });
    if (lastChargeResult_ != static_cast<int>(ChargingRun::Result::NothingToDo)) return;
    const QDate today = Clock::current().today();
    const auto mark = charging_marks::last();
    // Today's mark is checked before the month comparison; when neither matches, the message says
    // charging is off.
    if (mark && mark->date == today) showStatus(status_text::alreadyChargedToday());
    else if (mark && Settings::current().billingInterval == 2 && mark->date.month() == today.month())
        showStatus(status_text::alreadyChargedThisMonth());
    else showStatus(status_text::chargingOff());
}

Backup::Outcome TForm1::backup() {
    Backup b(DumpLogin::fromConnection());
    b.showTask = [this](const QString& text) {
        Label1->setText(text);
        Label1->show();
        repaint();
    };
    b.hideTask = [this] { Label1->hide(); };
    const Backup::Outcome outcome = b.Button10Click();
    // Only a non-empty saved-file text reaches the status line; the outcome goes back to the
    // caller, such as the charging run through run.backup.
    if (!b.savedText().isEmpty()) showStatus(b.savedText());
    return outcome;
}

// The backup's outcome is discarded here.
void TForm1::Button10Click() { backup(); }

void TForm1::N13Click() { chargeByHand(); }

void TForm1::N7Click() { Button10Click(); }

void TForm1::N9Click() {
    // If posting the pending register edit fails, the settings window is not opened.
    if (!reportErrors([&] { ClientDataSet1.postIfEditing(); })) return;
    TForm10* settings = Screens::shared().Form10;
    // A missing or already open settings window is left alone.
    if (!settings || settings->isVisible()) return;
    settings->setManualRunVisible = [this](bool visible) { N13->setVisible(visible); };
    settings->exec();
}

}  // namespace kavrin
