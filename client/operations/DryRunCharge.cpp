/*
 * Simulates charging without writing. attach replaces a ChargingRun's pass with one that charges
 * an in-memory copy of the switched-on subscribers, and lines, listing and writeWorkbook report
 * the result. The first pass reads the channel matrix, package terms, subscribers and names. Every
 * later pass works on the balances the previous pass left.
 */
#include "operations/DryRunCharge.h"

#include "billing/ChargePass.h"
#include "common/MoneyText.h"
#include "data/Sql.h"
#include "io/SheetExport.h"

#include <QHash>

namespace kavrin {
namespace {

// Only subscribers with lock=1 are looked up; any other id gets an empty name from names.value.
const QString kNames = QStringLiteral("select Id, Name1, Name2, Name3 from abons where `lock`=1");

QString yesNo(bool v) { return v ? QStringLiteral("да") : QStringLiteral("нет"); }

}  // namespace

void DryRunCharge::attach(ChargingRun& run) {
    run.dryRun = true;
    run.runPass = [this](ChargePass& p, const PassMark&) {
        // started and progressed receive the number of subscribers still switched on, before and
        // after the pass.
        if (p.started) p.started(static_cast<int>(on_.size()));
        pass(p);
        if (p.progressed) p.progressed(static_cast<int>(on_.size()));
    };
}

void DryRunCharge::pass(const ChargePass& p) {
    if (!read_) {
        catalogue_ = zapolnit_matr_64x16_kanals();
        packages_ = readPackageTerms();
        forEachSwitchedOnSubscriber([this](const ChargeSubject& s) { on_.push_back(s); });
        QHash<qint32, QString> names;
        for (QSqlQuery q = execSql(kNames); q.next();)
            names.insert(q.value(0).toInt(), QStringList{q.value(1).toString(), q.value(2).toString(), q.value(3).toString()}
                                                  .join(u' ').simplified());
        for (const ChargeSubject& s : on_) charged_[s.id] = DryRunLine{s.id, names.value(s.id), 0, 0, s.money, false};
        read_ = true;
    }
    ++passes_;
    std::vector<ChargeSubject> stillOn;
    stillOn.reserve(on_.size());
    for (ChargeSubject& s : on_) {
        const Charge c = snyat_dengi_abona(s, packages_, catalogue_, p.coef, p.useAutoNull);
        DryRunLine& line = charged_[s.id];
        ++line.passes;
        line.total -= c.summa;
        line.balanceAfter = c.posleOplati;
        line.switchedOff = c.switchOff();
        // The balance after this charge carries over to the next pass. A subscriber switched off
        // is dropped from on_, so later passes do not charge them again.
        s.money = c.posleOplati;
        if (!c.switchOff()) stillOn.push_back(s);
    }
    on_ = std::move(stillOn);
}

std::vector<DryRunLine> DryRunCharge::lines() const {
    std::vector<DryRunLine> out;
    // Subscribers never charged are left out.
    for (const auto& [id, line] : charged_)
        if (line.passes > 0) out.push_back(line);
    return out;
}

QStringList DryRunCharge::listing(const std::vector<DryRunLine>& lines) {
    // A positive width right-aligns in that many characters and -40 left-aligns. Names are cut to
    // 40 so the columns stay aligned.
    QStringList out{QStringLiteral("%1  %2  %3  %4  %5  %6")
                        .arg(QStringLiteral("Id"), 8)
                        .arg(QStringLiteral("ФИО"), -40)
                        .arg(QStringLiteral("Проходов"), 8)
                        .arg(QStringLiteral("Списано"), 12)
                        .arg(QStringLiteral("Баланс после"), 12)
                        .arg(QStringLiteral("Отключение"))};
    for (const DryRunLine& l : lines)
        out << QStringLiteral("%1  %2  %3  %4  %5  %6")
                   .arg(l.id, 8)
                   .arg(l.name.left(40), -40)
                   .arg(l.passes, 8)
                   .arg(money_text(l.total), 12)
                   .arg(money_text(l.balanceAfter), 12)
                   .arg(yesNo(l.switchedOff));
    return out;
}

void DryRunCharge::writeWorkbook(const std::vector<DryRunLine>& lines, const QString& path) {
    ExportLayout layout;
    layout.sheetName = QStringLiteral("Списание");
    layout.rowCount = static_cast<int>(lines.size());
    auto column = [&](const QString& header, double width, std::function<QVariant(const DryRunLine&)> f) {
        // The value functions hold a reference to lines, which stays valid only until the call
        // below returns.
        layout.columns.push_back({header, width, [&lines, f](int row) { return f(lines[row]); }});
    };
    column(QStringLiteral("Id"), 8, [](const DryRunLine& l) { return QVariant(l.id); });
    column(QStringLiteral("ФИО"), 40, [](const DryRunLine& l) { return QVariant(l.name); });
    column(QStringLiteral("Проходов"), 10, [](const DryRunLine& l) { return QVariant(l.passes); });
    // Kopecks become currency units: 12345 is written as 123.45.
    column(QStringLiteral("Списано"), 12, [](const DryRunLine& l) { return QVariant(double(l.total) / 100.0); });
    column(QStringLiteral("Баланс после"), 14, [](const DryRunLine& l) { return QVariant(double(l.balanceAfter) / 100.0); });
    column(QStringLiteral("Отключение"), 12, [](const DryRunLine& l) { return QVariant(yesNo(l.switchedOff)); });
    // Qualified so that it names the free function of SheetExport.h, which this member of the same
    // name would otherwise hide.
    kavrin::writeWorkbook(layout, path);
}

}  // namespace kavrin
