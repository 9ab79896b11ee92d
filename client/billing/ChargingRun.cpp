#include "billing/ChargingRun.h"

#include "billing/BillingError.h"
#include "billing/BillingSql.h"
#include "billing/ChargePass.h"
#include "billing/ChargingLock.h"
#include "billing/ChargingMarks.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "data/Retry.h"
#include "data/Sql.h"

#include <QLocale>

namespace kavrin {
namespace {

QString dateText(const QDate& d) { return QLocale().toString(d, QLocale::ShortFormat); }

// Months between two dates by month number alone (the year is not looked at): 1..11.
int monthsBetween(const QDate& last, const QDate& today) {
    const int n = today.month() - last.month();
    return n > 0 ? n : n + 12;
}

QString errorText(const std::exception& e) {
    if (const auto* billing = dynamic_cast<const BillingError*>(&e)) return billing->text();
    if (const auto* database = dynamic_cast<const DatabaseError*>(&e)) return database->text();
    return QString::fromUtf8(e.what());
}

}  // namespace

ChargingRun::Result ChargingRun::Button9Click(const Settings& settings) {
    try {
        const ChargingLock lock;
        if (!lock.held()) {
            showMessage(QStringLiteral("Списание средств уже выполняется на другом рабочем месте. Повторное списание не "
                                       "производится."));
            return Result::Busy;
        }
        return run(settings);
    } catch (const DatabaseError& e) {
        if (hideProgress) hideProgress();
        showMessage(QStringLiteral("Ошибка! Списание средств прервано.\n") + e.text());
        return Result::Failed;
    }
}

bool ChargingRun::confirmGap(const QString& text) {
    showMessage(text);
    const Answer answer = Dialogs::current().question(
        QStringLiteral("В случае ошибки может произойти сбой в системе. Если дата верна, то нажмите [ОК] и средства за "
                       "эти дни будут списаны"),
        QStringLiteral("Внимание"), Buttons::YesNo, Icon::Warning);
    if (answer != Answer::No) return true;
    showMessage(QStringLiteral("Операция по списанию прервана. Выставьте на ПК верную дату и время."));
    return false;
}

ChargingRun::Result ChargingRun::run(const Settings& settings) {
    passesDone = 0;
    // The period is looked at before any date: "never" never charges, and an unknown code charges nothing,
    // whatever the marks say.
    const qint64 interval = settings.billingInterval;
    if (interval == 3) return Result::NothingToDo;
    if (interval != 1 && interval != 2) {
        showMessage(QStringLiteral("Операция по списанию прервана. Ошибка в настройке программы."));
        return Result::Stopped;
    }
    const auto mark = charging_marks::last();
    if (!mark) {
        showMessage(QStringLiteral("Ошибка! Нет отметки о последнем списании средств (таблица spisanie пуста). "
                                   "Списание не выполнено."));
        return Result::Stopped;
    }
    QDate last = mark->date;
    int lastId = mark->id;
    const QDate today = Clock::current().today();

    if (last == today) return Result::NothingToDo;
    if (last > today) {
        // This clock is behind, or a client whose clock is ahead wrote the mark. Charging now would take days
        // that have not begun and move the mark on again, and the reload would throw away queued tasks.
        showMessage(QStringLiteral("Внимание! Текущая дата меньше даты последнего списания! [") + dateText(last) +
                    QStringLiteral("] Проверьте текущую дату в ПК и повторите попытку.\nОперация по списанию "
                                   "прервана. В случае повторения ошибки - сообщите администратору."));
        return Result::Stopped;
    }
    if (interval == 1) {
        if (last.addDays(3) < today) {
            const qint64 n = last.daysTo(today);
            if (!confirmGap(QStringLiteral("Списание денег производилось %1 дней назад[%2]. Проверьте текущую дату на "
                                           "компьютере.").arg(n).arg(dateText(last))))
                return Result::Stopped;
        }
    } else {
        if (last.month() == today.month()) return Result::NothingToDo;
        const int n = monthsBetween(last, today);
        if (n > 1 && !confirmGap(QStringLiteral("Списание денег производилось %1 месяца назад[%2]. Проверьте текущую "
                                                "дату на компьютере.").arg(n).arg(dateText(last))))
            return Result::Stopped;
    }

    // Preparation.
    if (settings.useAutoBackup && !dryRun) {
        const Backup::Outcome outcome = backup ? backup() : Backup(DumpLogin::fromConnection()).Button10Click();
        if (outcome == Backup::Failed) {
            showMessage(QStringLiteral("Операция по списанию прервана: резервная копия базы не создана. Средства не "
                                       "списаны."));
            return Result::Stopped;
        }
    }
    if (!dryRun) {
        execSql(billing_sql::truncateReport);
        if (reportEmptied) reportEmptied();
    }
    qint64 coef = 1;
    if (settings.automaticChargingOn() && settings.useCoef) coef = last.daysTo(today);
    if (interval == 2) coef = monthsBetween(last, today);
    const qint64 planned = interval == 2 ? 1 : (last.daysTo(today) + coef - 1) / coef;

    // Passes: each one commits on its own, so an interrupted run resumes from the last completed pass.
    try {
        do {
            QString label;
            if (interval == 2)
                label = coef == 1 ? QStringLiteral("Задача: Списание средств за ") + dateText(today)
                                  : QStringLiteral("Задача: Списание средств за период в %1 месяца").arg(coef);
            else
                label = coef == 1 ? QStringLiteral("Задача: Списание средств за ") + dateText(last.addDays(1))
                                  : QStringLiteral("Задача: Списание средств за период в %1 дней").arg(coef);
            task(label);

            const QDate next = interval == 2 ? today : last.addDays(coef);
            ChargePass pass;
            pass.coef = coef;
            pass.useAutoNull = settings.useAutoNull;
            pass.chunkSize = chunkSize;
            pass.started = [this](int total) { if (showBar) showBar(total); };
            pass.progressed = [this](int done) {
                if (setBar) setBar(done);
                if (chunkWritten) chunkWritten(done);
            };
            const PassMark passMark{lastId + 1, next};
            bool chargedElsewhere = false;
            // A refused pass is done again from its reads. Another program (on another cluster node) that
            // charged the same day first has written this pass's mark: then this run stops here, so the day
            // is charged once; the mark's key makes the second of two simultaneous passes fail and come back
            // here.
            RetryRules rules{label, [&] {
                                  const auto after = charging_marks::last();
                                  return after && after->id > lastId;
                              }};
            retryTransaction(rules, [&] {
                const auto current = dryRun ? std::nullopt : charging_marks::last();  // a dry run writes no mark
                if (current && current->id != lastId) {
                    chargedElsewhere = true;
                    return;
                }
                if (runPass) runPass(pass, passMark);
                else pass.run(passMark);
            });
            if (chargedElsewhere) {
                if (hideProgress) hideProgress();
                showMessage(QStringLiteral("Списание средств за этот период уже выполнено на другом рабочем месте. "
                                           "Повторное списание не производится."));
                if (passesDone > 0 && !dryRun) reloadCharged();
                return Result::Busy;
            }
            ++passesDone;
            last = next;
            ++lastId;
            if (hideProgress) hideProgress();
            if (passDone) passDone();
        } while (last < today);
    } catch (const std::exception& e) {
        if (hideProgress) hideProgress();
        if (passesDone == 0) {
            showMessage(QStringLiteral("Ошибка! Списание средств прервано. Изменения этого прохода отменены: ни с "
                                       "одного абонента за этот период ничего не списано.\n") + errorText(e));
            return Result::Failed;
        }
        // The passes before stay committed: their switched-off subscribers and balances must reach the head-end.
        showMessage(QStringLiteral("Ошибка! Списание средств остановлено: выполнено проходов %1 из %2, средства "
                                   "списаны по %3 включительно. Изменения прерванного прохода отменены: за "
                                   "следующие дни ничего не списано.\n")
                        .arg(passesDone).arg(planned).arg(dateText(last)) + errorText(e));
        if (!dryRun) reloadCharged();
        return Result::Failed;
    }
    if (dryRun) return Result::Charged;

    if (!reloadCharged()) return Result::Failed;
    // Names the day charged up to (the mark just written), not the day after it.
    task(QStringLiteral("Задача: Списание средств на ") + dateText(last) + QStringLiteral(" выполнено."));
    return Result::Charged;
}

bool ChargingRun::reloadCharged() {
    bool reloaded = true;
    try {
        if (reload) retryTransaction(QStringLiteral("Перезагрузка базы"), reload);
    } catch (const std::exception& e) {
        showMessage(QStringLiteral("Ошибка! Средства списаны, но перезагрузка базы не выполнена. Выполните "
                                   "перезагрузку базы вручную.\n") + errorText(e));
        reloaded = false;
    }
    try {
        if (marksChanged) marksChanged();
    } catch (const DatabaseError& e) {
        showMessage(e.text());
    }
    return reloaded;
}

}  // namespace kavrin
