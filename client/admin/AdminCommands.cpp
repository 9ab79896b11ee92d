/*
 * Runs one kavrin-admin command from the console. run parses the options, connects the way the
 * desktop client does, sends the command to charge, import, backup, reload, user, restore or
 * verify, then closes the datasets and the connection. The commands reuse the client's own objects
 * (the charging run, file imports, backup, restore and the subscriber register). Their callbacks
 * are wired to ConsoleProgress and ConsoleDialogs instead of windows. Each command reports a
 * summary, often from counts read before and after, and returns a process exit code such as kOk,
 * kFailed or kUsage.
 */
#include "admin/AdminCommands.h"

#include "admin/AdminOptions.h"
#include "admin/ConsoleDialogs.h"
#include "admin/ConsoleProgress.h"
#include "admin/LoginFile.h"
#include "admin/UserCommands.h"
#include "billing/Backup.h"
#include "billing/Restore.h"
#include "billing/ChargingTimer.h"
#include "billing/Settings.h"
#include "common/MoneyText.h"
#include "common/Refusals.h"
#include "data/Datasets.h"
#include "data/Sql.h"
#include "io/FileImports.h"
#include "io/ImportText.h"
#include "io/SheetExport.h"
#include "operations/DryRunCharge.h"
#include "operations/RegisterCharging.h"
#include "operations/SlotFileCheck.h"
#include "register/SubscriberRegister.h"
#include "startup/DatabaseConnection.h"
#include "startup/DatabaseStartup.h"
#include "startup/ServerAddressFile.h"

#include <QDir>
#include <QFile>
#include <QTimer>

namespace kavrin::admin {
namespace {

// Totals of the last charging pass in tmp_ot4et: rows, the summed summa, and rows with
// posle_oplati<=0, reported as switched off; coalesce gives 0 rather than NULL on an empty table.
const QString kRunTotals = QStringLiteral("select count(*), coalesce(sum(summa),0), coalesce(sum(posle_oplati<=0),0) from tmp_ot4et");
const QString kSubscriberCount = QStringLiteral("select count(*) from abons");
// Operations of types 1 and 5 are the ones the import summary counts as payments.
const QString kPaymentCount = QStringLiteral("select count(*) from prihod_rashod where tip_operacii in (1, 5)");
const QString kTaskCount = QStringLiteral("select count(*) from zadaniya");

int count(const QString& sql) { return scalarSql(sql).toInt(); }

// Connects like Kavrin: the server from --host, the login file or kavrin.conf in the working folder (read when
// there, never made: a command run from cron or a shell leaves no file behind); the schema brought up to date;
// every shared dataset open. Returns kOk, or the exit code after a message.
int connect(const AdminOptions& o) {
    Login login;
    try {
        // With no --login file the login comes from the environment; either failure is a usage
        // error.
        login = o.loginFile.isEmpty() ? loginFromEnvironment() : readLoginFile(o.loginFile);
    } catch (const LoginError& e) {
        printError(e.text());
        return kUsage;
    }
    DatabaseConnection& c = DatabaseConnection::shared();
    // The host is taken from --host first, then from the login, then from kavrin.conf in the
    // working folder, falling back to the local server.
    if (!o.host.isEmpty()) {
        c.setHostName(o.host);
    } else if (!login.host.isEmpty()) {
        c.setHostName(login.host);
    } else {
        const ServerAddress address = readServerAddress(QDir::currentPath(), kLocalServer, MissingFile::UseLocalServer);
        // closeWindow means reading the address gave up, so the command ends with kFailed.
        if (address.closeWindow) return kFailed;
        c.setHostName(address.host);
    }
    // The port likewise: --port, then the login's port, then the MySQL default.
    c.setPort(o.port.value_or(login.port.value_or(DatabaseConnection::kMySqlPort)));
    c.setLogin(login.user, login.password);
    try {
        connectAndOpenDatasets(c);
    } catch (const DatabaseError& e) {
        printError(QStringLiteral("Ошибка подключения к серверу MySQL %1:%2: %3").arg(c.hostName()).arg(c.port()).arg(e.text()));
        return kFailed;
    }
    return kOk;
}

// The backup of the open connection, its task shown on the terminal.
Backup::Outcome backupShown(ConsoleProgress& progress) {
    // The dump uses the login of the connection already open, so no second login is asked for.
    Backup b(DumpLogin::fromConnection());
    b.showTask = [&progress](const QString& text) { progress.task(text); };
    return b.Button10Click();
}

// Forwards the run's four progress callbacks to the terminal; progress must outlive run's use of
// them.
void wireProgress(ChargingRun& run, ConsoleProgress& progress) {
    run.showTask = [&progress](const QString& text) { progress.task(text); };
    run.showBar = [&progress](int maximum) { progress.start(maximum); };
    run.setBar = [&progress](int position) { progress.set(position); };
    run.hideProgress = [&progress] { progress.finish(); };
}

int charge(const AdminOptions& o) {
    ConsoleProgress progress;
    ChargingRun run;
    wireProgress(run, progress);
    SubscriberRegister& reg = SubscriberRegister::shared();
    wireToRegister(run, reg, progress.reloadProgress());
    run.backup = [&progress] { return backupShown(progress); };
    DryRunCharge dry;
    // In a dry run the recorder is attached to the run, and the listing below comes from what it
    // collected.
    if (o.dryRun) dry.attach(run);

    // The main window's timer tick, as it would run now.
    QTimer timer;
    // The main window's ChargingTimer, driven once by hand. Its callbacks are replaced so that
    // reading the config sets configRead, and the manual-button visibility records whether
    // charging is automatic. Its run callback charges the register and stores the result.
    ChargingTimer tick(timer);
    bool configRead = false;
    bool automatic = false;
    std::optional<ChargingRun::Result> result;
    tick.read_config = [&] {
        settings_store::read_config();
        configRead = true;
    };
    tick.automaticChargingOn = [] { return Settings::current().automaticChargingOn(); };
    tick.Button9Click = [&] { result = runOverRegister(run, reg); };
    tick.setManualRunVisible = [&](bool manual) { automatic = !manual; };
    // One tick runs synchronously; stopping the timer afterwards keeps it from ticking again.
    tick.Timer1Timer();
    timer.stop();
    progress.finish();

    // If the tick never read the config, nothing else it did can be trusted as a decision, so the
    // command fails.
    if (!configRead) return kFailed;
    if (!automatic) {
        printOut(QStringLiteral("Автоматическое списание выключено в настройках программы: списание не производится."));
        return kOk;
    }
    // No stored result means the tick never started a run; that counts as Failed.
    switch (result.value_or(ChargingRun::Result::Failed)) {
    case ChargingRun::Result::NothingToDo:
        printOut(QStringLiteral("Списание сейчас не требуется: за текущий период средства уже списаны (или в настройках "
                                "выбрано «Никогда»)."));
        return kOk;
    case ChargingRun::Result::Stopped: return kChargeStopped;
    case ChargingRun::Result::Busy: return kChargeBusy;
    case ChargingRun::Result::Failed: return kFailed;
    case ChargingRun::Result::Charged: break;
    }
    if (o.dryRun) {
        const std::vector<DryRunLine> lines = dry.lines();
        for (const QString& line : DryRunCharge::listing(lines)) printOut(line);
        // Dry-run totals: e.g. lines of 300 and 150 with one switched off print 450 and 1.
        qint64 total = 0;
        int off = 0;
        for (const DryRunLine& l : lines) {
            total += l.total;
            off += l.switchedOff ? 1 : 0;
        }
        // The workbook is written only when --xlsx is given; an export error ends with kFailed.
        if (!o.xlsx.isEmpty()) {
            try {
                DryRunCharge::writeWorkbook(lines, o.xlsx);
            } catch (const ExportError& e) {
                printError(e.text());
                return kFailed;
            }
        }
        printOut(QStringLiteral("Пробное списание (ничего не записано): проходов %1, абонентов %2, было бы списано %3 %4, "
                                "были бы отключены %5.")
                     .arg(dry.passCount())
                     .arg(lines.size())
                     .arg(money_text(total), Settings::current().currencyName())
                     .arg(off));
        return kOk;
    }
    QSqlQuery q = execSql(kRunTotals);
    // The aggregate query always yields one row; next() positions on it.
    q.next();
    printOut(QStringLiteral("Списание выполнено: начислений %1, списано %2 %3, отключены %4.")
                 .arg(q.value(0).toInt())
                 .arg(money_text(-q.value(1).toLongLong()), Settings::current().currencyName())
                 .arg(q.value(2).toInt()));
    return kOk;
}

int import(const AdminOptions& o, ConsoleDialogs& dialogs) {
    const ImportFile file = readImportFile(o.file);
    if (!file.error.isEmpty()) {
        printError(file.error);
        return kFailed;
    }
    dialogs.setFileLines(file.lines);
    FileImports imports(SubscriberRegister::shared());
    imports.lineBegins = [&dialogs](int lineNumber) { dialogs.setCurrentLine(lineNumber); };
    PaymentImportOptions paymentOptions;
    using D = PaymentImportOptions::Duplicates;
    // "skip" and "book" choose those modes; any other value, including none, refuses duplicates.
    paymentOptions.duplicates = o.duplicates == QLatin1String("skip")   ? D::Skip
                                : o.duplicates == QLatin1String("book") ? D::Book
                                                                        : D::Refuse;
    paymentOptions.force = o.force;
    imports.setPaymentOptions(paymentOptions);
    // Counts taken before the import so the summary can show differences, e.g. 100 subscribers
    // before and 103 after reports 3 added.
    const int subscribers = count(kSubscriberCount);
    const int payments = count(kPaymentCount);
    if (o.importKind == QLatin1String("new")) imports.importNewSubscribers();
    else if (o.importKind == QLatin1String("modify")) imports.importChangedSubscribers();
    else imports.importPayments();
    // Success or failure is the import's own outcome, never read from the wording of its messages.
    const FileImports::Outcome& outcome = imports.outcome();
    const bool modify = o.importKind == QLatin1String("modify");
    const QString summary =
        QStringLiteral("%1: строк в файле %2, добавлено абонентов %3, изменено абонентов %4, проведено платежей %5.")
            .arg(outcome.stopped       ? QStringLiteral("Импорт прерван")
                 : outcome.skipped > 0 ? QStringLiteral("Импорт завершён с ошибками")
                                       : QStringLiteral("Импорт завершён"))
            .arg(file.lines.size())
            .arg(count(kSubscriberCount) - subscribers)
            .arg(modify ? outcome.written : 0)
            .arg(count(kPaymentCount) - payments);
    printOut(summary);
    // A stopped import or any skipped line gives kFailed, even if some lines were written.
    return outcome.stopped || outcome.skipped > 0 ? kFailed : kOk;
}

int backup() {
    ConsoleProgress progress;
    const Backup::Outcome outcome = backupShown(progress);
    progress.finish();
    // Only these three outcomes count as a saved backup; any other prints an error.
    if (outcome != Backup::Archived && outcome != Backup::Compressed && outcome != Backup::Unpacked) {
        printError(QStringLiteral("Ошибка! Резервная копия базы не создана."));
        return kFailed;
    }
    printOut(QStringLiteral("Резервная копия базы сохранена в папке %1.").arg(QDir::current().filePath(Backup::folderName())));
    return kOk;
}

int restore(const AdminOptions& o, ConsoleProgress& progress) {
    Restore r(DumpLogin::fromConnection());
    r.showTask = [&progress](const QString& text) { progress.task(text); };
    const Restore::Outcome outcome = r.run(o.file);
    progress.finish();
    if (outcome == Restore::Declined) printError(QStringLiteral("Восстановление отменено."));
    // Declined gets its own message; every outcome but Restored ends with kFailed.
    if (outcome != Restore::Restored) return kFailed;
    printOut(QStringLiteral("База восстановлена из %1. Состояние до восстановления сохранено в %2.")
                 .arg(o.file, r.safetyBackup()));
    return kOk;
}

int reload() {
    ConsoleProgress progress;
    // The register's reload with terminal progress; the counts are read after it finishes.
    SubscriberRegister::shared().N6Click(progress.reloadProgress());
    progress.finish();
    printOut(QStringLiteral("Перезагрузка базы выполнена: абонентов %1, заданий в очереди %2.")
                 .arg(count(kSubscriberCount))
                 .arg(count(kTaskCount)));
    return kOk;
}

int verify(const AdminOptions& o) {
    QFile f(o.userBin);
    if (!f.open(QIODevice::ReadOnly)) {
        printError(QStringLiteral("Ошибка! Не удалось прочитать файл \"%1\".").arg(o.userBin));
        return kFailed;
    }
    // The slot file's bytes are compared with the database; an empty result means they agree.
    const std::vector<SlotDifference> differences = SlotFileCheck::compare(f.readAll());
    for (const SlotDifference& d : differences) {
        // Slot 0 stands for the file's header; other slots name their subscriber when occupied.
        if (d.slot == 0) printOut(QStringLiteral("Заголовок: ") + d.what);
        else if (d.occupied) printOut(QStringLiteral("Место %1, абонент %2: %3").arg(d.slot).arg(d.subscriberId).arg(d.what));
        else printOut(QStringLiteral("Место %1 (свободно): %2").arg(d.slot).arg(d.what));
    }
    if (differences.empty()) {
        printOut(QStringLiteral("Расхождений нет: файл мест совпадает с базой."));
        return kOk;
    }
    // Without --fix the differences are only listed, and the exit code kDifferences tells a script
    // that some were found.
    if (!o.fix) {
        printOut(QStringLiteral("Расхождений: %1. Чтобы исправить, запустите с --fix.").arg(differences.size()));
        return kDifferences;
    }
    // Fixing only queues tasks; the file itself changes when the task server runs them.
    const int queued = SlotFileCheck::fix(differences, SubscriberRegister::shared());
    printOut(QStringLiteral("Расхождений: %1. Поставлено заданий: %2; их выполнит сервер заданий.").arg(differences.size()).arg(queued));
    return kOk;
}

}  // namespace

int run(const QStringList& args) {
    QString error;
    // args.mid(1) drops the program name before parsing.
    const auto options = parseOptions(args.mid(1), error);
    if (!options) {
        printError(error);
        printError(kUsageText);
        return kUsage;
    }
    const AdminOptions& o = *options;
    if (o.help) {
        printOut(kUsageText);
        return kOk;
    }
    ConsoleDialogs dialogs(o.yes, o.file);
    // A failed connection returns its own code straight away, before any command runs.
    if (const int rc = connect(o); rc != kOk) return rc;
    int rc = kFailed;
    try {
        if (o.command == QLatin1String("charge")) rc = charge(o);
        else if (o.command == QLatin1String("import")) rc = import(o, dialogs);
        else if (o.command == QLatin1String("backup")) rc = backup();
        else if (o.command == QLatin1String("reload")) rc = reload();
        else if (o.command == QLatin1String("user")) {
            // The user command reads its answers, such as a password, from standard input.
            QTextStream input(stdin);
            rc = userCommand(o, input);
        } else if (o.command == QLatin1String("restore")) {
            ConsoleProgress progress;
            rc = restore(o, progress);
        } else rc = verify(o);
    } catch (const DatabaseError& e) {
        // A recognised refusal of the caller's role is shown first; otherwise the text is shown
        // with one "Ошибка! " prefix, never two.
        const QString refused = access::refusalText(e.text());
        printError(!refused.isEmpty() ? refused
                   : e.text().startsWith(u"Ошибка!") ? e.text()
                                                     : QStringLiteral("Ошибка! ") + e.text());
        rc = kFailed;
    }
    // Reached after a command whether it succeeded or threw a DatabaseError, so datasets and
    // connection are closed on both paths.
    Datasets::shared().closeAll();
    DatabaseConnection::shared().close();
    return rc;
}

}  // namespace kavrin::admin
