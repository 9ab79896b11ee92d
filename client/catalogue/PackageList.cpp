/*
 * Edits the package catalogue through its dataset: adding a row with the default name and cleared
 * words, deleting one after checks, saving a name with its stream words, and setting a cost.
 * addPackage and deletePackage apply their change at once. save and setCost leave it in the
 * dataset until storeChanges() applies it.
 */
#include "catalogue/PackageList.h"

#include "catalogue/NameRules.h"
#include "catalogue/PackageRules.h"
#include "common/Confirm.h"
#include "common/Dialogs.h"
#include "common/QuestionTexts.h"
#include "data/ClientDataSet.h"

namespace kavrin {

namespace {
const QString kName = QStringLiteral("Name_Paket");
const QString kCost = QStringLiteral("paket_cost");
}  // namespace

void PackageList::addPackage() {
    ds_.last();
    ds_.append();
    ds_.setValue(kName, newPackageName());
    // Every word column up to kWordCount is zeroed, including those past kStreamsInUse that save()
    // never writes.
    for (int i = 1; i <= kWordCount; ++i) ds_.setValue(QString::fromLatin1(word_column(i)), 0);
    ds_.post();
    ds_.applyUpdates();
}

bool PackageList::deletePackage() {
    if (ds_.isEmpty()) return false;
    // Bound subscribers block the deletion outright; subscribers who only selected the package are
    // counted in the question instead.
    const QList<int> bound = subscribersBoundToPackage(ds_.value(QStringLiteral("Id")).toInt());
    if (!bound.isEmpty()) {
        showMessage(boundSubscribersMessage(bound));
        return false;
    }
    if (!confirmIrreversible(question_text::deletePackage(name(), subscribersChoosingPackage(ds_.value(QStringLiteral("Id")).toInt())))) return false;
    ds_.deleteRecord();
    ds_.applyUpdates();
    return true;
}

void PackageList::storeChanges() { ds_.applyUpdates(); }

QString PackageList::name() const { return ds_.value(kName).toString(); }

Mas64 PackageList::words() const {
    Mas64 words{};
    // Index 0 of the array stays 0, and stream s goes to words[s].
    for (int s = 1; s <= kStreamsInUse; ++s) words[s] = ds_.value(QString::fromLatin1(word_column(s))).toInt();
    return words;
}

bool PackageList::save(const QString& name, const Mas64& words) {
    if (const auto error = packageNameError(name)) {
        showMessage(*error);
        return false;
    }
    ds_.edit();
    ds_.setValue(kName, name);
    for (int s = 1; s <= kStreamsInUse; ++s) ds_.setValue(QString::fromLatin1(word_column(s)), words[s]);
    ds_.post();
    return true;
}

void PackageList::setCost(int kopecks) {
    // Nothing is set on an empty list or when the cost is unchanged.
    if (ds_.isEmpty() || ds_.value(kCost).toInt() == kopecks) return;
    ds_.setValue(kCost, kopecks);
}

}  // namespace kavrin
