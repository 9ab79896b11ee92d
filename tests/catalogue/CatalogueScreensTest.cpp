// The channel table, street, package list and package channel editor screens on the real database.
#include "data/ClientDataSet.h"
#include "data/DataSetModel.h"
#include "data/FilterProxyModel.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"
#include "ui/ChannelMatrix.h"
#include "ui/TForm3.h"
#include "ui/TForm4.h"
#include "ui/TForm5.h"
#include "ui/TForm6.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

using namespace kavrin;
using namespace kavrin::test;

// Each test inserts its rows before opening channels, so the dataset TForm3 reads already holds
// them. dialogs scripts the answers to the form's questions and records its messages.
class ChannelTableScreenTest : public DatabaseTest {
protected:
    ScriptedDialogs dialogs;
    ClientDataSet channels{QStringLiteral("select * from kanals")};
};

TEST_F(ChannelTableScreenTest, GridHasItsColumnsInOrder) {
    channels.open();
    TForm3 form(channels);
    const QAbstractItemModel& m = *form.DataSource1;
    // 47 columns: the stream number, then name, code and price for each of the 15 scrambled
    // positions (1 + 15 × 3 = 46), then the name of the 16th channel, which has neither code nor
    // price.
    ASSERT_EQ(m.columnCount(), 47);
    QStringList captions;
    for (int c = 0; c < m.columnCount(); ++c) captions << m.headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(captions[0], "N_Ствола");
    EXPECT_EQ(captions.mid(1, 6), (QStringList{"Канал_1", "Код", "Цена", "Канал_2", "Код", "Цена"}));
    EXPECT_EQ(captions.mid(43, 4), (QStringList{"Канал_15", "Код", "Цена", "Канал_16(не кодир.)"}));
    EXPECT_EQ(form.DataSource1->columns()[TForm3::kodColumn(14)].field, "kod_14");
    EXPECT_EQ(form.DataSource1->columns()[TForm3::kodColumn(14)].kind, EditorKind::CheckBox);
    EXPECT_EQ(form.DataSource1->columns()[TForm3::priceColumn(14)].field, "cena_14");
    // Position 15 is the 16th channel and has no code column, so columnOf finds no kod_15 and
    // gives -1.
    EXPECT_EQ(form.DataSource1->columnOf("kod_15"), -1);
}

TEST_F(ChannelTableScreenTest, TickInTheGridIsStoredAndSentByEncode) {
    exec("insert into kanals (NStream, kan_0) values (5, 'Спорт'), (1, 'Кино')");
    channels.open();
    TForm3 form(channels);
    form.show();
    // Sorted by stream: stream 1 on top.
    const QModelIndex kod = form.cxGrid1DBTableView1->index(0, TForm3::kodColumn(2));
    ASSERT_EQ(form.cxGrid1DBTableView1->index(0, 0).data().toInt(), 1);
    // Ticking position 2 of stream 1 sets bit 2 of its word: 1 << 2 = 4, the value checked in
    // `64_1` below.
    ASSERT_TRUE(form.cxGrid1DBTableView1->setData(kod, Qt::Checked, Qt::CheckStateRole));

    // Button3 encodes. The stored kod_2 shows the tick was posted before the map was read. The
    // task has n_zadaniya 3, word 1 = 4, word 5 = 0 because stream 5 ticks nothing, and word 64 =
    // 5, the highest stream.
    form.Button3->click();

    EXPECT_EQ(form.StatusLabel->text(), "Задание на кодирование отправлено: 1 ствол");
    EXPECT_EQ(scalar("select kod_2 from kanals where NStream = 1").toInt(), 1);
    EXPECT_EQ(scalar("select concat_ws(',', n_zadaniya, `64_1`, `64_5`, `64_64`) from zadaniya").toString(), "3,4,0,5");

    // Button2 decodes: a second task zeroes word 1 but still names 5 streams, and the tick stays
    // in the table.
    form.Button2->click();
    EXPECT_EQ(form.StatusLabel->text(), "Задание на раскодирование отправлено: кодирование всех каналов отключено");
    EXPECT_EQ(scalar("select concat_ws(',', `64_1`, `64_64`) from zadaniya order by id desc limit 1").toString(), "0,5");
    EXPECT_EQ(scalar("select kod_2 from kanals where NStream = 1").toInt(), 1);
    // Neither button raised a message box.
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(ChannelTableScreenTest, ScramblingButtonsAskFirstAndNoSendsNothing) {
    exec("insert into kanals (NStream, kan_0, kod_0) values (1, 'Кино', 1), (2, 'Спорт', 1), (3, 'Новости', 0)");
    channels.open();
    TForm3 form(channels);
    form.show();
    // Each click gets its own scripted No, one answer per question. With both refused, no task is
    // queued and the status line stays empty.
    dialogs.answer(Answer::No);
    form.Button2->click();
    dialogs.answer(Answer::No);
    form.Button3->click();
    EXPECT_EQ(scalar("select count(*) from zadaniya").toInt(), 0);
    EXPECT_TRUE(form.StatusLabel->text().isEmpty());
    ASSERT_EQ(dialogs.calls().size(), 2u);
    for (const DialogCall& c : dialogs.calls()) EXPECT_EQ(c.buttons, Buttons::YesNoDefaultNo);
    // The count is 2 because streams 1 and 2 have kod_0 = 1 and stream 3 has 0. Only the start of
    // the text is compared.
    EXPECT_TRUE(dialogs.calls()[0].text.startsWith("Раскодировать все каналы?\n\nГоловная станция перестанет "
                                                   "кодировать каналы: 2 ствола с кодированными каналами станут "
                                                   "открыты для всех"));
    EXPECT_TRUE(dialogs.calls()[1].text.contains("(2 ствола)"));
}

TEST_F(ChannelTableScreenTest, ClosingStoresAnEditInProgress) {
    exec("insert into kanals (NStream) values (3)");
    channels.open();
    TForm3 form(channels);
    form.show();
    // A price written through the grid model leaves the dataset in Edit with nothing posted. close
    // has to post it for the table to hold 250.
    ASSERT_TRUE(form.cxGrid1DBTableView1->setData(form.cxGrid1DBTableView1->index(0, TForm3::priceColumn(0)), 250));
    EXPECT_EQ(channels.state(), ClientDataSet::State::Edit);

    form.close();

    EXPECT_EQ(scalar("select cena_0 from kanals").toInt(), 250);
}

TEST_F(ChannelTableScreenTest, PostAndClosingTakeTheValueOfAnOpenCellEditor) {
    exec("insert into kanals (NStream) values (3)");
    channels.open();
    TForm3 form(channels);
    form.show();
    // The operator types a price and leaves the cell editor open.
    const auto typePrice = [&form](int position, int price) {
        const QModelIndex cell = form.cxGrid1DBTableView1->index(0, TForm3::priceColumn(position));
        form.cxGrid1->setCurrentIndex(cell);
        form.cxGrid1->edit(cell);
        auto* box = qobject_cast<QSpinBox*>(form.cxGrid1->indexWidget(cell));
        ASSERT_NE(box, nullptr);
        box->setValue(price);
    };

    typePrice(0, 250);
    // The navigator's Post must first take the value from the open editor: the dataset ends in
    // Browse with cena_0 = 250.
    form.cxDBNavigator1->findChild<QToolButton*>("Post")->click();
    EXPECT_EQ(channels.state(), ClientDataSet::State::Browse);
    EXPECT_EQ(channels.value("cena_0").toInt(), 250);

    // The second price stays in its open editor through close. Both prices in the table show that
    // close commits the editor before posting.
    typePrice(1, 40);
    form.close();
    EXPECT_EQ(scalar("select concat_ws(',', cena_0, cena_1) from kanals").toString(), "250,40");
}

// editor lists the streets ordered by name for TForm4 to edit. registerStreets is a separate,
// unordered read of the same table, and the form re-reads it on close.
class StreetScreenTest : public DatabaseTest {
protected:
    ScriptedDialogs dialogs;
    ClientDataSet editor{QStringLiteral("select * from street order by Name_Street")};
    ClientDataSet registerStreets{QStringLiteral("select * from street")};
};

TEST_F(StreetScreenTest, AddRenameDeleteAndTheRegisterFollowsOnClose) {
    exec("insert into street (Id, Name_Street) values (1, 'Садовая'), (2, 'Лесная')");
    registerStreets.open();
    TForm4 form(editor, registerStreets);
    form.show();
    EXPECT_EQ(form.DataSource1->headerData(0, Qt::Horizontal).toString(), "Название Улицы");

    // This is the name Button1 asks for when adding a street.
    dialogs.input("Морская");
    form.Button1->click();
    ASSERT_TRUE(editor.locate("Id", 1));
    // recNo is 1-based while model rows start at 0, hence the - 1 to reach the row that locate
    // moved to.
    ASSERT_TRUE(form.DataSource1->setData(form.DataSource1->index(editor.recNo() - 1, 0), "Вишнёвая"));
    ASSERT_TRUE(editor.locate("Id", 2));
    // Yes answers the delete question for street 2.
    dialogs.answer(Answer::Yes);
    form.Button2->click();
    EXPECT_EQ(registerStreets.recordCount(), 2);  // not yet re-read

    // close posts the rename, and only then does registerStreets show the new list.
    form.close();

    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(scalar("select group_concat(Name_Street order by Id) from street").toString(), "Вишнёвая,Морская");
    // The register query has no order, so its names are sorted before comparing.
    QStringList shown;
    for (int r = 0; r < registerStreets.recordCount(); ++r)
        shown << registerStreets.value(r, registerStreets.fieldIndex("Name_Street")).toString();
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"Вишнёвая", "Морская"}));
}

class PackageScreenTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // Stream 1 names positions 0 and 1. Stream 2 names position 0 and marks position 1 with
        // '-'. packages and channels are opened here, after the two forms were already built on
        // them.
        exec("insert into kanals (NStream, kan_0, kan_1) values (1, 'Кино', 'Спорт'), (2, 'Новости', '-')");
        packages.open();
        channels.open();
    }

    // Boxes are numbered 16 per stream plus one, so stream 1 position 0 is box 17 and stream 2
    // position 1 is box 34.
    bool ticked(int stream, int position) const {
        return editor.matrix->checkBox(16 * stream + position + 1)->isChecked();
    }
    // Opens the channel editor from the list and runs `inside` while it is shown.
    void editInside(const std::function<void()>& inside) {
        bool ran = false;
        // The zero timer can only run while click is still inside the editor if opening the editor
        // runs its own event loop. Otherwise ran is still false at the check below. inside must
        // close the editor for click to return.
        QTimer::singleShot(0, &editor, [&] {
            ran = true;
            inside();
        });
        list.Button1->click();
        EXPECT_TRUE(ran) << "the channel editor did not open";
        EXPECT_FALSE(editor.isVisible());
    }

    ScriptedDialogs dialogs;
    ClientDataSet packages{QStringLiteral("select * from pakets")};
    ClientDataSet channels{QStringLiteral("select * from kanals")};
    // editor is declared before list because list is built with its address. Both follow packages
    // and channels, which they are built from.
    TForm6 editor{packages, channels};
    TForm5 list{packages, &editor};
};

TEST_F(PackageScreenTest, NewPackageShowsOnlyTheUncodedChannels) {
    list.show();
    // Button2 adds the package and leaves it current, so Button1 edits it.
    list.Button2->click();
    ASSERT_EQ(packages.value("Name_Paket").toString(), "Новый пакет");

    editInside([this] {
        EXPECT_EQ(editor.Edit1->text(), "Новый пакет");
        EXPECT_EQ(editor.cxDBSpinEdit1->value(), 0);
        for (int s : {1, 2}) {
            // A new package ticks only position 15, the unscrambled channel, in both streams.
            EXPECT_TRUE(ticked(s, 15));
            for (int j = 0; j < 15; ++j) EXPECT_FALSE(ticked(s, j)) << s << " " << j;
        }
        EXPECT_EQ(editor.matrix->label(17)->text(), "Кино");
        // Box 34 is stream 2 position 1, whose name is '-', so it cannot be ticked.
        EXPECT_FALSE(editor.matrix->checkBox(16 * 2 + 1 + 1)->isEnabled());  // "-" position
        editor.Button3->click();
    });
}

TEST_F(PackageScreenTest, CostIsKeptWhenLeavingWithoutSavingButTicksAndNameAreNot) {
    // Word 1 = 1 ticks stream 1 position 0 (bit 0).
    exec("insert into pakets (Name_Paket, `64_1`, paket_cost) values ('Базовый', 1, 500)");
    packages.refresh();
    list.show();

    editInside([this] {
        EXPECT_TRUE(ticked(1, 0));
        editor.cxDBSpinEdit1->setValue(750);
        editor.Edit1->setText("Другой");
        editor.matrix->checkBox(16 * 1 + 1 + 1)->setChecked(true);
        editor.Button3->click();
    });

    // Only the cost reaches the table: paket_cost is 750, while the name and word 1 are as
    // inserted.
    EXPECT_EQ(scalar("select concat_ws(',', Name_Paket, `64_1`, paket_cost) from pakets").toString(), "Базовый,1,750");
}

TEST_F(PackageScreenTest, SaveAndLeaveStoresNameAndTicks) {
    exec("insert into pakets (Name_Paket) values ('Базовый')");
    packages.refresh();
    list.show();

    editInside([this] {
        editor.Edit1->setText("Семейный");
        // Box 33 is stream 2 position 0, giving word 2 = 1. Box 18 is stream 1 position 1, giving
        // word 1 = 2.
        editor.matrix->checkBox(16 * 2 + 0 + 1)->setChecked(true);
        editor.matrix->checkBox(16 * 1 + 1 + 1)->setChecked(true);
        editor.Button4->click();
    });

    EXPECT_EQ(scalar("select concat_ws(',', Name_Paket, `64_1`, `64_2`) from pakets").toString(), "Семейный,2,1");
    // The list grid shows the new name as soon as the editor has closed.
    EXPECT_EQ(list.DataSource1->index(0, 0).data().toString(), "Семейный");
}

TEST_F(PackageScreenTest, CloseIsRefusedAndATooLongNameKeepsTheEditorOpen) {
    exec("insert into pakets (Name_Paket) values ('Базовый')");
    packages.refresh();
    list.show();

    editInside([this] {
        // Neither close nor reject hides the editor.
        editor.close();
        editor.reject();
        EXPECT_TRUE(editor.isVisible());

        // 41 characters is one more than the 40 the name may have. Button4 then shows one message
        // and keeps the editor open.
        editor.Edit1->setText(QString(41, QChar(u'Ы')));
        editor.Button4->click();
        EXPECT_TRUE(editor.isVisible());
        EXPECT_EQ(dialogs.messages().size(), 1);
        editor.Button3->click();
    });

    // Button3 leaves, and the refused name never reached the table.
    EXPECT_EQ(scalar("select Name_Paket from pakets").toString(), "Базовый");
}
