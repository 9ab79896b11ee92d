#include "data/ClientDataSet.h"

#include "data/BoundWrite.h"
#include "data/ColumnStore.h"
#include "data/ResultStream.h"
#include "data/Sql.h"
#include "data/UpdateStatements.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlRecord>
#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace kavrin {

namespace {

enum class Change { Inserted, Modified, Deleted };

struct Field {
    QString name;
    QMetaType type;
    bool autoValue = false;
    ClientDataSet::Calculation calculation;  // set for calculated fields
    int maxLength = 0;                       // characters; 0 = no limit known
};

// The rows of one query result.
struct Rows {
    std::vector<std::unique_ptr<Column>> columns;
    std::vector<Field> fields;  // data fields only
    size_t count = 0;
};

Rows fetch(const QString& sql, const QVariantList& binds) {
    Rows rows;
    if (binds.isEmpty()) {
        const bool streamed = streamQuery(
            sql,
            [&rows](const std::vector<StreamField>& fields) {
                for (const StreamField& f : fields) {
                    rows.columns.push_back(makeColumn(f.type));
                    rows.fields.push_back({f.name, rows.columns.back()->type(), f.autoValue, {}, f.maxLength});
                }
            },
            [&rows](const char* const* values, const unsigned long* lengths) {
                for (size_t i = 0; i < rows.columns.size(); ++i) {
                    if (values[i]) rows.columns[i]->appendText(values[i], lengths[i]);
                    else rows.columns[i]->appendNull();
                }
                ++rows.count;
            });
        if (streamed) return rows;
    }
    // Statements with bound values (and connections of other drivers) go through Qt.
    QSqlQuery q = execSql(sql, binds);
    const QSqlRecord record = q.record();
    const int n = record.count();
    for (int i = 0; i < n; ++i) {
        const QSqlField f = record.field(i);
        rows.columns.push_back(makeColumn(f.metaType()));
        rows.fields.push_back({f.name(), rows.columns.back()->type(), f.isAutoValue(), {}, 0});
    }
    if (q.size() > 0)
        for (auto& c : rows.columns) c->reserve(size_t(q.size()));
    while (q.next()) {
        for (int i = 0; i < n; ++i) rows.columns[i]->appendFetched(q.value(i));
        ++rows.count;
    }
    if (q.lastError().isValid())
        throw DatabaseError(q.lastError().text() + QStringLiteral("\n\n") + sql, q.lastError().nativeErrorCode().toInt());
    return rows;
}

QString tableOf(const QString& sql) {
    static const QRegularExpression from(QStringLiteral("\\bfrom\\s+`?([A-Za-z0-9_$]+)`?"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto m = from.match(sql);
    return m.hasMatch() ? m.captured(1) : QString();
}

}  // namespace

static void requireOpen(const ClientDataSet& ds) {
    if (!ds.isOpen()) throw DatabaseError(QStringLiteral("Набор данных закрыт"));
}

// Leaving a record posts its pending change, or drops an untouched new record.
static void leaveRecord(ClientDataSet& ds) {
    emit ds.editorsToCommit();
    if (ds.isEditing()) {
        if (ds.isModified()) ds.post();
        else ds.cancel();
    }
}

struct ClientDataSet::Impl {
    QString commandText;
    QVariantList params;
    QString tableName;
    bool tableNameSet = false;
    QStringList keyFields;
    bool keyFieldsSet = false;
    std::vector<std::pair<QString, Calculation>> calculations;

    State state = State::Inactive;
    int viewsPaused = 0;
    bool signalsWereBlocked = false;
    Rows rows;
    std::vector<Field> fields;  // data fields, then calculated ones
    QHash<QString, int> index;  // lower-case name -> field
    QHash<QString, int> exactIndex;  // name as the query gives it -> field
    std::vector<int> order;     // record position -> storage row
    std::vector<int> baseOrder;  // order as of the last open, refresh or apply (for cancelUpdates)
    int cur = -1;
    bool eof = true, bof = true;

    QVariantList buffer;  // the edit buffer (data fields)
    bool modified = false;
    int positionBeforeInsert = -1;

    std::unordered_map<int, Change> changes;  // storage row -> pending change
    std::vector<int> changeOrder;             // storage rows in the order they were first changed
    std::unordered_map<int, QVariantList> originals;

    // Storage row by key, for refreshKeys over a one-column whole-number key; rebuilt when it may be stale.
    std::unordered_map<qint64, int> storageByKey;
    bool storageByKeyValid = false;
    int storageByKeyField = -1;
    bool orderMoved = false;  // refreshKeys added or dropped rows
    quint64 generation = 0;   // moves on whenever rows are read anew, so storage rows of before are not trusted

    // Key and columns of the table that applyUpdates writes, found once per table.
    QString describedTable;
    std::vector<int> keyColumns;   // field indexes
    std::vector<int> tableColumns;  // field indexes of fields the table has

    int dataCount() const { return int(rows.columns.size()); }
    int count() const { return int(order.size()); }
    bool editing() const { return state == State::Edit || state == State::Insert; }

    QVariantList readRow(int storage) const {
        QVariantList v;
        v.reserve(dataCount());
        for (const auto& c : rows.columns) v << c->get(size_t(storage));
        return v;
    }
    // The data fields whose stored values differ from `v`.
    QList<int> differingFields(int storage, const QVariantList& v) const {
        QList<int> differing;
        for (int i = 0; i < dataCount(); ++i)
            if (!rows.columns[i]->equals(size_t(storage), v[i])) differing << i;
        return differing;
    }
    void writeRow(int storage, const QVariantList& v) {
        for (int i = 0; i < dataCount(); ++i) rows.columns[i]->set(size_t(storage), v[i]);
    }
    int newStorageRow() {
        for (auto& c : rows.columns) c->appendNull();
        return int(rows.count++);
    }

    void install(Rows&& fetched) {
        ++generation;
        rows = std::move(fetched);
        fields = rows.fields;
        for (const auto& [name, f] : calculations) fields.push_back({name, QMetaType(), false, f, 0});
        index.clear();
        exactIndex.clear();
        for (int i = int(fields.size()) - 1; i >= 0; --i) {
            index.insert(fields[i].name.toLower(), i);
            exactIndex.insert(fields[i].name, i);
        }
        order.resize(rows.count);
        for (size_t i = 0; i < rows.count; ++i) order[i] = int(i);
        baseOrder = order;
        changes.clear();
        changeOrder.clear();
        originals.clear();
        describedTable.clear();
        buffer.clear();
        modified = false;
        storageByKeyValid = false;
    }

    // The position of a storage row in the record order, -1 when it left the dataset.
    int positionOf(int storage) const {
        // Mostly the current record: no search for it.
        if (cur >= 0 && cur < count() && order[size_t(cur)] == storage) return cur;
        const auto it = std::find(order.begin(), order.end(), storage);
        return it == order.end() ? -1 : int(it - order.begin());
    }

    // The storage row with `key` in data field `f` when it holds a pending modification, else -1.
    int modifiedStorage(int f, qint64 key) {
        if (state == State::Inactive || f < 0 || f >= dataCount()) return -1;
        const int storage = storageOf(f, key);
        const auto it = changes.find(storage);
        return storage >= 0 && it != changes.end() && it->second == Change::Modified ? storage : -1;
    }

    // The storage row holding `key` in the one key column `f`, -1 if none.
    int storageOf(int f, qint64 key) {
        if (!storageByKeyValid || storageByKeyField != f) {
            storageByKeyField = f;
            storageByKey.clear();
            storageByKey.reserve(order.size());
            const Column& c = *rows.columns[f];
            for (int storage : order)
                if (!c.isNull(size_t(storage))) storageByKey[c.get(size_t(storage)).toLongLong()] = storage;
            storageByKeyValid = true;
        }
        const auto it = storageByKey.find(key);
        return it == storageByKey.end() ? -1 : it->second;
    }

    // Stores `v` in field `f` of a storage row, the index of rows by key following a change of the key.
    void setValueKeepingIndex(int storage, int f, const QVariant& v) {
        Column& c = *rows.columns[size_t(f)];
        const bool indexed = storageByKeyValid && storageByKeyField == f;
        if (indexed && !c.isNull(size_t(storage))) {
            const auto held = storageByKey.find(c.get(size_t(storage)).toLongLong());
            if (held != storageByKey.end() && held->second == storage) storageByKey.erase(held);
        }
        c.set(size_t(storage), v);
        if (indexed && !v.isNull()) storageByKey[v.toLongLong()] = storage;
    }

    // Where a row with `key` goes when rows are in key order (as a full read of a keyed table gives them).
    int insertionPoint(int f, qint64 key) const {
        const Column& c = *rows.columns[f];
        int low = 0, high = count();
        while (low < high) {
            const int mid = (low + high) / 2;
            const size_t storage = size_t(order[size_t(mid)]);
            if (!c.isNull(storage) && c.get(storage).toLongLong() < key) low = mid + 1;
            else high = mid;
        }
        return low;
    }

    void describeTable() {
        const QString table = tableNameSet ? tableName : tableOf(commandText);
        if (table == describedTable && !table.isEmpty()) return;
        keyColumns.clear();
        tableColumns.clear();
        describedTable = table;
        if (table.isEmpty()) return;
        const QSqlRecord columns = connection().record(table);
        for (int i = 0; i < dataCount(); ++i)
            if (columns.isEmpty() || columns.indexOf(fields[i].name) >= 0) tableColumns.push_back(i);
        QStringList keys = keyFields;
        if (!keyFieldsSet) {
            const QSqlIndex pk = connection().primaryIndex(table);
            for (int i = 0; i < pk.count(); ++i) keys << pk.fieldName(i);
        }
        for (const QString& k : keys) {
            const int f = index.value(k.toLower(), -1);
            if (f < 0 || f >= dataCount()) {
                keyColumns.clear();  // a key the dataset does not carry cannot name its rows
                break;
            }
            keyColumns.push_back(f);
        }
    }
};

ClientDataSet::ClientDataSet(const QString& commandText, QObject* parent) : QObject(parent), d(new Impl) {
    d->commandText = commandText;
}

ClientDataSet::~ClientDataSet() = default;

void ClientDataSet::setCommandText(const QString& sql) { d->commandText = sql; }
QString ClientDataSet::commandText() const { return d->commandText; }
void ClientDataSet::setParams(const QVariantList& binds) { d->params = binds; }
QVariantList ClientDataSet::params() const { return d->params; }

void ClientDataSet::setTableName(const QString& t) {
    d->tableName = t;
    d->tableNameSet = !t.isEmpty();
    d->describedTable.clear();
}

QString ClientDataSet::tableName() const { return d->tableNameSet ? d->tableName : tableOf(d->commandText); }

void ClientDataSet::setKeyFields(const QStringList& k) {
    d->keyFields = k;
    d->keyFieldsSet = true;
    d->describedTable.clear();
}

QStringList ClientDataSet::keyFields() const {
    if (d->keyFieldsSet) return d->keyFields;
    if (!isOpen()) return {};
    d->describeTable();
    QStringList names;
    for (int f : d->keyColumns) names << d->fields[f].name;
    return names;
}

void ClientDataSet::open() {
    if (isOpen()) return;
    if (beforeRead) beforeRead(*this);
    d->install(fetch(d->commandText, d->params));
    d->state = State::Browse;
    d->cur = d->count() > 0 ? 0 : -1;
    d->bof = true;
    d->eof = d->count() == 0;
    emit reset();
    emit stateChanged();
    emit currentChanged(d->cur);
    if (afterOpen) afterOpen(*this);
    if (afterScroll) afterScroll(*this);
}

void ClientDataSet::close() {
    if (!isOpen()) return;
    d->install(Rows{});
    d->fields.clear();
    d->index.clear();
    d->exactIndex.clear();
    d->state = State::Inactive;
    d->cur = -1;
    d->eof = d->bof = true;
    emit reset();
    emit stateChanged();
    emit currentChanged(-1);
}

bool ClientDataSet::isOpen() const { return d->state != State::Inactive; }

void ClientDataSet::refresh() {
    if (!isOpen()) return open();
    leaveRecord(*this);
    if (!d->changes.empty())
        throw DatabaseError(QStringLiteral("Перед обновлением данных изменения нужно сохранить в базе или отменить"));
    d->describeTable();
    QVariantList key;
    const int oldPosition = d->cur;
    if (d->cur >= 0)
        for (int f : d->keyColumns) key << d->rows.columns[f]->get(size_t(d->order[d->cur]));
    const std::vector<int> keyColumns = d->keyColumns;

    if (beforeRead) beforeRead(*this);
    Rows fresh = fetch(d->commandText, d->params);
    bool sameFields = fresh.fields.size() == d->rows.fields.size();
    for (size_t i = 0; sameFields && i < fresh.fields.size(); ++i)
        sameFields = fresh.fields[i].name == d->rows.fields[i].name;
    const QString described = d->describedTable;
    d->install(std::move(fresh));
    if (sameFields) d->describedTable = described;  // the same fields: what was found about the table holds

    int position = -1;
    if (!key.isEmpty()) {
        for (int p = 0; p < d->count() && position < 0; ++p) {
            bool same = true;
            for (size_t k = 0; k < keyColumns.size() && same; ++k)
                same = d->rows.columns[keyColumns[k]]->equals(size_t(d->order[p]), key[int(k)]);
            if (same) position = p;
        }
    }
    if (position < 0) position = std::min(std::max(oldPosition, 0), d->count() - 1);
    d->cur = position;
    d->bof = d->cur <= 0;
    d->eof = d->count() == 0;
    emit reset();
    emit currentChanged(d->cur);
    if (afterScroll) afterScroll(*this);
}

namespace {

bool isWholeNumber(QMetaType t) {
    switch (t.id()) {
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return true;
    default: return false;
    }
}

constexpr int kKeysPerRead = 1000;
// Beyond this many rows, views are told once to re-read everything instead of row by row (a model hears of
// each row alone at a cost that grows with the rows it holds).
constexpr int kRowsToTellOneByOne = 200;

}  // namespace

void ClientDataSet::refreshKeys(const QVariantList& keys) {
    if (!isOpen()) return open();
    if (keys.isEmpty()) return;
    leaveRecord(*this);
    d->describeTable();
    if (d->keyColumns.size() != 1 || !isWholeNumber(d->fields[size_t(d->keyColumns.front())].type)) return refresh();
    // Rows are merged by key and pending changes kept by row, so only a change of a row read again is in the
    // way (an import that meets a subscriber added at another desk goes on with its unsent rows).
    for (const QVariant& k : keys)
        if (d->changes.count(d->storageOf(d->keyColumns.front(), k.toLongLong())) > 0)
            throw DatabaseError(QStringLiteral("Перед обновлением данных изменения нужно сохранить в базе или отменить"));
    // A good part of the rows: one read of them all costs less than finding each.
    if (keys.size() > std::max(kRowsToTellOneByOne, d->count() / 4)) return refresh();
    const QString keyName = UpdateStatements::quoted(d->fields[size_t(d->keyColumns.front())].name);
    // The dataset's own query, narrowed to the keys (numbers, so written into the text; the server merges the
    // derived table and finds the rows by the key's index).
    const QString head = QStringLiteral("select * from (") + d->commandText + QStringLiteral(") as kept where ") +
                         keyName + QStringLiteral(" in (");
    const bool quiet = keys.size() > kRowsToTellOneByOne;
    const int oldPosition = d->cur;
    const int oldStorage = d->cur >= 0 ? d->order[size_t(d->cur)] : -1;
    d->orderMoved = false;
    ++d->generation;
    for (int from = 0; from < keys.size(); from += kKeysPerRead) {
        const QVariantList chunk = keys.mid(from, kKeysPerRead);
        QStringList numbers;
        for (const QVariant& k : chunk) numbers << QString::number(k.toLongLong());
        if (!mergeRows(head + numbers.join(QLatin1Char(',')) + QLatin1Char(')'), d->params, chunk, quiet)) return;
    }
    if (d->orderMoved) d->baseOrder = d->order;
    // The current record stays on its row wherever that row now stands; a record that left is followed by
    // the row that took its place.
    const int kept = oldStorage >= 0 ? d->positionOf(oldStorage) : -1;
    d->cur = kept >= 0 ? kept : std::min(std::max(oldPosition, 0), d->count() - 1);
    d->eof = d->count() == 0;
    d->bof = d->cur <= 0;
    if (quiet) emit reset();
    if (quiet || kept < 0) emit currentChanged(d->cur);
    if (kept < 0 && afterScroll) afterScroll(*this);
}

bool ClientDataSet::mergeRows(const QString& sql, const QVariantList& binds, const QVariantList& keys, bool quiet) {
    Rows fresh = fetch(sql, binds);
    bool sameFields = fresh.fields.size() == d->rows.fields.size();
    for (size_t i = 0; sameFields && i < fresh.fields.size(); ++i)
        sameFields = fresh.fields[i].name == d->rows.fields[i].name &&
                     fresh.columns[i]->type() == d->rows.columns[i]->type();
    if (!sameFields) {
        refresh();  // the table itself changed: only a full read can follow it
        return false;
    }

    const int keyField = d->keyColumns.front();
    const int fieldCount = d->dataCount();
    // Which storage rows are records: views need positions row by row; told all at once, membership is enough.
    std::vector<char> held;
    if (quiet) {
        held.assign(d->rows.count, 0);
        for (int storage : d->order) held[size_t(storage)] = 1;
    }
    auto isHeld = [&](int storage) {
        return storage >= 0 && (quiet ? held[size_t(storage)] != 0 : d->positionOf(storage) >= 0);
    };
    auto valueOf = [&fresh](int column, size_t row) {
        const Column& c = *fresh.columns[size_t(column)];
        return c.isNull(row) ? QVariant() : c.get(row);
    };
    std::unordered_set<qint64> returned;
    for (size_t r = 0; r < fresh.count; ++r) {
        const qint64 key = fresh.columns[size_t(keyField)]->get(r).toLongLong();
        returned.insert(key);
        int storage = d->storageOf(keyField, key);
        if (isHeld(storage)) {
            QList<int> changed;
            for (int c = 0; c < fieldCount; ++c) {
                const QVariant v = valueOf(c, r);
                Column& column = *d->rows.columns[size_t(c)];
                if (column.equals(size_t(storage), v)) continue;
                column.set(size_t(storage), v);
                changed << c;
            }
            if (!changed.isEmpty() && !quiet) emit rowChanged(d->positionOf(storage), changed);
            continue;
        }
        storage = d->newStorageRow();
        for (int c = 0; c < fieldCount; ++c) d->rows.columns[size_t(c)]->set(size_t(storage), valueOf(c, r));
        d->storageByKey[key] = storage;
        if (quiet) held.push_back(1);
        const int at = d->insertionPoint(keyField, key);
        d->order.insert(d->order.begin() + at, storage);
        d->orderMoved = true;
        if (!quiet) emit rowsInserted(at, 1);
    }
    std::unordered_set<int> leaving;
    for (const QVariant& k : keys) {
        const qint64 key = k.toLongLong();
        if (returned.count(key)) continue;
        const int storage = d->storageOf(keyField, key);
        d->storageByKey.erase(key);
        if (!isHeld(storage)) continue;
        if (quiet) {
            leaving.insert(storage);
            continue;
        }
        const int position = d->positionOf(storage);
        d->order.erase(d->order.begin() + position);
        d->orderMoved = true;
        emit rowsRemoved(position, 1);
    }
    if (!leaving.empty()) d->orderMoved = true;
    if (!leaving.empty())
        d->order.erase(std::remove_if(d->order.begin(), d->order.end(), [&](int s) { return leaving.count(s) > 0; }),
                       d->order.end());
    return true;
}

int ClientDataSet::fieldCount() const { return int(d->fields.size()); }
QString ClientDataSet::fieldName(int i) const { return i >= 0 && i < fieldCount() ? d->fields[i].name : QString(); }
int ClientDataSet::fieldIndex(const QString& name) const {
    // Callers mostly spell names as the table does: look that up before paying for a lower-case copy.
    const auto exact = d->exactIndex.constFind(name);
    return exact != d->exactIndex.cend() ? *exact : d->index.value(name.toLower(), -1);
}
QMetaType ClientDataSet::fieldType(int i) const { return i >= 0 && i < fieldCount() ? d->fields[i].type : QMetaType(); }
bool ClientDataSet::isCalculated(int i) const { return i >= d->dataCount() && i < fieldCount(); }

int ClientDataSet::recordCount() const { return d->count(); }
int ClientDataSet::recNo() const { return d->cur + 1; }
bool ClientDataSet::eof() const { return d->eof; }
bool ClientDataSet::bof() const { return d->bof; }
bool ClientDataSet::isEmpty() const { return d->count() == 0; }

void ClientDataSet::setRecNo(int n) {
    requireOpen(*this);
    leaveRecord(*this);
    if (d->count() == 0) return;
    const int target = std::clamp(n, 1, d->count()) - 1;
    d->bof = d->eof = false;
    if (target == d->cur) return;
    d->cur = target;
    emit currentChanged(d->cur);
    if (afterScroll) afterScroll(*this);
}

void ClientDataSet::first() {
    setRecNo(1);
    d->bof = true;
    d->eof = d->count() == 0;
}

void ClientDataSet::last() {
    setRecNo(d->count());
    d->eof = true;
    d->bof = d->count() == 0;
}

void ClientDataSet::next() {
    requireOpen(*this);
    leaveRecord(*this);
    if (d->cur + 1 >= d->count()) {
        d->eof = true;
        return;
    }
    setRecNo(d->cur + 2);
}

void ClientDataSet::prior() {
    requireOpen(*this);
    leaveRecord(*this);
    if (d->cur <= 0) {
        d->bof = true;
        return;
    }
    setRecNo(d->cur);
}

QVariant ClientDataSet::value(const QString& field) const {
    const int f = fieldIndex(field);
    if (f < 0) throw DatabaseError(QStringLiteral("Поле «%1» не найдено").arg(field));
    return d->cur < 0 ? QVariant(d->fields[f].type) : value(d->cur, f);
}

QVariant ClientDataSet::value(int row, int column) const {
    if (row < 0 || row >= d->count() || column < 0 || column >= fieldCount()) return {};
    if (column >= d->dataCount()) return d->fields[column].calculation(*this, row);
    if (row == d->cur && d->editing()) return d->buffer[column];
    return d->rows.columns[column]->get(size_t(d->order[row]));
}

void ClientDataSet::setValue(const QString& field, const QVariant& v) {
    const int f = fieldIndex(field);
    if (f < 0) throw DatabaseError(QStringLiteral("Поле «%1» не найдено").arg(field));
    setValue(f, v);
}

void ClientDataSet::setValue(int column, const QVariant& v) {
    requireOpen(*this);
    if (column < 0 || column >= fieldCount()) throw DatabaseError(QStringLiteral("Нет поля с номером %1").arg(column));
    if (isCalculated(column))
        throw DatabaseError(QStringLiteral("Поле «%1» вычисляется и не может быть изменено").arg(fieldName(column)));
    const QVariant converted = d->rows.columns[column]->convert(v, fieldName(column));
    // Refused here, with the field named, rather than by the server at the next apply, where the change
    // would block every later one.
    if (const int limit = d->fields[column].maxLength; limit > 0 && converted.toString().size() > limit)
        throw DatabaseError(QStringLiteral("Значение поля «%1» длиннее %2 символов: «%3»")
                                .arg(fieldName(column)).arg(limit).arg(converted.toString()));
    if (!d->editing()) edit();
    d->buffer[column] = converted;
    d->modified = true;
    emit rowChanged(d->cur, {column});
}

bool ClientDataSet::isModified() const { return d->editing() && d->modified; }

ClientDataSet::State ClientDataSet::state() const { return d->state; }

void ClientDataSet::edit() {
    requireOpen(*this);
    if (d->editing()) return;
    if (d->count() == 0) return insert();
    d->buffer = d->readRow(d->order[d->cur]);
    d->modified = false;
    d->state = State::Edit;
    emit stateChanged();
    if (afterEdit) afterEdit(*this);
}

void ClientDataSet::startInsert(bool atEnd) {
    requireOpen(*this);
    leaveRecord(*this);
    if (beforeInsert) beforeInsert(*this);
    // The handler may have reopened the dataset (the register does, to test a new number): place the new
    // record by the state it left.
    requireOpen(*this);
    leaveRecord(*this);
    const int position = atEnd || d->cur < 0 ? d->count() : d->cur;
    d->positionBeforeInsert = d->cur;
    const int storage = d->newStorageRow();
    d->order.insert(d->order.begin() + position, storage);
    d->buffer = d->readRow(storage);
    d->modified = false;
    d->cur = position;
    d->state = State::Insert;
    d->bof = d->eof = false;
    emit rowsInserted(position, 1);
    emit stateChanged();
    emit currentChanged(position);
    if (afterInsert) afterInsert(*this);
    if (afterScroll && d->state == State::Insert) afterScroll(*this);
}

void ClientDataSet::append() { startInsert(true); }

void ClientDataSet::insert() { startInsert(false); }

void ClientDataSet::post() {
    requireOpen(*this);
    emit editorsToCommit();
    if (!d->editing()) return;
    if (beforePost) beforePost(*this);
    if (!d->editing()) return;  // the handler settled the record itself
    const int storage = d->order[d->cur];
    if (d->storageByKeyValid) {
        // The row may be new or have a new key: the index of rows by key follows it.
        const int f = d->storageByKeyField;
        const Column& key = *d->rows.columns[size_t(f)];
        if (d->state == State::Edit && !key.isNull(size_t(storage))) {
            const auto held = d->storageByKey.find(key.get(size_t(storage)).toLongLong());
            if (held != d->storageByKey.end() && held->second == storage) d->storageByKey.erase(held);
        }
        if (!d->buffer[f].isNull()) d->storageByKey[d->buffer[f].toLongLong()] = storage;
    }
    if (d->state == State::Insert) {
        d->changes[storage] = Change::Inserted;
        d->changeOrder.push_back(storage);
    } else if (d->modified && d->changes.find(storage) == d->changes.end()) {
        d->originals[storage] = d->readRow(storage);
        d->changes[storage] = Change::Modified;
        d->changeOrder.push_back(storage);
    }
    const QList<int> written = d->differingFields(storage, d->buffer);
    d->writeRow(storage, d->buffer);
    d->buffer.clear();
    d->modified = false;
    d->state = State::Browse;
    if (!written.isEmpty()) emit rowChanged(d->cur, written);
    emit stateChanged();
    if (afterPost) afterPost(*this);
}

void ClientDataSet::cancel() {
    requireOpen(*this);
    emit editorsToDrop();
    if (!d->editing()) return;
    const bool inserting = d->state == State::Insert;
    const QList<int> dropped = inserting ? QList<int>() : d->differingFields(d->order[d->cur], d->buffer);
    d->buffer.clear();
    d->modified = false;
    d->state = State::Browse;
    if (inserting) {
        const int removed = d->cur;
        d->order.erase(d->order.begin() + removed);
        emit rowsRemoved(removed, 1);
        d->cur = std::min(d->positionBeforeInsert, d->count() - 1);
        if (d->cur < 0 && d->count() > 0) d->cur = 0;
        d->eof = d->count() == 0;
        emit currentChanged(d->cur);
    } else if (!dropped.isEmpty()) {
        emit rowChanged(d->cur, dropped);
    }
    emit stateChanged();
    if (afterCancel) afterCancel(*this);
    if (inserting && afterScroll) afterScroll(*this);
}

void ClientDataSet::deleteRecord() {
    requireOpen(*this);
    emit editorsToDrop();
    if (d->state == State::Insert) return cancel();
    if (d->count() == 0) throw DatabaseError(QStringLiteral("Нет записи для удаления"));
    if (beforeDelete) beforeDelete(*this);
    const int storage = d->order[d->cur];
    const bool wasEditing = d->editing();
    d->buffer.clear();
    d->modified = false;
    d->state = State::Browse;
    const auto it = d->changes.find(storage);
    if (it == d->changes.end()) {
        d->originals[storage] = d->readRow(storage);
        d->changes[storage] = Change::Deleted;
        d->changeOrder.push_back(storage);
    } else if (it->second == Change::Inserted) {
        d->changes.erase(it);  // never reached the database: nothing to send
    } else {
        it->second = Change::Deleted;
    }
    const int removed = d->cur;
    d->order.erase(d->order.begin() + removed);
    emit rowsRemoved(removed, 1);
    d->cur = std::min(removed, d->count() - 1);
    d->eof = d->count() == 0;
    if (wasEditing) emit stateChanged();
    emit currentChanged(d->cur);
    if (afterDelete) afterDelete(*this);
    if (afterScroll) afterScroll(*this);
}

int ClientDataSet::findRow(const QString& field, const QVariant& v) const {
    const int f = fieldIndex(field);
    if (f < 0) throw DatabaseError(QStringLiteral("Поле «%1» не найдено").arg(field));
    if (isCalculated(f)) {
        for (int p = 0; p < d->count(); ++p)
            if (value(p, f) == v) return p;
        return -1;
    }
    QVariant wanted;
    try {
        wanted = d->rows.columns[f]->convert(v, d->fields[f].name);
    } catch (const DatabaseError&) {
        return -1;  // a value the field cannot hold matches no row
    }
    // The index of rows by key, when one is kept for this field: a look-up instead of a look at every row.
    if (!d->editing() && d->storageByKeyValid && d->storageByKeyField == f && !wanted.isNull()) {
        bool whole = false;
        const qint64 key = wanted.toLongLong(&whole);
        if (whole) {
            const int storage = d->storageOf(f, key);
            return storage < 0 ? -1 : d->positionOf(storage);
        }
    }
    const Column& c = *d->rows.columns[f];
    for (int p = 0; p < d->count(); ++p) {
        if (p == d->cur && d->editing()) {
            if (d->buffer[f] == wanted && d->buffer[f].isNull() == wanted.isNull()) return p;
        } else if (c.equals(size_t(d->order[p]), wanted)) {
            return p;
        }
    }
    return -1;
}

bool ClientDataSet::locate(const QString& field, const QVariant& v) {
    requireOpen(*this);
    leaveRecord(*this);
    const int row = findRow(field, v);
    if (row < 0) return false;
    setRecNo(row + 1);
    return true;
}

int ClientDataSet::changeCount() const { return int(d->changes.size()); }

void ClientDataSet::applyUpdates(bool readBackDefaults, const UpdateWriter& updates) {
    requireOpen(*this);
    leaveRecord(*this);
    if (d->changes.empty()) return;
    d->describeTable();
    if (d->describedTable.isEmpty())
        throw DatabaseError(QStringLiteral("Не известна таблица, в которую сохранять изменения:\n") + d->commandText);

    QStringList columns;
    std::vector<int> keys;
    int autoKey = -1;
    for (size_t i = 0; i < d->tableColumns.size(); ++i) {
        const int f = d->tableColumns[i];
        columns << d->fields[f].name;
        if (std::find(d->keyColumns.begin(), d->keyColumns.end(), f) != d->keyColumns.end()) keys.push_back(int(i));
        if (d->fields[f].autoValue) autoKey = int(i);
    }
    if (keys.size() != d->keyColumns.size()) keys.clear();
    const UpdateStatements statements(d->describedTable, columns, keys);
    auto tableValues = [&](const QVariantList& row) {
        QVariantList v;
        v.reserve(int(d->tableColumns.size()));
        for (int f : d->tableColumns) v << row[f];
        return v;
    };
    // The same of a row as it stands, read from the table's columns alone.
    auto storedValues = [&](int storage) {
        QVariantList v;
        v.reserve(int(d->tableColumns.size()));
        for (int f : d->tableColumns) v << d->rows.columns[f]->get(size_t(storage));
        return v;
    };

    QHash<QString, QSqlQuery> prepared;
    auto run = [&](const Statement& s) -> QSqlQuery& {
        auto it = prepared.find(s.sql);
        if (it == prepared.end()) {
            QSqlQuery q(connection());
            if (!q.prepare(s.sql))
                throw DatabaseError(q.lastError().text() + QStringLiteral("\n\n") + s.sql, q.lastError().nativeErrorCode().toInt());
            it = prepared.insert(s.sql, q);
        }
        for (int i = 0; i < s.binds.size(); ++i) it->bindValue(i, s.binds[i]);
        if (!it->exec())
            throw DatabaseError(it->lastError().text() + QStringLiteral("\n\n") + s.sql, it->lastError().nativeErrorCode().toInt());
        return *it;
    };
    auto missing = [&](const QVariantList& original) {
        QSqlQuery& q = run(statements.exists(original));
        const bool gone = !q.next() || q.value(0).toLongLong() == 0;
        q.finish();
        if (gone)
            throw DatabaseError(QStringLiteral("Запись не найдена или изменена другим пользователем (таблица %1)")
                                    .arg(d->describedTable));
    };

    std::vector<std::pair<int, QVariant>> assignedKeys;
    std::vector<std::pair<int, QVariantList>> reread;  // inserted rows as stored, in table column order

    // Inserts in a row that name the same columns go out together, as one bulk execution: an import of
    // thousands of rows costs a few round trips, not one each.
    constexpr size_t kRowsPerInsert = 2000;
    std::vector<int> groupStorage;
    std::vector<QVariantList> groupValues;
    std::vector<QVariantList> groupBinds;
    QString groupSql;
    auto readBack = [&](const std::vector<int>& storages, const std::vector<QVariantList>& rows) {
        // Columns left empty took the table's defaults (a journal row's moment, a switch's 0): read them
        // back so the records show what was stored.
        if (statements.keyless() || !readBackDefaults) return;
        if (keys.size() != 1) {
            for (size_t r = 0; r < rows.size(); ++r) {
                QSqlQuery& stored = run(statements.reread(rows[r]));
                if (stored.next()) {
                    QVariantList row;
                    for (int i = 0; i < rows[r].size(); ++i) row << stored.value(i);
                    reread.emplace_back(storages[r], row);
                }
                stored.finish();
            }
            return;
        }
        QHash<QString, int> storageByKey;
        for (size_t r = 0; r < rows.size(); ++r) storageByKey.insert(rows[r][keys.front()].toString(), storages[r]);
        QSqlQuery& stored = run(statements.rereadRows(rows));
        while (stored.next()) {
            QVariantList row;
            for (int i = 0; i < int(columns.size()); ++i) row << stored.value(i + 1);
            const auto at = storageByKey.constFind(stored.value(0).toString());
            if (at != storageByKey.constEnd()) reread.emplace_back(*at, row);
        }
        stored.finish();
    };
    auto sendGroup = [&]() {
        if (groupValues.empty()) return;
        execInsertRows(groupSql, groupBinds);
        const bool leftEmpty = std::any_of(groupValues.front().begin(), groupValues.front().end(),
                                           [](const QVariant& v) { return v.isNull(); });
        if (leftEmpty) readBack(groupStorage, groupValues);
        groupStorage.clear();
        groupValues.clear();
        groupBinds.clear();
        groupSql.clear();
    };

    // Updates in a row of the same shape (an import changing the same columns of many rows) go out together
    // too. A row that none of them matched is looked for only when the count falls short: an update that
    // leaves a row as it was counts no row either.
    std::vector<QVariantList> updateOriginals;
    std::vector<QVariantList> updateBinds;
    QString updateSql;
    QStringList updateColumns;
    QStringList keyNames;
    for (int k : keys) keyNames << columns[k];
    auto sendUpdates = [&]() {
        if (updateBinds.empty()) return;
        std::optional<qulonglong> found;
        if (updates && !statements.keyless())
            found = updates(UpdateGroup{d->describedTable, updateColumns, keyNames, updateBinds});
        if (!found) found = execWriteRows(updateSql, updateBinds);
        if (*found < updateBinds.size())
            for (const QVariantList& original : updateOriginals) missing(original);
        updateOriginals.clear();
        updateBinds.clear();
        updateSql.clear();
    };

    // One statement is atomic on its own; several go out in one transaction.
    std::optional<Transaction> transaction;
    if (d->changes.size() > 1) transaction.emplace();
    std::unordered_set<int> done;
    for (int storage : d->changeOrder) {
        const auto it = d->changes.find(storage);
        if (it == d->changes.end() || !done.insert(storage).second) continue;
        if (it->second != Change::Inserted) sendGroup();
        if (it->second != Change::Modified) sendUpdates();
        switch (it->second) {
        case Change::Inserted: {
            QVariantList values = storedValues(storage);
            if (autoKey >= 0 && values[autoKey].isNull()) {
                // The key the table assigns is known only one row at a time.
                sendGroup();
                QSqlQuery& q = run(statements.insert(values));
                values[autoKey] = q.lastInsertId();
                assignedKeys.emplace_back(storage, values[autoKey]);
                const bool leftEmpty =
                    std::any_of(values.begin(), values.end(), [](const QVariant& v) { return v.isNull(); });
                if (leftEmpty) readBack({storage}, {values});
                break;
            }
            Statement insert = statements.insert(values);
            if (insert.sql != groupSql || groupValues.size() >= kRowsPerInsert) sendGroup();
            groupSql = insert.sql;
            groupStorage.push_back(storage);
            groupValues.push_back(std::move(values));
            groupBinds.push_back(std::move(insert.binds));
            break;
        }
        case Change::Modified: {
            const QVariantList original = tableValues(d->originals[storage]);
            Statement s = statements.update(original, storedValues(storage));
            if (s.sql.isEmpty()) break;
            if (s.sql != updateSql || updateBinds.size() >= kRowsPerInsert) sendUpdates();
            updateSql = s.sql;
            updateColumns = s.columns;
            updateOriginals.push_back(original);
            updateBinds.push_back(std::move(s.binds));
            break;
        }
        case Change::Deleted: {
            const QVariantList original = tableValues(d->originals[storage]);
            // A row gone by its key is what was wanted; without a key, no match means someone changed it.
            if (run(statements.remove(original)).numRowsAffected() == 0 && statements.keyless()) missing(original);
            break;
        }
        }
    }
    sendGroup();
    sendUpdates();
    if (transaction) transaction->commit();
    // Sent inside the caller's transaction, the changes are stored only if it commits. Should it end otherwise
    // (a cluster refusing its COMMIT), they are pending again, so that a retry sends them anew instead of
    // taking the rows as stored and losing them, and a cancel takes them back.
    if (Transaction::active())
        Transaction::onRollback([this, generation = d->generation, changes = d->changes, changeOrder = d->changeOrder,
                                 originals = d->originals, baseOrder = d->baseOrder] {
            if (d->generation != generation || !d->changes.empty()) return;
            d->changes = changes;
            d->changeOrder = changeOrder;
            d->originals = originals;
            d->baseOrder = baseOrder;
        });

    std::map<int, QList<int>> changedFields;  // by storage row, for the views
    // Keys given by the server and rows read back: the index of rows by key is kept, not rebuilt (a look-up
    // after every save would otherwise go over the whole register).
    for (const auto& [storage, key] : assignedKeys) {
        const int field = d->tableColumns[autoKey];
        d->setValueKeepingIndex(storage, field, key);
        changedFields[storage] << field;
    }
    for (const auto& [storage, row] : reread) {
        for (size_t i = 0; i < d->tableColumns.size(); ++i) {
            const int field = d->tableColumns[i];
            Column& c = *d->rows.columns[field];
            try {
                const QVariant v = c.convert(row[int(i)], d->fields[field].name);
                if (c.equals(size_t(storage), v)) continue;
                d->setValueKeepingIndex(storage, field, v);
                if (!changedFields[storage].contains(field)) changedFields[storage] << field;
            } catch (const DatabaseError&) {
                // Stored, only not shown: the next refresh brings it.
            }
        }
    }
    // Only new and deleted rows move the order (a copy of it costs as much as the register is long).
    const bool reordered = std::any_of(d->changes.begin(), d->changes.end(),
                                       [](const auto& c) { return c.second != Change::Modified; });
    d->changes.clear();
    d->changeOrder.clear();
    d->originals.clear();
    if (reordered) d->baseOrder = d->order;
    if (changedFields.empty()) return;
    std::vector<int> positionOf(d->rows.count, -1);
    for (size_t p = 0; p < d->order.size(); ++p) positionOf[size_t(d->order[p])] = int(p);
    for (const auto& [storage, fields] : changedFields)
        if (!fields.isEmpty() && positionOf[size_t(storage)] >= 0) emit rowChanged(positionOf[size_t(storage)], fields);
}

bool ClientDataSet::renameKey(const QString& keyField, qint64 from, qint64 to) {
    requireOpen(*this);
    const int f = fieldIndex(keyField);
    if (f < 0 || isCalculated(f)) return false;
    const int storage = d->storageOf(f, from);
    const int position = storage < 0 ? -1 : d->positionOf(storage);
    if (position < 0 || d->changes.count(storage) > 0 || (d->editing() && position == d->cur)) return false;
    const int taken = d->storageOf(f, to);
    if (taken >= 0 && d->positionOf(taken) >= 0) return false;
    d->setValueKeepingIndex(storage, f, to);
    emit rowChanged(position, {f});
    return true;
}

std::vector<ClientDataSet::ColumnChange> ClientDataSet::pendingModification(const QString& keyField, qint64 key) {
    std::vector<ColumnChange> changed;
    const int storage = d->modifiedStorage(fieldIndex(keyField), key);
    if (storage < 0) return changed;
    const QVariantList& original = d->originals[storage];
    const QVariantList current = d->readRow(storage);
    for (int c = 0; c < d->dataCount(); ++c) {
        const bool same = original[c].isNull() == current[c].isNull() && original[c] == current[c];
        if (!same) changed.push_back({d->fields[size_t(c)].name, original[c], current[c]});
    }
    return changed;
}

void ClientDataSet::forgetPendingModification(const QString& keyField, qint64 key) {
    const int storage = d->modifiedStorage(fieldIndex(keyField), key);
    if (storage < 0) return;
    d->changes.erase(storage);
    d->originals.erase(storage);
    d->changeOrder.erase(std::remove(d->changeOrder.begin(), d->changeOrder.end(), storage), d->changeOrder.end());
}

void ClientDataSet::cancelUpdates() {
    requireOpen(*this);
    if (d->editing()) cancel();
    if (d->changes.empty()) return;
    for (const auto& [storage, kind] : d->changes)
        if (kind != Change::Inserted) d->writeRow(storage, d->originals[storage]);
    d->order = d->baseOrder;
    d->storageByKeyValid = false;
    d->changes.clear();
    d->changeOrder.clear();
    d->originals.clear();
    d->cur = std::min(std::max(d->cur, 0), d->count() - 1);
    d->eof = d->count() == 0;
    emit reset();
    emit currentChanged(d->cur);
}

void ClientDataSet::pauseViews() {
    if (d->viewsPaused++ == 0) d->signalsWereBlocked = blockSignals(true);
}

void ClientDataSet::resumeViews() {
    if (d->viewsPaused == 0 || --d->viewsPaused > 0) return;
    blockSignals(d->signalsWereBlocked);
    if (d->signalsWereBlocked) return;
    emit reset();
    emit stateChanged();
    emit currentChanged(d->cur);
}

void ClientDataSet::addCalculatedField(const QString& name, Calculation f) {
    d->calculations.emplace_back(name, f);
    if (isOpen()) {
        d->fields.push_back({name, QMetaType(), false, std::move(f), 0});
        if (!d->index.contains(name.toLower())) {
            d->index.insert(name.toLower(), int(d->fields.size()) - 1);
            d->exactIndex.insert(name, int(d->fields.size()) - 1);
        }
        emit reset();
    }
}

}  // namespace kavrin
