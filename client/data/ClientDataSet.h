#pragma once
// Rows of one query held in memory, edited in place and sent back to the database on request.
//
// The screens work row by row on a current record (record number, edit buffer, post, cancel) and hook the
// dataset's events; the changes wait in a change log until applyUpdates() writes them in one transaction.
// Rows are kept in typed columns (one vector per field) rather than one QVariant per cell, so that the whole
// subscriber register fits in memory comfortably. Errors throw kavrin::DatabaseError.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kavrin {

class ClientDataSet : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    using Event = std::function<void(ClientDataSet&)>;
    using Calculation = std::function<QVariant(const ClientDataSet&, int row)>;

    explicit ClientDataSet(const QString& commandText = {}, QObject* parent = nullptr);
    ~ClientDataSet() override;

    void setCommandText(const QString& sql);
    QString commandText() const;
    void setParams(const QVariantList& binds);  // bound to "?" placeholders of the command text
    QVariantList params() const;
    void setTableName(const QString& t);  // the table applyUpdates writes; by default taken from "select ... from <t>"
    QString tableName() const;
    void setKeyFields(const QStringList& k);  // by default the table's primary key; none = match all original values
    QStringList keyFields() const;            // the key in use (empty: rows are matched on all original values)

    void open();
    void close();  // drops the rows and any change not yet applied
    bool isOpen() const;
    void refresh();  // re-reads, keeps the current record on the same key when it still exists
    // Re-reads only the rows with these values of the dataset's one-column key: a row the query returns takes
    // the place of the held one (or joins the dataset, placed by key), a held row it no longer returns leaves.
    // The other rows, their order and the current record stay, and views hear of each changed row alone, so
    // their sorting, filter, current row and scroll position stay too. Pending changes of other rows stay
    // pending; a row asked for must have none.
    void refreshKeys(const QVariantList& keys);
    void openOrRefresh() { isOpen() ? refresh() : open(); }
    void refreshIfOpen() { if (isOpen()) refresh(); }
    bool isEditing() const { return state() == State::Edit || state() == State::Insert; }
    // Posts a pending edit or new record (text still in a grid's cell editor included); nothing else while browsing.
    void postIfEditing() { if (isOpen()) post(); }

    int fieldCount() const;  // data fields first, then calculated fields
    QString fieldName(int i) const;
    int fieldIndex(const QString& name) const;  // -1 if none; names compare without regard to case
    QMetaType fieldType(int i) const;
    bool isCalculated(int i) const;

    int recordCount() const;
    int recNo() const;  // 1-based current record, 0 when empty
    void setRecNo(int n);
    void first();
    void last();
    void next();
    void prior();
    bool eof() const;
    bool bof() const;
    bool isEmpty() const;

    QVariant value(const QString& field) const;  // current record (the edit buffer while editing)
    QVariant value(int row, int column) const;   // any row, 0-based (for models and bulk readers)
    void setValue(const QString& field, const QVariant& v);  // starts Edit from Browse on its own
    void setValue(int column, const QVariant& v);
    bool isModified() const;  // the edit buffer holds a change not yet posted

    State state() const;
    void edit();
    void append();
    void insert();
    void post();
    void cancel();
    void deleteRecord();
    bool locate(const QString& field, const QVariant& v);  // moves to the first matching row
    int findRow(const QString& field, const QVariant& v) const;  // 0-based first matching row, -1 if none; no move

    // The row whose one-column key `keyField` is `from` was given the key `to` in the database (renumbered
    // there): it takes the new key where it stands, and views hear of that field alone, so that a sorted view
    // does not rebuild its rows. False, changing nothing, when no such row is held, it has pending changes or
    // `to` is held already (a later re-read by key then moves it).
    bool renameKey(const QString& keyField, qint64 from, qint64 to);

    int changeCount() const;  // pending changes not yet applied
    // Updates in a row that set the same columns of rows named by their key: the columns set, the key's columns,
    // and for each row the new values followed by the key's values.
    struct UpdateGroup {
        QString table;
        QStringList columns;
        QStringList keyColumns;
        const std::vector<QVariantList>& rows;
    };
    // Sends such a group its own way and returns how many of its rows were found, or nullopt to leave the
    // group to the plain bulk statement. Throws DatabaseError.
    using UpdateWriter = std::function<std::optional<qulonglong>(const UpdateGroup&)>;
    // Parameterised INSERT/UPDATE/DELETE naming the row by its key, in one transaction. New rows whose empty
    // columns took the table's defaults are read back, unless `readBackDefaults` is false (the caller re-reads
    // the whole dataset soon anyway). Groups of updates go through `updates` when one is given.
    void applyUpdates(bool readBackDefaults = true, const UpdateWriter& updates = {});
    void cancelUpdates();
    // The same, when the dataset is open and holds changes; nothing otherwise.
    void applyPendingUpdates(bool readBackDefaults = true, const UpdateWriter& updates = {}) {
        if (isOpen() && changeCount() > 0) applyUpdates(readBackDefaults, updates);
    }
    void cancelPendingUpdates() {
        if (isOpen() && changeCount() > 0) cancelUpdates();
    }

    // One column of a pending modification: its value as read and as the operator left it.
    struct ColumnChange {
        QString column;
        QVariant before;
        QVariant after;
    };
    // The columns changed by the pending modification of the row whose one-column key `keyField` is `key`
    // (empty when that row has none). For a caller that writes the change itself, under its own row lock.
    std::vector<ColumnChange> pendingModification(const QString& keyField, qint64 key);
    // Drops that pending modification from the change log without sending it; the row keeps its values until
    // it is read again.
    void forgetPendingModification(const QString& keyField, qint64 key);

    // Views stop following the rows change by change until the last resumeViews(), which has them re-read
    // everything once: for thousands of changes in a row (an import), where a notice per field of every row
    // would cost more than the changes. The screens' events above still fire.
    void pauseViews();
    void resumeViews();
    class ViewsPaused {
    public:
        explicit ViewsPaused(ClientDataSet& ds) : ds_(ds) { ds_.pauseViews(); }
        ~ViewsPaused() { ds_.resumeViews(); }
        ViewsPaused(const ViewsPaused&) = delete;
        ViewsPaused& operator=(const ViewsPaused&) = delete;

    private:
        ClientDataSet& ds_;
    };

    // Calculated fields: computed from the row, shown like other fields, never written.
    void addCalculatedField(const QString& name, Calculation f);

    // Events the screens hook. A before-event may throw to abort the action.
    Event beforeInsert, afterInsert, afterEdit, beforePost, afterPost, afterCancel, beforeDelete, afterDelete,
        afterOpen, afterScroll;
    // Called by open() and refresh() just before all rows are read (not by refreshKeys).
    Event beforeRead;

Q_SIGNALS:
    // For views and models: what changed in the rows (not the screens' events above).
    void reset();                   // opened, closed, refreshed or reordered: re-read everything
    void rowsInserted(int row, int count);
    void rowsRemoved(int row, int count);
    // Values of one row changed (edit buffer, post, re-read): `fields` are the data fields whose values the
    // views now see differently, so that a sorted view re-sorts only when its sort column moved.
    void rowChanged(int row, const QList<int>& fields);
    void currentChanged(int row);   // the current record moved (0-based, -1 when none)
    void stateChanged();
    // For grids: an open cell editor hands its text to the record now (a post or a move of the record follows),
    // or closes without it (a cancel or delete follows).
    void editorsToCommit();
    void editorsToDrop();

private:
    void startInsert(bool atEnd);
    // One read of refreshKeys; false when it fell back to a full re-read.
    bool mergeRows(const QString& sql, const QVariantList& binds, const QVariantList& keys, bool quiet);

    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace kavrin
