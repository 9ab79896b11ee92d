// The register's handlers against the real database: which slot and which task rows each event leaves behind.
#include "RegisterFixture.h"

#include "data/ClientDataSet.h"
#include "data/DataSetModel.h"
#include "data/FilterProxyModel.h"
#include "register/SlotMap.h"

using namespace kavrin;
using namespace kavrin::test;
using State = ClientDataSet::State;

namespace {

// Expected message when the edited or renumbered subscriber holds no slot at all, as subscriber 9
// in SlotFaultsAreReported and subscriber 13 in the refused renumber cases.
const QString kCritical =
    QStringLiteral("Внимание! В базе данных обнаружена критическая ошибка. Рекомендуется перезалить базу.");
// Expected message when one subscriber occupies more than one slot; the task still goes out, for
// the first of its slots.
const QString kSeveral = QStringLiteral("Внимание! В базе данных обнаружена ошибка. Рекомендуется перезалить базу.");

// Counts rows in the database itself rather than in the dataset, so a check sees what post or
// delete really wrote.
int abonsCount() { return scalar(QStringLiteral("select count(*) from abons")).toInt(); }

}  // namespace

class RegisterHandlersTest : public RegisterTest {
protected:
    // The answer is scripted before append, because appending asks for the subscriber's number at
    // once and the handler reads the scripted reply.
    void append(const QString& typed) {
        dialogs.input(typed);
        ds->abons.append();
    }
    // Moves the current record by Id, so the setValue and post calls that follow act on that
    // subscriber.
    void goTo(int id) { ASSERT_TRUE(ds->abons.locate(QStringLiteral("Id"), id)); }
};

// With an empty register the first new subscriber takes slot 1. In fullRecord(1, 125, 1, {}, 0)
// the arguments are slot 1, subscriber 125, a map of 1 slot, no words and balance 0; the third
// argument follows the map's slot count when the task is queued.
TEST_F(RegisterHandlersTest, NewSubscriberSwitchedOnGetsSlotAndFullRecord) {
    openRegister();
    append(QStringLiteral("125"));
    // Append puts the dataset in Insert and raises edit_mode; post lowers it back to 0.
    ASSERT_EQ(ds->abons.state(), State::Insert);
    EXPECT_EQ(reg->edit_mode, 1);
    ds->abons.setValue(QStringLiteral("Name1"), QStringLiteral("Иванов"));
    ds->abons.post();

    EXPECT_TRUE(dialogs.messages().isEmpty());
    // Exactly one prompt is expected: the number is asked once and nothing else is asked.
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.calls()[0].caption, QStringLiteral("Добавление абонента"));
    EXPECT_EQ(dialogs.calls()[0].text, QStringLiteral("Введите номер абонента"));
    EXPECT_EQ(slotMap(), (std::vector<std::array<int, 3>>{{1, 1, 125}}));
    EXPECT_EQ(queuedTasks(), std::vector<TaskRow>{fullRecord(1, 125, 1, {}, 0)});
    // Post filled in the fields the operator left untouched: creation date, lock 1 (switched on),
    // and zero money and abonplata.
    QSqlQuery q = exec(QStringLiteral("select Name1, Data_Create, `lock`, money, abonplata from abons where Id=125"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("Иванов"));
    EXPECT_EQ(q.value(1).toDate(), QDate(2026, 3, 5));
    EXPECT_EQ(q.value(2).toInt(), 1);
    EXPECT_EQ(q.value(3).toInt(), 0);
    EXPECT_EQ(q.value(4).toInt(), 0);
    EXPECT_EQ(ds->abons.value(QStringLiteral("Id")).toInt(), 125);
    EXPECT_EQ(ds->abons.changeCount(), 0);
    EXPECT_EQ(reg->edit_mode, 0);
}

// Lock 0 means switched off. Such a subscriber is still given a slot on post, but its full record
// is queued only once lock becomes 1.
TEST_F(RegisterHandlersTest, NewSubscriberSwitchedOffGetsSlotButNoTaskUntilSwitchedOn) {
    insertSubscriber(3, 1, 0);
    insertSlot(1, 1, 3);
    openRegister();
    append(QStringLiteral("7"));
    ds->abons.setValue(QStringLiteral("lock"), 0);
    ds->abons.post();
    // Slot 1 is held by subscriber 3, so 7 takes the next slot, 2. Each map row is {slot,
    // occupied, subscriber}, ordered by slot.
    EXPECT_EQ(slotMap(), (std::vector<std::array<int, 3>>{{1, 1, 3}, {2, 1, 7}}));
    EXPECT_TRUE(queuedTasks().empty());
    EXPECT_EQ(scalar(QStringLiteral("select `lock` from abons where Id=7")).toInt(), 0);

    goTo(7);
    ds->abons.setValue(QStringLiteral("lock"), 1);
    ds->abons.post();
    // The record for slot 2 also carries 2 as the map size, since the map now has two slots.
    EXPECT_EQ(queuedTasks(), std::vector<TaskRow>{fullRecord(2, 7, 2, {}, 0)});
}

struct RefusedNumber {
    // A null typed value cancels the prompt instead of answering it.
    const char* typed;  // nullptr: the prompt is cancelled
    QString message;
};

class RefusedNumberTest : public RegisterHandlersTest, public ::testing::WithParamInterface<RefusedNumber> {};

// Whatever the refusal, the dataset stays in Browse with its single existing row, and no slot or
// task appears.
TEST_P(RefusedNumberTest, NothingIsAddedAndTheReasonIsShown) {
    insertSubscriber(12, 1, 0);
    insertSlot(1, 1, 12);
    openRegister();
    if (GetParam().typed)
        dialogs.input(QString::fromUtf8(GetParam().typed));
    else
        dialogs.cancelInput();
    ds->abons.append();

    // A cancelled prompt is reported with the same message as a typed "0" (see the instantiation
    // below).
    EXPECT_EQ(dialogs.messages(), QStringList{GetParam().message});
    EXPECT_EQ(ds->abons.state(), State::Browse);
    EXPECT_EQ(ds->abons.recordCount(), 1);
    EXPECT_EQ(ds->abons.changeCount(), 0);
    EXPECT_EQ(reg->edit_mode, 0);
    EXPECT_EQ(abonsCount(), 1);
    EXPECT_EQ(slotMap().size(), 1u);
    EXPECT_TRUE(queuedTasks().empty());
}

// Builds the not-a-number message, echoing the typed text unchanged.
static QString notANumber(const char* text) {
    return QStringLiteral("Ошибка! Не может быть id абонента = ") + QString::fromUtf8(text) +
           QStringLiteral(" Загрузка продолжится со следующей строки.");
}

// Cases: letters, zero, a negative number, 2147483648 (one past the largest 32-bit int), digits
// followed by other text, a cancelled prompt, and 12, a number already in the register.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedNumberTest,
    ::testing::Values(RefusedNumber{"abc", notANumber("abc")}, RefusedNumber{"0", notANumber("0")},
                      RefusedNumber{"-5", notANumber("-5")}, RefusedNumber{"2147483648", notANumber("2147483648")},
                      RefusedNumber{"12;DROP TABLE abons", notANumber("12;DROP TABLE abons")},
                      RefusedNumber{nullptr, notANumber("0")},
                      RefusedNumber{"12", QStringLiteral("Ошибка! Абонент с id = 12 уже существует!")}));

// Cancelling before post must leave no slot behind, so a slot is taken only when the row is
// posted.
TEST_F(RegisterHandlersTest, CancelledNewRowLeavesNoTrace) {
    openRegister();
    append(QStringLiteral("50"));
    ds->abons.setValue(QStringLiteral("Name1"), QStringLiteral("Петров"));
    ds->abons.cancel();
    reg->Button2Click();
    EXPECT_EQ(abonsCount(), 0);
    EXPECT_TRUE(slotMap().empty());
    EXPECT_TRUE(queuedTasks().empty());
    EXPECT_EQ(reg->edit_mode, 0);
}

// Subscriber 125 in slot 7 of 130, balance 40, its words 1, 62 and 64 set; the edit sets the balance to -150.
struct EditCase {
    // lock before and after the edit; the expected task is none when the subscriber stays off, a
    // full record when it ends switched on, and an all-off record when it goes from on to off.
    int lockBefore;
    int lockAfter;
    enum { None, Full, AllOff } task;
};

class EditTest : public RegisterHandlersTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditTest, QueuesWhatTheSwitchRequires) {
    const WordMap words{{1, 5}, {62, 0x7FFF}, {64, 9}};
    insertSubscriber(125, GetParam().lockBefore, 40, words);
    // 130 occupied slots, with 125 in slot 7 and numbers 1001 to 1130 elsewhere, so every queued
    // record carries 130 as its map size.
    for (int s = 1; s <= 130; ++s) insertSlot(s, 1, s == 7 ? 125 : 1000 + s);
    openRegister();
    goTo(125);
    ds->abons.setValue(QStringLiteral("Tel"), QStringLiteral("555-12-12"));
    ds->abons.setValue(QStringLiteral("money"), -150);
    ds->abons.setValue(QStringLiteral("lock"), GetParam().lockAfter);
    ds->abons.post();

    std::vector<TaskRow> expected;
    // Both record kinds carry the new balance of -150; only the full record carries the words.
    if (GetParam().task == EditCase::Full) expected.push_back(fullRecord(7, 125, 130, words, -150));
    if (GetParam().task == EditCase::AllOff) expected.push_back(allOffRecord(7, 125, 130, -150));
    EXPECT_EQ(queuedTasks(), expected);
    // The Tel change is written whatever the switch did.
    EXPECT_EQ(scalar(QStringLiteral("select Tel from abons where Id=125")).toString(), QStringLiteral("555-12-12"));
    EXPECT_EQ(ds->abons.changeCount(), 0);
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, EditTest,
                         ::testing::Values(EditCase{1, 1, EditCase::Full}, EditCase{0, 1, EditCase::Full},
                                           EditCase{1, 0, EditCase::AllOff}, EditCase{0, 0, EditCase::None}));

// A package that no longer exists leaves the subscriber's own words, as the charge and the editor have them.
TEST_F(RegisterHandlersTest, PackagePrioritySendsThePackageWordsWithTheOwnBalance) {
    const int package = insertPackage(QStringLiteral("Базовый"), {{1, 3}, {40, 0x4000}, {63, 7}, {64, 11}});
    // Subscriber 21 has its own words {1,1} and {2,2} but names an existing package; 22 names
    // package+1, which was never inserted.
    insertSubscriber(21, 1, 900, {{1, 1}, {2, 2}}, 1, package);
    insertSubscriber(22, 1, 500, {{1, 1}}, 1, package + 1);  // its package is gone
    insertSlot(1, 1, 21);
    insertSlot(2, 1, 22);
    openRegister();
    for (int id : {21, 22}) {
        goTo(id);
        ds->abons.setValue(QStringLiteral("Tel"), QStringLiteral("1"));
        ds->abons.post();
    }
    // Subscriber 21 is sent the package's words instead of its own but keeps its own balance of
    // 900; subscriber 22 falls back to its own words.
    EXPECT_EQ(queuedTasks(), (std::vector<TaskRow>{fullRecord(1, 21, 2, {{1, 3}, {40, 0x4000}, {63, 7}, {64, 11}}, 900),
                                                   fullRecord(2, 22, 2, {{1, 1}}, 500)}));
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

// Five subscribers in slots 1 to 5. Deleting 3 queues a delete record for slot 3 (map size 5) and
// marks the slot free. The next new subscriber reuses that slot instead of adding a sixth.
TEST_F(RegisterHandlersTest, DeleteFreesTheSlotWhichTheNextNewSubscriberTakes) {
    for (int id = 1; id <= 5; ++id) {
        insertSubscriber(id, 1, 0);
        insertSlot(id, 1, id);
    }
    openRegister();
    goTo(3);
    ds->abons.deleteRecord();
    EXPECT_EQ(queuedTasks(), std::vector<TaskRow>{deleteRecord(3, 3, 5)});
    // Index 2 is slot 3. After the delete it reads {3, 0, 3}: free, but still naming the deleted
    // subscriber.
    EXPECT_EQ(slotMap()[2], (std::array<int, 3>{3, 0, 3}));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from abons where Id=3")).toInt(), 0);

    append(QStringLiteral("77"));
    ds->abons.post();
    EXPECT_EQ(slotMap().size(), 5u);
    // 77 takes freed slot 3, and the map stays at five rows.
    EXPECT_EQ(slotMap()[2], (std::array<int, 3>{3, 1, 77}));
    EXPECT_EQ(queuedTasks().back(), fullRecord(3, 77, 5, {}, 0));
}

// The only row, switched off, gets an unposted Tel change and is then deleted. The delete still
// queues a delete record and frees the slot, and edit_mode ends at 0.
TEST_F(RegisterHandlersTest, DeletingARowBeingEditedStillFreesItsSlot) {
    insertSubscriber(4, 0, 0);
    insertSlot(1, 1, 4);
    openRegister();
    ds->abons.setValue(QStringLiteral("Tel"), QStringLiteral("2"));
    ds->abons.deleteRecord();
    EXPECT_EQ(queuedTasks(), std::vector<TaskRow>{deleteRecord(1, 4, 1)});
    EXPECT_EQ(slotMap(), (std::vector<std::array<int, 3>>{{1, 0, 4}}));
    EXPECT_EQ(abonsCount(), 0);
    EXPECT_EQ(reg->edit_mode, 0);
}

TEST_F(RegisterHandlersTest, RenumberingMovesSlotJournalAndReportAndQueuesTheNewNumber) {
    insertSubscriber(12, 1, 777, {{5, 100}});
    insertSubscriber(13, 1, 0);
    insertSlot(1, 1, 13);
    insertSlot(2, 1, 12);
    // A free slot 3 makes the map three slots long, which is the 3 in the expected record.
    insertSlot(3, 0, 99);
    // Two journal rows for 12 and one for 13; only 12's rows must follow the new number.
    exec(QStringLiteral("insert into prihod_rashod (id_abona,tip_operacii,summa,posle_oplati) values (12,1,100,100),"
                        "(12,2,-50,50),(13,1,1,1)"));
    exec(QStringLiteral("insert into tmp_ot4et (id_abona,summa) values (12,-50)"));
    openRegister();
    // The grid sorted by surname: the renumbered row keeps its place, nothing leaves or joins it.
    DataSetModel model(ds->abons, {{QStringLiteral("Id"), QStringLiteral("ID")}, {QStringLiteral("Name1"), QStringLiteral("Фамилия")}});
    FilterProxyModel grid;
    grid.setSourceModel(&model);
    grid.sort(1);
    int regrouped = 0;
    const auto count = [&regrouped] { ++regrouped; };
    QObject::connect(&grid, &QAbstractItemModel::layoutChanged, count);
    QObject::connect(&grid, &QAbstractItemModel::rowsRemoved, count);
    QObject::connect(&grid, &QAbstractItemModel::rowsInserted, count);
    goTo(12);
    const int position = ds->abons.recNo();
    // The new number is scripted before Button3Click, which prompts for it.
    dialogs.input(QStringLiteral("40"));
    reg->Button3Click();
    EXPECT_EQ(regrouped, 0);
    EXPECT_EQ(ds->abons.recNo(), position);
    EXPECT_EQ(ds->abons.recordCount(), 2);

    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.calls()[0].caption, QStringLiteral("Изменение абонента"));
    EXPECT_EQ(dialogs.calls()[0].text, QStringLiteral("Введите новый id абонента"));
    // Slot 2 now holds 40 in place of 12. The single queued record carries 12's words and balance
    // of 777 under the new number.
    EXPECT_EQ(slotMap()[1], (std::array<int, 3>{2, 1, 40}));
    EXPECT_EQ(queuedTasks(), std::vector<TaskRow>{fullRecord(2, 40, 3, {{5, 100}}, 777)});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from abons where Id=12")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select money from abons where Id=40")).toInt(), 777);
    // Both of 12's journal rows moved to 40; 13's row is untouched.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from prihod_rashod where id_abona=40")).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("select id_abona from tmp_ot4et")).toInt(), 40);
    // Other clients learn that number 12 left the register.
    EXPECT_EQ(scalar(QStringLiteral("select group_concat(Id) from abons_deleted")).toString(), "12");
    EXPECT_EQ(ds->abons.value(QStringLiteral("Id")).toInt(), 40);
    EXPECT_EQ(ds->abons.changeCount(), 0);
}

struct RefusedRenumber {
    int subscriber;
    const char* typed;
    QString message;
};

class RefusedRenumberTest : public RegisterHandlersTest, public ::testing::WithParamInterface<RefusedRenumber> {};

// Subscriber 12 holds slot 1 and 13 holds none; a refused renumber must leave ids, slots and queue
// as they were.
TEST_P(RefusedRenumberTest, NothingChanges) {
    insertSubscriber(12, 1, 0);
    insertSubscriber(13, 1, 0);  // holds no slot
    insertSlot(1, 1, 12);
    openRegister();
    goTo(GetParam().subscriber);
    dialogs.input(QString::fromUtf8(GetParam().typed));
    reg->Button3Click();
    EXPECT_EQ(dialogs.messages(), QStringList{GetParam().message});
    EXPECT_EQ(scalar(QStringLiteral("select group_concat(Id order by Id) from abons")).toString(), "12,13");
    EXPECT_EQ(slotMap(), (std::vector<std::array<int, 3>>{{1, 1, 12}}));
    EXPECT_TRUE(queuedTasks().empty());
}

// Cases: a word, zero, another subscriber's number, the subscriber's own number (also treated as
// taken), and a slotless subscriber, refused even for a free number 40.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedRenumberTest,
    ::testing::Values(RefusedRenumber{12, "сорок", QStringLiteral("Ошибка! Неправильно введён id абонента!")},
                      RefusedRenumber{12, "0", QStringLiteral("Ошибка! Неправильно введён id абонента!")},
                      RefusedRenumber{12, "13", QStringLiteral("Ошибка! Абонент с таким id уже существует!")},
                      RefusedRenumber{12, "12", QStringLiteral("Ошибка! Абонент с таким id уже существует!")},
                      RefusedRenumber{13, "40", kCritical}));

TEST_F(RegisterHandlersTest, SlotFaultsAreReported) {
    insertSubscriber(8, 1, 10);
    insertSubscriber(9, 1, 20);
    insertSlot(1, 1, 8);
    // Subscriber 8 occupies slots 1 and 2. Its post yields kSeveral and one record for slot 1,
    // with map size 2.
    insertSlot(2, 1, 8);  // a second occupied slot for the same subscriber
    openRegister();
    goTo(8);
    ds->abons.setValue(QStringLiteral("Tel"), QStringLiteral("1"));
    ds->abons.post();
    goTo(9);  // holds no slot at all
    ds->abons.setValue(QStringLiteral("Tel"), QStringLiteral("1"));
    // Subscriber 9 has no slot, so its post yields kCritical and queues nothing.
    ds->abons.post();
    EXPECT_EQ(dialogs.messages(), (QStringList{kSeveral, kCritical}));
    EXPECT_EQ(queuedTasks(), std::vector<TaskRow>{fullRecord(1, 8, 2, {}, 10)});
    // A delete without a slot queues nothing and says nothing.
    dialogs.clear();
    // The current row is still 9, so this deletes the slotless subscriber.
    ds->abons.deleteRecord();
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(queuedTasks().size(), 1u);
}

// Rows imported inside a Batch. The checks after the closing brace run once the Batch has gone out
// of scope.
TEST_F(RegisterHandlersTest, ImportInsertTakesTheNumberWithoutPromptOrManualDefaults) {
    openRegister();
    {
        SubscriberRegister::Batch batch(*reg);
        for (int id : {300, 301}) {
            // importRow takes the number as text and calls the callback with the row in Insert and
            // import_mode 1. Lock is still null because the manual defaults are not applied. The
            // callback's true lets the row be posted.
            EXPECT_TRUE(reg->importRow(QString::number(id), [&] {
                EXPECT_EQ(ds->abons.state(), State::Insert);
                EXPECT_EQ(reg->import_mode(), 1);
                EXPECT_TRUE(ds->abons.value(QStringLiteral("lock")).isNull());
                ds->abons.setValue(QStringLiteral("lock"), id == 300 ? 1 : 0);
                ds->abons.setValue(QStringLiteral("money"), 1250);
                return true;
            }));
            EXPECT_EQ(reg->import_mode(), 0);
        }
    }
    EXPECT_TRUE(dialogs.calls().empty());
    EXPECT_EQ(slotMap(), (std::vector<std::array<int, 3>>{{1, 1, 300}, {2, 1, 301}}));
    // Only 300 is switched on, so only it is queued. When it was posted the map held one slot,
    // hence its map size of 1.
    EXPECT_EQ(queuedTasks(), std::vector<TaskRow>{fullRecord(1, 300, 1, {}, 1250)});
    EXPECT_EQ(ds->abons.recordCount(), 2);
    EXPECT_EQ(ds->abons.changeCount(), 0);
}
