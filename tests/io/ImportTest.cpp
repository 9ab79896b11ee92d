// The three imports against the real database, through the register's handlers and the money operation.
#include "IoFixture.h"

#include "io/FileImports.h"

#include <QStringEncoder>

#include "data/Sql.h"

#include <QSqlRecord>
#include <functional>
#include <utility>

namespace kavrin::test {
namespace {

// Each helper queues the text, UTF-8 encoded, as the file the scripted dialogs hand out. It then
// runs one import through a fresh FileImports over the fixture's register.
class ImportTest : public IoFixture {
protected:
    void importNew(const QString& text) {
        dialogs.file(file(text.toUtf8()));
        FileImports(*reg).importNewSubscribers();
    }
    void importChanged(const QString& text) {
        dialogs.file(file(text.toUtf8()));
        FileImports(*reg).importChangedSubscribers();
    }
    void importPayments(const QString& text) {
        dialogs.file(file(text.toUtf8()));
        FileImports(*reg).importPayments();
    }
    // Task rows as type|slot|subscriber|count|balance.
    QStringList tasks() { return rows("select n_zadaniya, n_mesta, n_Rec, count_mest, balans from zadaniya order by id"); }
};

TEST_F(ImportTest, NewSubscribersGetTheirStreetSlotAndTask) {
    exec("insert into street (Id, Name_Street) values (1, 'Садовая')");
    reopen();
    importNew(
        "101;Иванов;Пётр;Ильич;Новая;12;а;5;223344;0501112233;01.02.2013;1;0,125;300;1\r\n"
        "102;Петров;Олег;;Садовая;3;;;;;02.02.2013;0;0,375;0;0\r\n"
        "103;Сидоров;;;;;;;;;03.02.2013;1;1;0;0;\r\n"
        "101;Дубль;;;;;;;;;03.02.2013;1;1;0;0\r\n"
        "0;Ноль;;;;;;;;;03.02.2013;1;1;0;0\r\n"
        "104;Кузнецов;;;;;;;;;31.02.2013;1;1;0;0\r\n"
        "106;Фамилия-длиннее-двадцати;;;;;;;;;01.02.2013;1;1;0;0\r\n"
        "105;Орлов;;;;;;;;;04.02.2013;1;-7,5;0;0\r\n");

    EXPECT_EQ(dialogs.messages(),
              (QStringList{
                  "Ошибка! Неверный формат записи: \"103;Сидоров;;;;;;;;;03.02.2013;1;1;0;0;\" Загрузка продолжится со следующей строки.",
                  "Ошибка! Абонент с id = 101 уже существует!",
                  "Ошибка! Не может быть id абонента = 0 Загрузка продолжится со следующей строки.",
                  "Ошибка! Неверный формат записи: \"104;Кузнецов;;;;;;;;;31.02.2013;1;1;0;0\" Загрузка продолжится со следующей строки.",
                  "Ошибка! Неверный формат записи: \"106;Фамилия-длиннее-двадцати;;;;;;;;;01.02.2013;1;1;0;0\" Загрузка продолжится со следующей строки.",
                  "Операция завершена. Записано строк: 3 из 8. Кодировка файла: UTF-8.",
              }));
    // Money is read in hundredths with halves going to the even neighbour: 0,125 becomes 12, 0,375
    // becomes 38, and -7,5 becomes -750. Empty fields are stored as NULL. The unknown street
    // "Новая" gets id 2.
    EXPECT_EQ(rows("select Id, Name1, Name2, Name3, N_Street, Dom, Drob, Kvartira, Tel, Mob, Data_Create, `lock`, money, "
                   "abonplata, flag_for_abonplata from abons order by Id"),
              (QStringList{
                  "101|Иванов|Пётр|Ильич|2|12|а|5|223344|0501112233|2013-02-01|1|12|300|1",
                  "102|Петров|Олег|NULL|1|3|NULL|NULL|NULL|NULL|2013-02-02|0|38|0|0",
                  "105|Орлов|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|2013-02-04|1|-750|0|0",
              }));
    // Only the street not yet known is added; "Садовая" is reused for 102.
    EXPECT_EQ(rows("select Id, Name_Street from street order by Id"), (QStringList{"1|Садовая", "2|Новая"}));
    // Slots are handed out in line order to the lines actually written: 1, 2, 3 for 101, 102, 105.
    EXPECT_EQ(rows("select Id_mesta, zanyat, id_abona from svobodnie_mesta order by Id_mesta"),
              (QStringList{"1|1|101", "2|1|102", "3|1|105"}));
    // A full record for each switched-on subscriber; none for 102, which is off.
    EXPECT_EQ(tasks(), (QStringList{"1|1|101|1|12", "1|3|105|3|-750"}));
    // New rows start with both of these columns at 0, which the queued records rely on.
    EXPECT_EQ(scalar("select count(*) from abons where `64_1`<>0 or `64_64`<>0").toInt(), 0);
    // The register and its street list show the new rows and the new street.
    EXPECT_EQ(Datasets::shared().abons.recordCount(), 3);
    EXPECT_TRUE(Datasets::shared().streets.locate("Name_Street", "Новая"));
}

// A line with no separator at all ends the whole import instead of being skipped. 202 is never
// read. The message quotes 201, the id written before the bad line.
TEST_F(ImportTest, NewSubscribersStopAtALineWithoutSeparator) {
    importNew("201;Первый;;;;;;;;;01.02.2013;1;0;0;0\n"
              "строка без полей\n"
              "202;Второй;;;;;;;;;01.02.2013;1;0;0;0\n");
    EXPECT_EQ(dialogs.messages(), QStringList{"Ошибка! Найдена строка с ошибочным форматом! : id=\"201\" Операция прервана."});
    EXPECT_EQ(rows("select Id from abons"), QStringList{"201"});
}

TEST_F(ImportTest, DatabaseFailureEndsTheImportWithoutAHalfFilledRow) {
    exec("drop table street");
    importNew("401;Первый;;;Новая;;;;;;01.02.2013;1;0;0;0\n");
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith(
        "Ошибка! Строка 1 не записана в базу данных: \"401;Первый;;;Новая;;;;;;01.02.2013;1;0;0;0\" ("));
    EXPECT_TRUE(dialogs.messages()[0].endsWith("). Строки до неё уже в базе данных, записано строк: 0. Операция прервана."));
    EXPECT_EQ(Datasets::shared().abons.state(), ClientDataSet::State::Browse);
    EXPECT_EQ(Datasets::shared().abons.changeCount(), 0);
    EXPECT_EQ(reg->import_mode(), 0);
    EXPECT_EQ(scalar("select count(*) from abons").toInt(), 0);
}

// The same line is imported once as UTF-8 and once as Windows-1251. The finish message names the
// encoding each file was read in.
TEST_F(ImportTest, Windows1251AndUtf8FilesGiveTheSameRegister) {
    const QString text = QStringLiteral("301;Ёлкин;Семён;Юрьевич;Щорса;7;б;12;;;05.03.2010;1;12,5;0;0\r\n");
    const QString query = "select a.Id, Name1, Name2, Name3, s.Name_Street, Drob, money from abons a "
                          "join street s on s.Id = a.N_Street";
    dialogs.file(file(text.toUtf8(), "utf8.txt"));
    FileImports(*reg).importNewSubscribers();
    const QStringList fromUtf8 = rows(query);

    // Both tables are emptied and the register reopened, so the second import can reuse id 301 and
    // the street.
    exec("delete from abons");
    exec("delete from street");
    reopen();
    QStringEncoder toCp1251("Windows-1251");
    const QByteArray cp1251 = toCp1251.encode(text);
    // Guards the test itself: if both encodings gave the same bytes, the comparison below would
    // prove nothing.
    ASSERT_NE(cp1251, text.toUtf8());
    dialogs.file(file(cp1251, "cp1251.txt"));
    FileImports(*reg).importNewSubscribers();

    EXPECT_EQ(fromUtf8, QStringList{"301|Ёлкин|Семён|Юрьевич|Щорса|б|1250"});
    EXPECT_EQ(rows(query), fromUtf8);
    EXPECT_EQ(dialogs.messages(), (QStringList{"Операция завершена. Записано строк: 1 из 1. Кодировка файла: UTF-8.",
                                               "Операция завершена. Записано строк: 1 из 1. Кодировка файла: Windows-1251."}));
}

// No file is queued, so only the two file prompts are recorded and no row is written.
TEST_F(ImportTest, CancelledDialogImportsNothing) {
    FileImports(*reg).importNewSubscribers();
    FileImports(*reg).importChangedSubscribers();
    EXPECT_EQ(dialogs.texts(), (QStringList{"Выберите файл со списком новых абонентов",
                                            "Выберите файл со списком изменяемых абонентов"}));
    EXPECT_EQ(scalar("select count(*) from abons").toInt(), 0);
}

// Empty fields keep the stored values, so a line of only an id changes nothing in the row.
// Subscriber 17 is on, so it still gets a record: slot 1, count 2 (the two slots taken), balance
// 500.
TEST_F(ImportTest, ModifyLineOfOnlyTheIdPostsAndQueuesAFullRecord) {
    addSubscriber(17, 500, 1, "Старый");
    addSubscriber(18, 0, 0);
    reopen();
    importChanged("17;;;;;;;;;;;;;;\n18;;;;;;;;;;;;;;\n");
    EXPECT_EQ(dialogs.messages(), QStringList{"Операция завершена. Записано строк: 2 из 2. Кодировка файла: UTF-8."});
    EXPECT_EQ(rows("select Id, Name1, money, `lock` from abons order by Id"), (QStringList{"17|Старый|500|1", "18|Абонент|0|0"}));
    EXPECT_EQ(tasks(), QStringList{"1|1|17|2|500"});  // 18 is off: nothing for the head-end
}

// Only non-empty fields replace stored ones. 17 keeps its creation date and balance, 18 keeps its
// name, and 18's money becomes exactly 250 from "2,5", not 0 + 250. The new street "Луговая" also
// reaches the register's street list.
TEST_F(ImportTest, ModifyReplacesTheGivenFieldsAndQueuesWhatTheSwitchNeeds) {
    addSubscriber(17, 500, 1);
    addSubscriber(18, 0, 0);
    reopen();
    importChanged("17;Новиков;;;Луговая;;;;;;;0;;;\n"
                  "18;;;;;;;;777;;10.10.2010;1;2,5;150;1\n");
    EXPECT_EQ(dialogs.messages(), QStringList{"Операция завершена. Записано строк: 2 из 2. Кодировка файла: UTF-8."});
    EXPECT_EQ(rows("select a.Id, Name1, s.Name_Street, Tel, Data_Create, `lock`, money, abonplata, flag_for_abonplata "
                   "from abons a left join street s on s.Id = a.N_Street order by a.Id"),
              (QStringList{"17|Новиков|Луговая|NULL|2012-01-01|0|500|0|0", "18|Абонент|NULL|777|2010-10-10|1|250|150|1"}));
    // Switched off: all channels off carrying the balance; switched on: the full record.
    EXPECT_EQ(rows("select n_zadaniya, n_Rec, balans, `64_1` from zadaniya order by id"),
              (QStringList{"1|17|500|0", "1|18|250|0"}));
    EXPECT_TRUE(Datasets::shared().streets.locate("Name_Street", "Луговая"));
}

TEST_F(ImportTest, ModifyStopsWithItsMessages) {
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"17;Первый;;;;;;;;;;;;;\n;Второй;;;;;;;;;;;;;\n17;Третий;;;;;;;;;;;;;\n",
         "Ошибка! Найдена строка с ошибочным форматом! : \";Второй;;;;;;;;;;;;;\" Операция прервана."},
        {"17;Первый;;;;;;;;;;;;;\nabc;Второй;;;;;;;;;;;;;\n", "Не верно значение поля id: \"abc\". Операция прервана."},
        {"17;Первый;;;;;;;;;;;;;\n99;Второй;;;;;;;;;;;;;\n", "Не найдено абонента \"99\". Операция прервана."},
        {"17;Первый;;;;;;;;;;;;;\n17;Второй;;;;;;;;;;xx;;;\n",
         "Ошибка! Неверный формат записи: \"17;Второй;;;;;;;;;;xx;;;\" Загрузка прервана."},
        {"17;Первый;;;;;;;;;;;;;\n17;Второй;;;;;;;;;;;;;;\n",
         "Ошибка! Неверный формат записи: \"17;Второй;;;;;;;;;;;;;;\" Загрузка прервана."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        exec("delete from abons");
        exec("delete from svobodnie_mesta");
        exec("delete from zadaniya");
        addSubscriber(17, 0, 0);
        reopen();
        dialogs.clear();
        importChanged(QString::fromUtf8(c.file));
        EXPECT_EQ(dialogs.messages(), QStringList{QString::fromUtf8(c.message)});
        // The line before the stop is saved; nothing after it.
        EXPECT_EQ(scalar("select Name1 from abons where Id=17").toString(), "Первый");
    }
}

// The register read the rows before another desk (or the charge) changed them: the import's tasks follow the
// rows as stored when it writes, and a subscriber added elsewhere is found.
TEST_F(ImportTest, ModifyDecidesFromTheStoredRowsNotTheRegistersCopy) {
    // The register is loaded here. The other connection then changes or adds rows the register
    // does not know about.
    addSubscriber(17, 15000, 1);
    addSubscriber(18, 15000, 1);
    addSubscriber(19, 0, 0);
    reopen();
    // A second connection stands in for another desk and is closed before the import starts.
    QSqlDatabase other = openTestConnection(QStringLiteral("other_desk"));
    exec("update abons set `lock` = 0, money = -5000 where Id = 17", other);  // switched off by the charge
    exec("update abons set money = 9000, `64_1` = 5 where Id = 18", other);  // a debit and a channel elsewhere
    exec("update abons set `lock` = 1, money = 700 where Id = 19", other);    // a payment switched it on
    exec("insert into abons (Id, Name1, money, `lock`) values (20, 'Новый', 300, 1)", other);
    exec("insert into svobodnie_mesta (Id_mesta, zanyat, id_abona) values (4, 1, 20)", other);
    other.close();

    // Each line sets only a phone number, so the records queued come entirely from the stored
    // on/off state, balance and channels.
    importChanged("17;;;;;;;;555;;;;;;\n18;;;;;;;;556;;;;;;\n19;;;;;;;;557;;;;;;\n20;;;;;;;;558;;;;;;\n");

    EXPECT_EQ(dialogs.messages(), QStringList{"Операция завершена. Записано строк: 4 из 4. Кодировка файла: UTF-8."});
    EXPECT_EQ(rows("select Id, Tel, money, `lock` from abons order by Id"),
              (QStringList{"17|555|-5000|0", "18|556|9000|1", "19|557|700|1", "20|558|300|1"}));
    // 17: channels off with the stored debt; 18 and 19: their records with the stored balances.
    EXPECT_EQ(rows("select n_zadaniya, n_mesta, n_Rec, count_mest, balans, `64_1` from zadaniya order by id"),
              (QStringList{"1|1|17|4|-5000|0", "1|2|18|4|9000|5", "1|3|19|4|700|0", "1|4|20|4|300|0"}));
}

// A negative amount is booked as operation type 5 and a positive one as type 1, both dated
// midnight of the file's date. 17 goes from 1000 to 500 and stays on. 18 goes from -300 to 950 and
// is switched on. Each record's count is 2, the two slots taken.
TEST_F(ImportTest, PaymentIsBookedWithTheFileDate) {
    addSubscriber(17, 1000, 1);
    addSubscriber(18, -300, 0);
    reopen();
    importPayments("17;-5,00;01.02.2013\n18;12,5;02.02.2013\n");
    EXPECT_EQ(dialogs.messages(), QStringList{"Операция завершена. Записано строк: 2 из 2. Кодировка файла: UTF-8."});
    EXPECT_EQ(rows("select Id, money, `lock` from abons order by Id"), (QStringList{"17|500|1", "18|950|1"}));
    EXPECT_EQ(rows("select id_abona, tip_operacii, kanals_count, summa, posle_oplati, date from prihod_rashod "
                   "order by nomer_operacii"),
              (QStringList{"17|5|0|-500|500|2013-02-01T00:00:00.000", "18|1|0|1250|950|2013-02-02T00:00:00.000"}));
    // 17 stays on: a fresh record with its new balance; 18 is switched on by the payment.
    EXPECT_EQ(tasks(), (QStringList{"1|1|17|2|500", "1|2|18|2|950"}));
    // The register is read again whole and stands on its first row.
    EXPECT_EQ(Datasets::shared().abons.recordCount(), 2);
    EXPECT_EQ(Datasets::shared().abons.recNo(), 1);
    EXPECT_EQ(Datasets::shared().abons.value("money").toInt(), 500);
}

// Each bad line sits between two good ones. Every case rebuilds subscriber 17 with 1000 and an
// empty payment table, so the checks below hold the same numbers each time.
TEST_F(ImportTest, PaymentsStopWithTheLineNamed) {
    const struct {
        const char* line;
        QStringList messages;
    } cases[] = {
        {"17;5,00", {"Ошибка в строке : \"17;5,00\" Операция прервана."}},
        {";5,00;01.02.2013", {"Ошибка! Найдена строка с ошибочным форматом! не указан id : \";5,00;01.02.2013\" Операция прервана."}},
        {"17", {"Ошибка! Найдена строка с ошибочным форматом! не указан id : \"17\" Операция прервана."}},
        {"x1;5,00;01.02.2013", {"Ошибка в строке : \"x1;5,00;01.02.2013\" Операция прервана."}},
        {"17;5,001;01.02.2013", {"Ошибка в строке : \"17;5,001;01.02.2013\" Операция прервана."}},
        {"17;5,00;32.01.2013", {"Ошибка в строке : \"17;5,00;32.01.2013\" Операция прервана."}},
        {"17;--5;01.02.2013", {"Ошибка в строке : \"17;--5;01.02.2013\" Операция прервана."}},
        {"17;5,,0;01.02.2013", {"Ошибка в строке : \"17;5,,0;01.02.2013\" Операция прервана."}},
        // Refused by the money operation itself: its message, then the line.
        {"17;99999999999;01.02.2013",
         {"Ошибка введения значений. Вводиться должны целые числа",
          "Ошибка в строке : \"17;99999999999;01.02.2013\" Операция прервана."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        exec("delete from abons");
        exec("delete from svobodnie_mesta");
        exec("delete from prihod_rashod");
        addSubscriber(17, 1000, 1);
        reopen();
        dialogs.clear();
        importPayments("17;1,00;01.01.2013\n" + QString::fromUtf8(c.line) + "\n17;2,00;01.01.2013\n");
        // The stopping message names the line and what was booked before it, so the file can be corrected.
        QStringList messages = c.messages;
        // Only the last message names the line and the total, which is why the money operation's
        // own message in the last case stays as it is.
        messages.last() += " Строка 2. До неё проведено платежей: 1 на сумму 1 грн.";
        EXPECT_EQ(dialogs.messages(), messages);
        // The line before is booked, the one after is not.
        EXPECT_EQ(scalar("select money from abons where Id=17").toInt(), 1100);
        EXPECT_EQ(scalar("select count(*) from prihod_rashod").toInt(), 1);
        EXPECT_EQ(Datasets::shared().abons.recordCount(), 1);
    }
}

// Scripted dialogs that let "another client" change the database while a message is up.
class InterruptingDialogs : public ScriptedDialogs {
public:
    std::function<void()> onMessage;
    // std::exchange clears the hook before running it, so it fires at the first message only. The
    // message is still recorded as usual.
    void message(const QString& text, const QString& caption, Icon icon) override {
        if (onMessage) std::exchange(onMessage, nullptr)();
        ScriptedDialogs::message(text, caption, icon);
    }
};

// Subscribers 10, 11 and 12 take slots 1 to 3. Deleting 11 and freeing slot 2 leaves exactly one
// free slot below the next new one.
TEST_F(ImportTest, LinesSentTogetherTakeTheSlotsFreeWhenTheyAreSent) {
    addSubscriber(10, 100, 1);
    addSubscriber(11, 100, 1);
    addSubscriber(12, 100, 1);
    exec("delete from abons where Id=11");
    exec("update svobodnie_mesta set zanyat=0 where Id_mesta=2");
    reopen();
    InterruptingDialogs d;
    d.file(file("101;Первый;;;;;;;;;01.02.2013;1;1;0;0\n"
                "0;Ноль;;;;;;;;;01.02.2013;1;1;0;0\n"
                "103;Третий;;;;;;;;;01.02.2013;1;3;0;0\n"
                "104;Четвёртый;;;;;;;;;01.02.2013;0;4;0;0\n"
                "105;Пятый;;;;;;;;;01.02.2013;1;5;0;0\n"));
    // While the message about line 2 is up, another operator's new subscriber takes the free slot 2 that
    // line 1 was planned into.
    d.onMessage = [] { exec("update svobodnie_mesta set zanyat=1, id_abona=50 where Id_mesta=2"); };
    FileImports imports(*reg);
    imports.setLinesPerFlush(2);
    imports.importNewSubscribers();

    // Balances 1, 3 and 5 become 100, 300 and 500. 104 is off, so slot 6 has no record. The
    // register then holds 10, 12 and the four new rows: six.
    EXPECT_EQ(d.messages(), (QStringList{"Ошибка! Не может быть id абонента = 0 Загрузка продолжится со следующей строки.",
                                         "Операция завершена. Записано строк: 4 из 5. Кодировка файла: UTF-8."}));
    EXPECT_EQ(rows("select Id_mesta, zanyat, id_abona from svobodnie_mesta order by Id_mesta"),
              (QStringList{"1|1|10", "2|1|50", "3|1|12", "4|1|101", "5|1|103", "6|1|104", "7|1|105"}));
    // Each record names the slot its subscriber got and the slot count of its moment.
    EXPECT_EQ(tasks(), (QStringList{"1|4|101|4|100", "1|5|103|5|300", "1|7|105|7|500"}));
    EXPECT_EQ(Datasets::shared().abons.recordCount(), 6);
    EXPECT_EQ(Datasets::shared().abons.changeCount(), 0);
}

TEST_F(ImportTest, PaymentsSentTogetherSwitchOffAndOnInLineOrder) {
    addSubscriber(17, 1000, 1);
    exec("update abons set `64_1`=5 where Id=17");
    reopen();
    dialogs.file(file("17;-15,00;01.02.2013\n17;3,00;02.02.2013\n17;7,00;03.02.2013\n"));
    FileImports imports(*reg);
    imports.setLinesPerFlush(2);
    imports.importPayments();
    EXPECT_EQ(dialogs.messages(), QStringList{"Операция завершена. Записано строк: 3 из 3. Кодировка файла: UTF-8."});
    EXPECT_EQ(rows("select summa, posle_oplati, date(date) from prihod_rashod order by nomer_operacii"),
              (QStringList{"-1500|-500|2013-02-01", "300|-200|2013-02-02", "700|500|2013-02-03"}));
    // Off with the balance the first send left, then its own channels again with the new balance.
    EXPECT_EQ(rows("select n_mesta, n_Rec, count_mest, `64_1`, balans from zadaniya order by id"),
              (QStringList{"1|17|1|0|-200", "1|17|1|5|500"}));
    EXPECT_EQ(rows("select money, `lock` from abons"), QStringList{"500|1"});
}

// A value beyond its column (lock and the fixed-fee flag are SMALLINT) is a bad field like any other.
TEST_F(ImportTest, OutOfRangeFieldsAreBadFields) {
    // Lock 40000 and flag 70000 overflow SMALLINT, and year 0999 is refused as a date. Each is
    // skipped like any bad field, so only 101 and 105 are written.
    importNew("101;Первый;;;;;;;;;01.02.2013;1;1;0;0\n"
              "102;Второй;;;;;;;;;01.02.2013;40000;1;0;0\n"
              "103;Третий;;;;;;;;;01.02.2013;1;1;0;70000\n"
              "104;Четвёртый;;;;;;;;;01.02.0999;1;1;0;0\n"
              "105;Пятый;;;;;;;;;01.02.2013;0;1;0;1\n");
    EXPECT_EQ(dialogs.messages(),
              (QStringList{
                  "Ошибка! Неверный формат записи: \"102;Второй;;;;;;;;;01.02.2013;40000;1;0;0\" Загрузка продолжится со следующей строки.",
                  "Ошибка! Неверный формат записи: \"103;Третий;;;;;;;;;01.02.2013;1;1;0;70000\" Загрузка продолжится со следующей строки.",
                  "Ошибка! Неверный формат записи: \"104;Четвёртый;;;;;;;;;01.02.0999;1;1;0;0\" Загрузка продолжится со следующей строки.",
                  "Операция завершена. Записано строк: 2 из 5. Кодировка файла: UTF-8.",
              }));
    EXPECT_EQ(rows("select Id from abons order by Id"), (QStringList{"101", "105"}));

    dialogs.clear();
    // In a modify file the same kind of field ends the run. -32769 is one below the SMALLINT
    // minimum, so 105 keeps flag 1, and the third line's rename of 101 never happens.
    importChanged("101;Новый;;;;;;;;;;;;;\n105;;;;;;;;;;;;;;-32769\n101;Потерянный;;;;;;;;;;;;;\n");
    EXPECT_EQ(dialogs.messages(),
              QStringList{"Ошибка! Неверный формат записи: \"105;;;;;;;;;;;;;;-32769\" Загрузка прервана."});
    EXPECT_EQ(rows("select Id, Name1, flag_for_abonplata from abons order by Id"),
              (QStringList{"101|Новый|0", "105|Пятый|1"}));
}

// Refuses every row for which `condition` holds with the server error "refused", as a server-side rule would.
void refuseRows(const QString& table, const QString& condition) {
    // A BEFORE INSERT trigger named after the table raises SQLSTATE 45000 with the text 'refused'
    // whenever the condition holds. The condition is spliced in as SQL text.
    exec(QStringLiteral("create trigger refuse_%1 before insert on %1 for each row begin if %2 then "
                        "signal sqlstate '45000' set message_text = 'refused'; end if; end")
             .arg(table, condition));
}

TEST_F(ImportTest, ARefusedSendKeepsEveryLineBeforeTheRefusedOne) {
    exec("insert into street (Id, Name_Street) values (1, 'Садовая')");
    reopen();
    refuseRows("abons", "NEW.Id = 103");
    dialogs.file(file("101;Первый;;;Садовая;;;;;;01.02.2013;1;1;0;0\n"
                      "0;Ноль;;;;;;;;;01.02.2013;1;1;0;0\n"
                      "102;Второй;;;;;;;;;01.02.2013;0;2;0;0\n"
                      "103;Третий;;;;;;;;;01.02.2013;1;3;0;0\n"
                      "104;Четвёртый;;;;;;;;;01.02.2013;1;4;0;0\n"));
    FileImports imports(*reg);
    // Ten lines per send puts all five lines in one send, so the refusal at 103 drops the whole
    // send. Then only 101 and 102 are written again one by one, and 103's refusal is reported
    // once.
    imports.setLinesPerFlush(10);
    imports.importNewSubscribers();
    // The refused number's message once: only the lines that wrote something are done again, one at a time.
    EXPECT_EQ(dialogs.messages(),
              (QStringList{"Ошибка! Не может быть id абонента = 0 Загрузка продолжится со следующей строки.",
                           "Ошибка! Строка 4 не записана в базу данных: \"103;Третий;;;;;;;;;01.02.2013;1;3;0;0\" "
                           "(refused). Строки до неё уже в базе данных, записано строк: 2. Операция прервана."}));
    EXPECT_EQ(rows("select Id, N_Street from abons order by Id"), (QStringList{"101|1", "102|NULL"}));
    EXPECT_EQ(rows("select Id_mesta, id_abona from svobodnie_mesta order by Id_mesta"), (QStringList{"1|101", "2|102"}));
    EXPECT_EQ(tasks(), QStringList{"1|1|101|1|100"});
    EXPECT_EQ(Datasets::shared().abons.recordCount(), 2);
    EXPECT_EQ(Datasets::shared().abons.changeCount(), 0);

    // Payments: the batch of lines 3 and 4 is refused at line 4; lines 1 to 3 are booked, so the message tells
    // where to go on without booking anything twice.
    addSubscriber(17, 0, 0);
    reopen();
    refuseRows("prihod_rashod", "NEW.summa = 400");
    dialogs.clear();
    dialogs.file(file("17;1,00;01.02.2013\n17;2,00;01.02.2013\n17;3,00;01.02.2013\n17;4,00;01.02.2013\n17;5,00;01.02.2013\n"));
    imports.setLinesPerFlush(2);
    imports.importPayments();
    EXPECT_EQ(dialogs.messages(), QStringList{"Ошибка! Строка 4 не записана в базу данных: \"17;4,00;01.02.2013\" "
                                              "(refused). Строки до неё уже в базе данных, записано строк: 3. Операция прервана."});
    EXPECT_EQ(rows("select summa, posle_oplati from prihod_rashod where id_abona=17 order by nomer_operacii"),
              (QStringList{"100|100", "200|300", "300|600"}));
    EXPECT_EQ(rows("select money, `lock` from abons where Id=17"), QStringList{"600|1"});
}

// The files' dates are day first whatever the regional settings: four-digit years as written, two-digit ones
// in this century, with ".", "," or "/" between the parts.
TEST_F(ImportTest, DatesAreReadTheSameUnderEveryLocale) {
    // The default locale is put back when the test ends, even if an assertion returns early.
    struct RestoreLocale {
        QLocale saved;
        ~RestoreLocale() { QLocale::setDefault(saved); }
    } restore{QLocale()};
    // Two locales with different date and decimal conventions must give the same rows. Each pass
    // empties the tables the imports write, including payment_imports.
    for (const QLocale& locale : {QLocale(QLocale::Ukrainian, QLocale::Ukraine), QLocale(QLocale::German, QLocale::Germany)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        exec("delete from abons");
        exec("delete from svobodnie_mesta");
        exec("delete from prihod_rashod");
        exec("delete from payment_imports");
        reopen();
        dialogs.clear();
        importNew("101;Первый;;;;;;;;;01.02.2013;1;1,5;0;0\n"
                  "102;Второй;;;;;;;;;02.02.13;1;1;0;0\n"
                  "103;Третий;;;;;;;;;3,2,2013;1;1;0;0\n"
                  "104;Четвёртый;;;;;;;;;04/02/2013;1;1;0;0\n"
                  "105;Пятый;;;;;;;;;05.02/2013;1;1;0;0\n");
        // 02.02.13 becomes 2013 and 3,2,2013 becomes the 3rd of February. 05.02/2013 mixes
        // separators and is skipped. "1,5" is 150.
        EXPECT_EQ(rows("select Id, Data_Create, money from abons order by Id"),
                  (QStringList{"101|2013-02-01|150", "102|2013-02-02|100", "103|2013-02-03|100", "104|2013-02-04|100"}));
        importPayments("101;1,00;01.02.2013\n102;2,00;02.02.13\n");
        EXPECT_EQ(rows("select id_abona, date(date) from prihod_rashod where tip_operacii=1 order by nomer_operacii"),
                  (QStringList{"101|2013-02-01", "102|2013-02-02"}));
        EXPECT_EQ(dialogs.messages().last(), "Операция завершена. Записано строк: 2 из 2. Кодировка файла: UTF-8.");
    }
}

TEST_F(ImportTest, AFileInUtf8ExceptForALineIsRefusedWithTheLine) {
    QStringEncoder toCp1251("Windows-1251");
    const QByteArray text = QStringLiteral("101;Ёлкин;;;;;;;;;01.02.2013;1;1;0;0\n102;Щукин;;;;;;;;;01.02.2013;1;1;0;0\n").toUtf8() +
                            toCp1251.encode(QStringLiteral("103;Юдин;;;;;;;;;01.02.2013;1;1;0;0\n"));
    dialogs.file(file(text));
    FileImports(*reg).importNewSubscribers();
    EXPECT_EQ(dialogs.messages(),
              QStringList{"Ошибка! Строка 3 файла не в кодировке UTF-8, как остальные его строки. Операция прервана."});
    EXPECT_EQ(scalar("select count(*) from abons").toInt(), 0);
}

TEST_F(ImportTest, PaymentLinesWithSignIdAndDateAsTheFormatAllows) {
    addSubscriber(17, 0, 0);
    reopen();
    // "+5" is 500, the id "17.0" is read as 17, and "01,02,2013" is the 1st of February.
    importPayments("17;+5;01.02.2013\n17.0;1,50;01,02,2013\n");
    EXPECT_EQ(dialogs.messages(), QStringList{"Операция завершена. Записано строк: 2 из 2. Кодировка файла: UTF-8."});
    EXPECT_EQ(rows("select id_abona, summa, date(date) from prihod_rashod order by nomer_operacii"),
              (QStringList{"17|500|2013-02-01", "17|150|2013-02-01"}));
}

// Scripted dialogs that note how the register stands when each message is shown.
class WatchingDialogs : public ScriptedDialogs {
public:
    QStringList seen;
    // Records how the register stands at the moment each message is shown: its row count and
    // current money, or "closed".
    void message(const QString& text, const QString& caption, Icon icon) override {
        const ClientDataSet& a = Datasets::shared().abons;
        seen << (a.isOpen() ? QStringLiteral("%1 rows, money %2").arg(a.recordCount()).arg(a.value("money").toInt())
                            : QStringLiteral("closed"));
        ScriptedDialogs::message(text, caption, icon);
    }
};

TEST_F(ImportTest, TheFinishMessageComesAfterTheRegisterIsReadAgain) {
    addSubscriber(17, 0, 0);
    reopen();
    WatchingDialogs d;
    d.file(file("17;5,00;01.02.2013\n"));
    FileImports(*reg).importPayments();
    EXPECT_EQ(d.messages(), QStringList{"Операция завершена. Записано строк: 1 из 1. Кодировка файла: UTF-8."});
    // The message already sees 17's new balance of 500, so the register was read again before it
    // was shown.
    EXPECT_EQ(d.seen, QStringList{"1 rows, money 500"});
}

TEST_F(ImportTest, StreetsAddedByADroppedBatchAreRemovedWithIt) {
    refuseRows("abons", "NEW.Id = 102");
    dialogs.file(file("101;Первый;;;Луговая;;;;;;01.02.2013;1;1;0;0\n"
                      "102;Второй;;;Новая;;;;;;01.02.2013;1;2;0;0\n"));
    FileImports imports(*reg);
    imports.setLinesPerFlush(10);
    imports.importNewSubscribers();
    EXPECT_EQ(rows("select Name_Street from street order by Id"), QStringList{"Луговая"});
    EXPECT_EQ(rows("select a.Id, s.Name_Street from abons a join street s on s.Id = a.N_Street"), QStringList{"101|Луговая"});
    EXPECT_FALSE(Datasets::shared().streets.locate("Name_Street", "Новая"));
}

// Unlike the subscriber imports, a cancelled payments prompt is followed by a finish message.
TEST_F(ImportTest, CancelledPaymentsDialogSaysFinished) {
    FileImports(*reg).importPayments();
    EXPECT_EQ(dialogs.texts(),
              (QStringList{"Выберите файл со списком платежей", "Операция завершена"}));
}

}  // namespace
}  // namespace kavrin::test
