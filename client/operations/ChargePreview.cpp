/*
 * Runs the manual charge twice: first a dry run whose dialogs are recorded and whose figures are
 * shown for confirmation, then the caller's real run with the recorded answers replayed. Both
 * Dialogs subclasses install themselves as the current dialogs when constructed and put the
 * previous ones back when destroyed, so each lives only inside its block. After the real run, the
 * figures are read back from the journal rows added since it began.
 */
#include "operations/ChargePreview.h"

#include "billing/OperationCodes.h"
#include "billing/Settings.h"
#include "common/Dialogs.h"
#include "common/MoneyText.h"
#include "data/Sql.h"
#include "operations/RegisterCharging.h"

#include <deque>

namespace kavrin {
namespace {

// At most this many switched-off subscribers are named and the rest shown as "...", so 25 of them
// list 20.
constexpr int kNamesShown = 20;

// Passes everything on to the dialogs in use, keeping the questions' answers and the messages shown.
class RecordingDialogs : public Dialogs {
public:
    RecordingDialogs() : inner_(Dialogs::current()) { Dialogs::install(this); }
    ~RecordingDialogs() override { Dialogs::install(&inner_); }
    void message(const QString& text, const QString& caption, Icon icon) override {
        shown << text;
        inner_.message(text, caption, icon);
    }
    Answer question(const QString& text, const QString& caption, Buttons buttons, Icon icon) override {
        shown << text;
        // Answers are kept in the order the questions were asked, which is the order
        // ReplayingDialogs hands them back.
        answers.push_back(inner_.question(text, caption, buttons, icon));
        return answers.back();
    }
    std::optional<QString> inputBox(const QString& c, const QString& p, const QString& i) override { return inner_.inputBox(c, p, i); }
    QString openFile(const QString& t, const QString& f) override { return inner_.openFile(t, f); }

    Dialogs& inner_;
    QStringList shown;
    std::deque<Answer> answers;
};

// Gives the recorded answers again and does not repeat what the operator has read already.
class ReplayingDialogs : public Dialogs {
public:
    ReplayingDialogs(Dialogs& inner, QStringList shown, std::deque<Answer> answers)
        : inner_(inner), shown_(std::move(shown)), answers_(std::move(answers)) {
        Dialogs::install(this);
    }
    ~ReplayingDialogs() override { Dialogs::install(&inner_); }
    void message(const QString& text, const QString& caption, Icon icon) override {
        // A message already read in the dry run is taken off the list and not shown again.
        // removeOne takes one copy, so a text shown twice in the dry run is skipped twice.
        if (!shown_.removeOne(text)) inner_.message(text, caption, icon);
    }
    Answer question(const QString& text, const QString& caption, Buttons buttons, Icon icon) override {
        // A recorded answer is used only for a question whose text appeared in the dry run; any
        // other question goes to the operator.
        if (shown_.removeOne(text) && !answers_.empty()) {
            const Answer a = answers_.front();
            answers_.pop_front();
            return a;
        }
        return inner_.question(text, caption, buttons, icon);
    }
    std::optional<QString> inputBox(const QString& c, const QString& p, const QString& i) override { return inner_.inputBox(c, p, i); }
    QString openFile(const QString& t, const QString& f) override { return inner_.openFile(t, f); }

private:
    Dialogs& inner_;
    QStringList shown_;
    std::deque<Answer> answers_;
};

const QString kLastJournalRow = QStringLiteral("select coalesce(max(nomer_operacii), 0) from prihod_rashod");
const QString kChargedSince = QStringLiteral(
    "select count(distinct id_abona), coalesce(-sum(summa), 0) from prihod_rashod where nomer_operacii > ? "
    "and tip_operacii = ?");

}  // namespace

ChargeFigures figuresOf(int passes, const std::vector<DryRunLine>& lines) {
    ChargeFigures f;
    f.passes = passes;
    for (const DryRunLine& l : lines) {
        // Lines with no pass do not count as subscribers.
        if (l.passes == 0) continue;
        ++f.subscribers;
        f.total += l.total;
        if (l.switchedOff) f.switchedOff << QStringLiteral("%1 %2").arg(l.id).arg(l.name);
    }
    return f;
}

QString chargeFiguresText(const ChargeFigures& f, bool done) {
    // After %1 to %3 are filled, the three-string arg fills %4, %5 and %6, and the last arg fills
    // %7 with the count.
    QString text = QStringLiteral("%1: проходов (дней) %2, абонентов %3, сумма %4 %5, %6 %7.")
                       .arg(done ? QStringLiteral("Списано") : QStringLiteral("Будет списано"))
                       .arg(f.passes)
                       .arg(f.subscribers)
                       .arg(money_text(f.total), Settings::current().currencyName(),
                            done ? QStringLiteral("отключены") : QStringLiteral("будут отключены"))
                       .arg(f.switchedOff.size());
    if (!f.switchedOff.isEmpty()) {
        text += u'\n' + f.switchedOff.mid(0, kNamesShown).join(QStringLiteral(", "));
        if (f.switchedOff.size() > kNamesShown) text += QStringLiteral(", ...");
    }
    return text;
}

void chargeWithPreview(SubscriberRegister& reg, const std::function<ChargingRun::Result()>& realRun) {
    ChargingRun dry;
    DryRunCharge figures;
    figures.attach(dry);
    ChargingRun::Result previewed;
    QStringList shown;
    std::deque<Answer> answers;
    {
        RecordingDialogs recording;
        previewed = runOverRegister(dry, reg);
        shown = recording.shown;
        answers = recording.answers;
    }
    if (previewed != ChargingRun::Result::Charged) {
        // Only NothingToDo runs realRun, so that the real run reports itself; any other result
        // ends here without charging.
        if (previewed == ChargingRun::Result::NothingToDo) realRun();
        return;
    }
    const ChargeFigures before = figuresOf(figures.passCount(), figures.lines());
    if (Dialogs::current().question(chargeFiguresText(before, false) + QStringLiteral("\n\nПроизвести списание?"),
                                    QStringLiteral("Списание средств"), Buttons::YesNo) != Answer::Yes)
        return;
    // The journal's last row number is read before the real run, so the rows counted afterwards
    // are exactly those the run added.
    const int lastRow = scalarSql(kLastJournalRow).toInt();
    ChargingRun::Result result;
    {
        ReplayingDialogs replaying(Dialogs::current(), shown, answers);
        result = realRun();
    }
    if (result != ChargingRun::Result::Charged) return;
    // What the journal holds of the run; who was switched off is as the preview found it.
    ChargeFigures after = before;
    // Counts distinct subscribers and negates the sum of their charge rows, the same way the dry
    // run's total subtracts each charge's summa.
    QSqlQuery q = execSql(kChargedSince, {lastRow, operation_code::kCharge});
    if (q.next()) {
        after.subscribers = q.value(0).toInt();
        after.total = q.value(1).toLongLong();
    }
    showMessage(chargeFiguresText(after, true));
}

}  // namespace kavrin
