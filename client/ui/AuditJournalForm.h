#pragma once
// The journal of changes: who changed which subscriber, payment, package, channel, street or setting, and
// when, as the database recorded it, in the operator's words (captions, amounts in the currency, the person and
// the subscriber by name). Read-only; a period is chosen as in the other reports, optionally one person or one
// subscriber, and what the grid shows is exported.
#include "data/ClientDataSet.h"

#include <QDialog>

class QDateEdit;
class QLineEdit;
class QPushButton;
class QTableView;

namespace kavrin {

class DataSetModel;
class FilterProxyModel;

class AuditJournalForm : public QDialog {
    Q_OBJECT
public:
    explicit AuditJournalForm(QWidget* parent = nullptr);

    ClientDataSet journal;  // its own chain: no other screen reads the audit trail
    QDateEdit* fromDate = nullptr;
    QDateEdit* toDate = nullptr;
    QLineEdit* personFilter = nullptr;      // an account's name; empty for everyone
    QLineEdit* subscriberFilter = nullptr;  // a subscriber's number; empty for all
    QPushButton* chooseButton = nullptr;  // "Выбрать"
    QPushButton* exportButton = nullptr;  // "Экспорт в Excel"
    QTableView* grid = nullptr;
    FilterProxyModel* view = nullptr;

public slots:
    void chooseClick();
    void exportClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    DataSetModel* model_ = nullptr;
};

}  // namespace kavrin
