#pragma once
// One subscriber at a glance, read fresh from the database (another desk or the daily charge may have changed
// the row a moment ago): the register data, the state at the head-end, the balance, the package and the
// channels received with their prices, what that costs a day and a month, and the last money operations.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVector>
#include <optional>

namespace kavrin {

struct SubscriberCard {
    int id = 0;
    QString surname, name, patronymic;
    QString street, dom, drob, kvartira;
    QString tel, mob;
    QDate created;
    QString comment;  // selected_paket

    bool on = false;       // lock = 1
    int slot = 0;          // the head-end slot held, 0 = none
    int queuedTasks = 0;   // tasks for that slot still waiting to be sent
    qint64 balance = 0;    // kopecks

    int packageId = 0;
    QString packageName;   // empty when no package is selected or it is gone
    bool packagePriority = false;
    qint64 packageCost = 0;

    struct Channel {
        int stream = 0;
        int position = 0;  // 0..15
        QString name;
        qint64 price = 0;  // kopecks a billing period; 0 for a free channel
        bool scrambled = false;
    };
    QVector<Channel> channels;  // the channels the subscriber receives (the package's under package priority)

    qint64 costPerDay = 0;      // kopecks
    qint64 costPerMonth = 0;
    bool monthlyBilling = false;  // the charge runs monthly (else daily)

    struct Operation {
        QDateTime when;
        QString kind;      // the name of the operation type
        qint64 amount = 0;
        qint64 after = 0;  // the balance after it
    };
    QVector<Operation> operations;  // the last ones, newest first

    QString fullName() const;  // "Иванов Иван Иванович", as far as filled in
    QString address() const;   // "Садовая, д. 5/1, кв. 7", as far as filled in
};

// How many operations the card shows.
constexpr int kCardOperations = 10;

// nullopt when no subscriber has this number (any more).
std::optional<SubscriberCard> readSubscriberCard(int id, const QDate& today);

}  // namespace kavrin
