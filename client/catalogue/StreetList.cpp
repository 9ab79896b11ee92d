/*
 * Wires the street editor's dataset so that every post and delete is applied at once, and a bad
 * name stops the post. addStreet appends through the same post path. deleteStreet checks for
 * residents, asks, then deletes in one guarded statement and refreshes. close() stores a pending
 * edit and refreshes the register's street dataset.
 */
#include "catalogue/StreetList.h"

#include "catalogue/NameRules.h"
#include "common/Dialogs.h"
#include "data/ClientDataSet.h"
#include "data/Sql.h"

namespace kavrin {

namespace {
const QString kName = QStringLiteral("Name_Street");
const QString kResidents = QStringLiteral("select count(*) from abons where N_Street=?");
const QString kDeleteUnused =
    QStringLiteral("delete from street where Id=? and not exists (select 1 from abons where N_Street=?)");
}  // namespace

StreetList::StreetList(ClientDataSet& streetEditor, ClientDataSet& registerStreets)
    : ds_(streetEditor), registerStreets_(registerStreets) {
    // A name the column cannot hold stops the post with its message; the row stays in edit.
    ds_.beforePost = [](ClientDataSet& ds) {
        // Thrown as DatabaseError, so close() catches it and shows its text.
        if (const auto error = streetNameError(ds.value(kName).toString())) throw DatabaseError(*error);
    };
    ds_.afterPost = [](ClientDataSet& ds) { ds.applyUpdates(); };
    ds_.afterDelete = [](ClientDataSet& ds) { ds.applyUpdates(); };
}

bool StreetList::addStreet() {
    const std::optional<QString> answer = Dialogs::current().inputBox(
        QStringLiteral("Добавление улицы"), QStringLiteral("Введите название новой улицы"), QString());
    const QString name = answer.value_or(QString()).trimmed();
    // A cancelled box and a blank or all-space name both end here.
    if (name.isEmpty()) return false;
    if (const auto error = streetNameError(name)) {
        showMessage(*error);
        return false;
    }
    ds_.last();
    ds_.append();
    ds_.setValue(kName, name);
    ds_.post();
    return true;
}

bool StreetList::deleteStreet() {
    if (ds_.isEmpty()) return false;
    // A pending edit is stored first, so the name shown in a refusal is the stored one.
    ds_.postIfEditing();
    const int id = ds_.value(QStringLiteral("Id")).toInt();
    const QString name = ds_.value(kName).toString();
    auto refuseInUse = [&](int residents) {
        showMessage(QStringLiteral("Улицу \"%1\" удалить нельзя: на ней живут абоненты (%2).").arg(name).arg(residents));
        return false;
    };
    // This count only spares the user the question; the delete below checks again.
    if (const int residents = scalarSql(kResidents, {id}).toInt(); residents > 0) return refuseInUse(residents);
    const Answer answer = Dialogs::current().question(
        QStringLiteral("Вы действительно хотите удалить эту улицу из базы данных?"), QStringLiteral("Внимание"),
        Buttons::YesNoDefaultNo, Icon::Warning);
    if (answer != Answer::Yes) return false;
    // One statement: the street goes only if still nobody lives there.
    if (execSql(kDeleteUnused, {id, id}).numRowsAffected() == 0) {
        // No row deleted means either someone moved in or the row is already gone; the recount
        // tells which, and only the first case shows a message.
        const int residents = scalarSql(kResidents, {id}).toInt();
        // Refreshed in both cases, so the list matches the table.
        ds_.refresh();
        return residents > 0 ? refuseInUse(residents) : false;
    }
    ds_.refresh();
    return true;
}

bool StreetList::close() {
    if (ds_.isOpen()) {
        try {
            ds_.postIfEditing();
        } catch (const DatabaseError& e) {
            showMessage(e.text());
            return false;
        }
    }
    // Refreshed even when the editor's dataset was not open.
    registerStreets_.refresh();
    return true;
}

}  // namespace kavrin
