#pragma once
// The search box's matching over the register as it is in memory: every word typed must occur (ignoring
// letter case) in the subscriber's number, surname, name, patronymic, street with house ("Садовая 12"), flat, or
// either phone, where a phone also matches its digits alone ("2345" finds "23-45"). The text of each row is
// prepared once (when the operator enters the box, else at the first search) and kept up to date with the
// dataset row by row, and a longer text narrows the previous result instead of
// looking at every row again, so typing stays quick over a large register.
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

namespace kavrin {

class ClientDataSet;

class SubscriberSearch : public QObject {
    Q_OBJECT
public:
    // `streets` holds Id and Name_Street (the register's street lookup).
    SubscriberSearch(const ClientDataSet& abons, const ClientDataSet& streets, QObject* parent = nullptr);

    // Sets the text searched for; an empty (or blank) text matches every row.
    void setText(const QString& text);
    const QString& text() const { return text_; }
    bool isActive() const { return !words_.isEmpty(); }

    // Prepares the text of every row now (the first search otherwise does it), for when the operator enters
    // the box: the keystrokes then only match.
    void prepare();

    // Whether dataset row `row` matches the text (every row while no text is set).
    bool matches(int row) const;
    // How many rows match.
    int matchCount() const;

signals:
    // The register changed under an active search: what matches was worked out again.
    void matchesChanged();
    // Whether dataset row `row` matches may differ from what views filtered by the search last saw: a row came
    // in, or a change of the row turned its match.
    void rowMatchChanged(int row);

private:
    void rebuild() const;
    void stale();
    void rowsInserted(int row, int count);
    void rowsRemoved(int row, int count);
    void rowChanged(int row, const QList<int>& fields);
    QString rowText(int row) const;
    void match(bool narrowOnly);
    bool matchesAllWords(const QString& rowText) const;

    const ClientDataSet& abons_;
    const ClientDataSet& streets_;
    QString text_;
    QStringList words_;
    enum Field { Id, Name1, Name2, Name3, Street, Dom, Drob, Kvartira, Tel, Mob, FieldCount };
    mutable int fields_[FieldCount] = {};
    mutable QHash<int, QString> streetNames_;
    mutable std::vector<QString> rows_;  // prepared text per dataset row
    mutable bool stale_ = true;
    std::vector<char> matched_;
};

}  // namespace kavrin
