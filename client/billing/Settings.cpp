/*
 * Maps the single configuration row to the in-memory Settings singleton and back. load() reduces
 * each stored number to 0/1 or a flag. toRow() writes the settings over the stored row, so fields
 * Settings does not hold, such as id, keep their stored values. settings_store reads the row into
 * current() and saves changes in a retried transaction that also records today's charging mark
 * when automatic charging is on.
 */
#include "billing/Settings.h"

#include "billing/BillingSql.h"
#include "billing/ChargingMarks.h"
#include "data/Retry.h"
#include "data/Sql.h"

namespace kavrin {

QString Settings::currencyName() const { return currency == 0 ? QStringLiteral("грн.") : QStringLiteral("руб."); }

void Settings::load(const ConfigRow& row) {
    // Any nonzero stored value counts as 1; for example, language 7 loads as currency 1 (руб.).
    currency = row.language == 0 ? 0 : 1;
    autoCharging = row.autospisanie == 0 ? 0 : 1;
    useCoef = row.useCoef != 0;
    portType = row.typeOfPort == 0 ? 0 : 1;
    useAutoNull = row.useAutoNull != 0;
    useAutoBackup = row.useAutoBackup != 0;
    // An interval outside 1..3 leaves intervalIndex as it was, while billingInterval still takes
    // the raw stored value.
    if (row.billingInterval >= 1 && row.billingInterval <= 3) intervalIndex = static_cast<int>(row.billingInterval) - 1;
    billingInterval = row.billingInterval;
}

ConfigRow Settings::toRow(const ConfigRow& stored) const {
    ConfigRow row = stored;
    row.language = currency == 1 ? 1 : 0;
    row.autospisanie = autoCharging == 1 ? 1 : 0;
    row.useCoef = useCoef ? 1 : 0;
    row.typeOfPort = portType == 1 ? 1 : 0;
    row.useAutoNull = useAutoNull ? 1 : 0;
    row.useAutoBackup = useAutoBackup ? 1 : 0;
    // An index outside 0..2 writes back the stored interval unchanged.
    if (intervalIndex >= 0 && intervalIndex <= 2) row.billingInterval = intervalIndex + 1;
    return row;
}

Settings& Settings::current() {
    // One instance for the process, created on the first call.
    static Settings settings;
    return settings;
}

namespace settings_store {

std::optional<ConfigRow> read() {
    QSqlQuery q = execSql(billing_sql::selectConfig);
    if (!q.next()) return std::nullopt;
    ConfigRow row;
    row.id = q.value(0).toInt();
    row.language = q.value(1).toLongLong();
    row.autospisanie = q.value(2).toLongLong();
    row.useCoef = q.value(3).toLongLong();
    row.typeOfPort = q.value(4).toLongLong();
    row.useAutoNull = q.value(5).toLongLong();
    row.useAutoBackup = q.value(6).toLongLong();
    row.billingInterval = q.value(7).toLongLong();
    return row;
}

Settings& read_config() {
    // With no row in the table, current() keeps its previous values.
    if (auto row = read()) Settings::current().load(*row);
    return Settings::current();
}

static void saveOnce(const Settings& settings);

void save(const Settings& settings) {
    retryTransaction(QStringLiteral("Сохранение настроек"), [&] { saveOnce(settings); });
}

static void saveOnce(const Settings& settings) {
    // The settings row and the mark belong together: a mark without the settings that asked for it would
    // silently skip today's charge.
    Transaction transaction;
    const std::optional<ConfigRow> stored = read();
    const ConfigRow row = settings.toRow(stored.value_or(ConfigRow{}));
    // The mark is written inside the same transaction as the row, so both are committed or neither
    // is.
    if (settings.automaticChargingOn()) charging_marks::appendToday();
    const QVariantList values{row.language, row.autospisanie, row.useCoef, row.typeOfPort, row.useAutoNull,
                              row.useAutoBackup, row.billingInterval};
    if (stored) {
        execSql(billing_sql::updateConfig, QVariantList(values) << row.id);
    } else {
        // With no stored row, the id of a default ConfigRow is inserted.
        execSql(billing_sql::insertConfig, QVariantList{row.id} + values);
    }
    transaction.commit();
    // The in-memory settings change only after the commit, and they are taken from the normalised
    // row.
    Settings::current().load(row);
}

}  // namespace settings_store
}  // namespace kavrin
