// The subscriber channel editor on the real database: what its opening shows and what its save stores.
#include "RegisterFixture.h"

#include "data/ClientDataSet.h"
#include "register/ChannelNames.h"
#include "ui/ChannelMatrix.h"
#include "ui/TForm2.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>

using namespace kavrin;
using namespace kavrin::test;

namespace {

// A channel table row for the stream, its positions named by `names` ("-" where missing).
void insertStream(int stream, const QStringList& names) {
    // Column names and '?' marks grow in step, one per name after NStream: three names give
    // NStream, kan_0, kan_1, kan_2 and four bound values in that order, and later positions stay
    // out of the insert.
    QStringList columns{QStringLiteral("NStream")};
    QStringList marks{QStringLiteral("?")};
    for (int j = 0; j < names.size(); ++j) {
        columns << QStringLiteral("kan_%1").arg(j);
        marks << QStringLiteral("?");
    }
    QSqlQuery q;
    q.prepare(QStringLiteral("insert into kanals (%1) values (%2)").arg(columns.join(','), marks.join(',')));
    q.addBindValue(stream);
    for (const QString& n : names) q.addBindValue(n);
    ASSERT_TRUE(q.exec());
}

int word(int id, int stream) {
    // Reads one subscriber's stored column 64_<stream>, so word(3, 5) reads 64_5 of Id 3.
    return scalar(QStringLiteral("select `64_%1` from abons where Id=%2").arg(stream).arg(id)).toInt();
}

}  // namespace

class ChannelEditorTest : public RegisterTest {
protected:
    void SetUp() override {
        RegisterTest::SetUp();
        // Only streams 1, 2 and 5 get channel rows, and stream 1's third position is named '-';
        // every other stream number has no row.
        insertStream(1, {"Первый", "Второй", "-", "Спорт"});
        insertStream(2, {"Кино"});
        insertStream(5, {"Новости", "Музыка"});
    }
    // Opens the editor on subscriber `id`.
    void openOn(int id) {
        if (!ds->abons.isOpen()) openRegister();
        ASSERT_TRUE(ds->abons.locate(QStringLiteral("Id"), id));
        form = std::make_unique<TForm2>(*reg);
        form->show();
    }
    bool ticked(int stream, int position) const {
        // Boxes are numbered 16 per stream, starting one past the stream's base: stream 1 position
        // 0 is box 17, stream 5 position 0 is box 81 and stream 5 position 15 is box 96.
        return form->matrix->checkBox(16 * stream + position + 1)->isChecked();
    }
    void tick(int stream, int position, bool on = true) {
        form->matrix->checkBox(16 * stream + position + 1)->setChecked(on);
    }
    void choosePackage(int id) {
        // findData looks the package up by its id, and activated is emitted by hand because
        // setCurrentIndex alone does not emit it; the editor then sees the same signal an
        // operator's pick gives.
        const int index = form->DBLookupComboBox1->findData(id);
        ASSERT_GE(index, 0);
        form->DBLookupComboBox1->setCurrentIndex(index);
        emit form->DBLookupComboBox1->activated(index);
    }

    std::unique_ptr<TForm2> form;
};

TEST_F(ChannelEditorTest, OpeningLaysOutStreamsSideBySideAndNamesTheChannels) {
    // Stream 1's word 0b1010 ticks positions 1 and 3, stream 5's word 1 ticks position 0, and
    // stream 7's word 4 ticks position 2, although stream 7 has no channel row.
    insertSubscriber(1, 1, 0, {{1, 0b1010}, {5, 1}, {7, 4}});
    insertSlot(1, 1, 1);
    openOn(1);
    const int w = matrix_column_width(7);  // "Новости" is the longest name
    ChannelMatrix& m = *form->matrix;
    EXPECT_EQ(m.checkBox(17)->x(), 6);
    EXPECT_EQ(m.label(17)->x(), 26);
    // Streams with a row are packed left to right in number order, one column of width w each:
    // stream 1 at 6, stream 2 at w + 6, stream 5 at 2w + 6, each caption 20 pixels right of its
    // box.
    EXPECT_EQ(m.checkBox(33)->x(), w + 6);
    EXPECT_EQ(m.checkBox(81)->x(), 2 * w + 6);
    EXPECT_EQ(m.label(81 + 15)->x(), 2 * w + 26);
    EXPECT_EQ(m.checkBox(17 + 3)->y() - m.checkBox(17)->y(), 48);

    EXPECT_EQ(m.label(18)->text(), QStringLiteral("Второй"));
    EXPECT_EQ(m.label(20)->text(), QStringLiteral("Спорт"));
    // A position named "-" shows a disabled box beside the untouched caption.
    EXPECT_FALSE(m.checkBox(19)->isEnabled());
    EXPECT_EQ(m.label(19)->text(), QStringLiteral("--------"));
    EXPECT_TRUE(m.checkBox(19)->isVisibleTo(form.get()));
    // Streams without a row stay hidden but keep their words.
    EXPECT_FALSE(m.checkBox(16 * 7 + 3)->isVisibleTo(form.get()));
    EXPECT_TRUE(ticked(7, 2));

    EXPECT_TRUE(ticked(1, 1) && ticked(1, 3) && !ticked(1, 0) && !ticked(1, 2));
    EXPECT_TRUE(ticked(5, 0));
    // The sixteenth position of each stream is ticked and locked, with or without a row (62 has
    // none); box 16 * s + 16 is position 15.
    for (int s : {1, 2, 5, 62}) {
        EXPECT_TRUE(ticked(s, 15));
        EXPECT_FALSE(m.checkBox(16 * s + 16)->isEnabled());
    }
    EXPECT_EQ(form->DBText1->text(), QStringLiteral("1"));
    EXPECT_EQ(form->DBText2->text(), QStringLiteral("Абонент 1"));
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(ChannelEditorTest, AStreamWithAWrongNumberIsReportedAtEveryOpening) {
    insertStream(0, {"Ноль"});
    insertSubscriber(1, 1, 0);
    openOn(1);
    // Button3Click closes the editor and show opens it again, so the wrong stream number is warned
    // about twice.
    form->Button3Click();
    form->show();
    const QString text = QStringLiteral("Внимание! В базе каналов обнаружен ствол с неправильным номером!");
    EXPECT_EQ(dialogs.messages(), (QStringList{text, text}));
}

TEST_F(ChannelEditorTest, SavingNothingTickedStoresZeroWordsAndQueuesTheRecord) {
    // Stream 1 starts with positions 0 to 14 set (0x7FFF), stream 2 with position 0 and stream 63
    // with 5; the subscriber is switched on with balance 300.
    insertSubscriber(1, 1, 300, {{1, 0x7FFF}, {2, 1}, {63, 5}});
    insertSlot(1, 1, 1);
    openOn(1);
    form->Button2Click();
    // Button2Click clears stream 1's position 0, but the locked sixteenth position stays ticked.
    EXPECT_TRUE(ticked(1, 15) && !ticked(1, 0));
    form->Button4Click();

    EXPECT_FALSE(form->isVisible());
    // Position 15 is still ticked, yet every stored word is 0, so that position is never written
    // as bit 15.
    for (int s : {1, 2, 40, 62}) EXPECT_EQ(word(1, s), 0);
    EXPECT_EQ(word(1, 63), 5);  // never written by the editor
    // The queued record lists only stream 63's word, the only one left non-zero.
    EXPECT_EQ(queuedTasks(), std::vector<TaskRow>{fullRecord(1, 1, 1, {{63, 5}}, 300)});
    EXPECT_EQ(ds->abons.changeCount(), 0);
    EXPECT_EQ(reg->edit_mode, 0);
}

TEST_F(ChannelEditorTest, SwitchedOffSubscriberIsSavedWithoutATask) {
    insertSubscriber(2, 0, 0);
    insertSlot(1, 1, 2);
    openOn(2);
    tick(5, 1);
    form->Button1Click();
    // Position 1 of stream 5 is bit 1, so the stored word is 2, and a switched-off subscriber gets
    // no task.
    EXPECT_EQ(word(2, 5), 2);
    EXPECT_TRUE(queuedTasks().empty());
}

TEST_F(ChannelEditorTest, ASaveOnAStaleScreenKeepsTheChargesSwitchOffAndBalance) {
    insertSubscriber(3, 1, 15000, {{1, 1}});
    insertSlot(1, 1, 3);
    openOn(3);
    // The charge, on another connection, switches the subscriber off at -50 грн while the editor is open.
    QSqlDatabase charge = openTestConnection(QStringLiteral("charge"));
    // The editor opened the row before this change, when it still held lock 1 and balance 15000.
    exec("update abons set `lock` = 0, money = -5000 where Id = 3", charge);
    charge.close();
    tick(5, 1);
    form->Button1Click();

    EXPECT_EQ(word(3, 5), 2);
    // The save writes the channel word only: the switch-off and balance written meanwhile stay,
    // and the queued record follows them (all off, -5000).
    EXPECT_EQ(scalar("select concat(`lock`, '|', money) from abons where Id = 3").toString(), "0|-5000");
    EXPECT_EQ(queuedTasks(), std::vector<TaskRow>{allOffRecord(1, 3, 1, -5000)});
}

TEST_F(ChannelEditorTest, AddingTwoPackagesKeepsTheUnionAndEarlierTicks) {
    const int first = insertPackage(QStringLiteral("Первый"), {{1, 0b0001}, {5, 0b01}});
    const int second = insertPackage(QStringLiteral("Второй"), {{1, 0b1000}, {2, 0b1}});
    insertSubscriber(3, 0, 0, {{1, 0b0010}});
    openOn(3);
    choosePackage(first);
    // Button5Click adds the chosen package's ticks to those on screen and keeps the earlier ones.
    form->Button5Click();
    choosePackage(second);
    form->Button5Click();
    EXPECT_TRUE(ticked(1, 0) && ticked(1, 1) && ticked(1, 3) && !ticked(1, 2));
    EXPECT_TRUE(ticked(2, 0) && ticked(5, 0));
    form->Button1Click();
    // Own 0b0010, first package 0b0001 and second package 0b1000 give 0b1011, that is 11.
    EXPECT_EQ(word(3, 1), 0b1011);
    EXPECT_EQ(word(3, 2), 1);
    EXPECT_EQ(word(3, 5), 1);
}

TEST_F(ChannelEditorTest, PackagePriorityIsShownOnReopeningAndOwnWordsKeepTheTicks) {
    insertPackage(QStringLiteral("Базовый"), {{1, 0b0100}});
    const int sport = insertPackage(QStringLiteral("Спорт"), {{2, 0b11}});
    insertSubscriber(4, 1, 50, {{1, 0b0001}});
    insertSlot(1, 1, 4);
    openOn(4);
    choosePackage(sport);
    form->cxCheckBox2->setChecked(true);
    tick(5, 1);
    form->Button4Click();

    QSqlQuery q = exec(QStringLiteral("select flag_packet_prioritet, id_selected_packet, selected_paket from abons"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toInt(), sport);
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("Спорт"));
    // With priority on, the own ticks are still stored (stream 1 word 1, stream 5 word 2), while
    // the queued record carries the package's stream 2 word 0b11.
    EXPECT_EQ(word(4, 1), 1);
    EXPECT_EQ(word(4, 5), 2);
    EXPECT_EQ(queuedTasks(), std::vector<TaskRow>{fullRecord(1, 4, 1, {{2, 0b11}}, 50)});

    form->show();
    // Reopened with priority, the editor ticks the package's channels and hides the own ticks,
    // though they remain stored.
    EXPECT_TRUE(form->cxCheckBox2->isChecked());
    EXPECT_EQ(form->DBLookupComboBox1->currentText(), QStringLiteral("Спорт"));
    EXPECT_TRUE(ticked(2, 0) && ticked(2, 1));
    EXPECT_FALSE(ticked(1, 0));
    EXPECT_FALSE(ticked(5, 1));
}

// The subscriber's package was deleted: the editor says so, shows no package and the subscriber's own words,
// and the save puts no package in its place.
TEST_F(ChannelEditorTest, AMissingPackageIsReportedAndNeverReplacedByAnother) {
    insertPackage(QStringLiteral("Базовый"), {{1, 0b0100}});
    // Only Базовый exists, so package 99, which the row starts with alongside priority on, is not
    // found.
    insertSubscriber(8, 1, 70, {{1, 0b0001}}, 1, 99);
    insertSlot(1, 1, 8);
    openOn(8);
    const QString missing = QStringLiteral("Внимание! Выбранный абоненту пакет не найден в списке пакетов. Действуют "
                                           "собственные каналы абонента; выберите пакет или снимите \"Приоритет пакета\".");
    EXPECT_EQ(dialogs.messages(), QStringList{missing});
    EXPECT_EQ(form->DBLookupComboBox1->currentIndex(), -1);
    EXPECT_TRUE(form->cxCheckBox2->isChecked());
    EXPECT_TRUE(ticked(1, 0));
    // With no package chosen (index -1), Button5Click adds nothing, so Базовый's 0b0100, position
    // 2, stays unticked.
    form->Button5Click();  // no package chosen: nothing to add
    EXPECT_FALSE(ticked(1, 2));

    form->Button1Click();
    // The save warns again and clears priority, yet keeps 99 as the package id; the queued record
    // falls back to the own word of stream 1.
    EXPECT_EQ(dialogs.messages(),
              (QStringList{missing, QStringLiteral("Внимание! Пакет не выбран: приоритет пакета не установлен.")}));
    QSqlQuery q = exec(QStringLiteral("select flag_packet_prioritet, id_selected_packet from abons"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
    EXPECT_EQ(q.value(1).toInt(), 99);
    EXPECT_EQ(queuedTasks(), std::vector<TaskRow>{fullRecord(1, 8, 1, {{1, 1}}, 70)});
}

TEST_F(ChannelEditorTest, FeeIsWrittenIntoTheRowAndANegativeOneIsWarnedAbout) {
    insertSubscriber(6, 0, 0);
    openOn(6);
    // The fee box stays off until cxCheckBox1 is ticked, and a fee below zero is stored as entered
    // with only a warning.
    EXPECT_FALSE(form->cxDBSpinEdit1->isEnabled());
    form->cxCheckBox1->setChecked(true);
    EXPECT_TRUE(form->cxDBSpinEdit1->isEnabled());
    form->cxDBSpinEdit1->setValue(-100);
    form->Button1Click();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Внимание! Установлена абонплата меньше нуля!")});
    QSqlQuery q = exec(QStringLiteral("select flag_for_abonplata, abonplata from abons"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toInt(), -100);
}

TEST_F(ChannelEditorTest, OnlyTheExitButtonsClose) {
    insertSubscriber(7, 1, 0);
    openOn(7);
    // Neither close() nor reject() hides the dialog; only Button3Click does, and leaving that way
    // queues no task.
    form->close();
    form->reject();
    EXPECT_TRUE(form->isVisible());
    form->Button3Click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(queuedTasks().empty());
}
