// Pictures of what an operator meets in a day: the search box at work, the subscriber card, each question asked
// before a step that cannot be undone (with Qt's own message boxes, as the program shows them) and the SQL
// console with an error. Not a test; run by hand on a display (Xvfb will do):
//   xvfb-run -a -s "-screen 0 1280x1024x24" tests/register/operator_screenshots --port <port> --out /tmp
// Rebuilds the database `kavrin` of that server.
#include "billing/Restore.h"
#include "common/Confirm.h"
#include "common/QuestionTexts.h"
#include "data/Datasets.h"
#include "ClientWorkFolder.h"
#include "support/ScreenshotTool.h"
#include "support/TestDatabase.h"
#include "ui/SearchBox.h"
#include "ui/SubscriberCardDialog.h"
#include "ui/TForm1.h"
#include "ui/TForm12.h"
#include "ui/TForm2.h"
#include "ui/TForm3.h"
#include "ui/TForm8.h"

#include <QApplication>
#include <QDate>
#include <QDateEdit>
#include <QFile>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <cstdio>

using namespace kavrin;

namespace {

void run(const QString& sql) { test::exec(sql, QSqlDatabase::database(QStringLiteral("screenshots_seed"))); }

void seed() {
    test::recreateDatabase();
    run("insert into street (Id,Name_Street) values (1,'Садовая'),(2,'Лесная'),(3,'Мира')");
    run("insert into pakets (Id,Name_Paket,paket_cost,`64_1`) values (1,'Базовый',0,3),(2,'Спорт',9000,0)");
    run("insert into kanals (NStream,kan_0,kod_0,cena_0,kan_1,kod_1,cena_1,kan_2,kod_2,cena_2) values "
        "(1,'Первый',0,0,'Кино ТВ',1,150,'Дискавери',1,200),(2,'Евроспорт',1,300,'Футбол 1',1,250,'-',0,0)");
    run("insert into abons (Id,Name1,Name2,Name3,N_Street,Dom,Drob,Kvartira,Tel,Mob,Data_Create,`lock`,money,"
        "id_selected_packet,`64_1`,`64_2`) values "
        "(3,'Иванов','Пётр','Сергеевич',1,'12','а','5','22-14-07','0501234567','2012-11-03',1,12500,1,7,1),"
        "(7,'Иваненко','Олена','Ивановна',2,'4','','17','','0679876543','2012-12-15',1,-12075,2,3,2),"
        "(12,'Сидоров','Андрей','Викторович',3,'101','2','44','31-00-12','','2013-01-09',0,0,0,0,0),"
        "(15,'Ковальчук','Ирина','Петровна',1,'8','','2','25-61-90','0951112233','2013-02-01',1,100,0,1,3)");
    run("insert into svobodnie_mesta (Id_mesta,zanyat,id_abona) values (1,1,3),(2,1,7),(3,1,15)");
    run("insert into prihod_rashod (id_abona,tip_operacii,kanals_count,summa,posle_oplati,date) values "
        "(7,1,0,20000,20000,'2026-11-02 10:15:00'),(7,2,3,-16075,3925,'2026-12-01 00:05:00'),"
        "(7,2,3,-16000,-12075,'2026-12-11 00:05:00'),(3,1,0,12500,12500,'2026-12-10 12:00:00')");
}

// Saves the window that is modal the moment after `action` starts, then closes it as Esc would ("Нет").
void captureModal(const QString& path, const std::function<void()>& action) {
    QTimer::singleShot(700, [path] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) {
            std::printf("no window for %s\n", qPrintable(path));
            return;
        }
        test::saveScreenshot(w, path);
        if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
        else w->close();
    });
    action();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const auto [port, out] = test::startScreenshotTool(app, QStringLiteral("screenshots_seed"));
    // Qt's own buttons in Russian, as the program shows them.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTexts);
    seed();
    QTemporaryDir work;
    test::startClientIn(work, port);

    Screens& s = Screens::shared();
    auto* form1 = new TForm1;
    s.Form1 = form1;
    s.Form2 = new TForm2(form1);
    s.Form12 = new TForm12(form1);
    form1->show();
    QTimer::singleShot(1500, [&] {
        form1->SearchBox1->edit()->setText(QStringLiteral("иван"));
        QApplication::processEvents();
        test::saveScreenshot(form1, out + QStringLiteral("/operator-search.png"));
        captureModal(out + QStringLiteral("/operator-card.png"), [&] { form1->openCard(); });
        form1->SearchBox1->edit()->clear();
        Datasets::shared().abons.locate(QStringLiteral("Id"), 7);
        captureModal(out + QStringLiteral("/question-delete-subscriber.png"), [&] {
            form1->cxNavigator1->findChild<QToolButton*>(QStringLiteral("Delete"))->click();
        });
        captureModal(out + QStringLiteral("/question-reload.png"), [&] { form1->N6Click(); });
        auto* channels = new TForm3(form1);
        channels->show();
        captureModal(out + QStringLiteral("/question-unscramble.png"), [&] { channels->Button2Click(); });
        captureModal(out + QStringLiteral("/question-scramble.png"), [&] { channels->Button3Click(); });
        channels->hide();
        captureModal(out + QStringLiteral("/question-delete-package.png"),
                     [&] { confirmIrreversible(question_text::deletePackage(QStringLiteral("Спорт"), 12)); });
        QFile backup(work.filePath(QStringLiteral("kavrin_mysql_backup_11.12.2026.sql.gz")));
        backup.open(QIODevice::WriteOnly);
        backup.write(QByteArray(183000, 'x'));
        backup.close();
        captureModal(out + QStringLiteral("/question-restore.png"),
                     [&] { confirmIrreversible(Restore::question(QFileInfo(backup.fileName()))); });
        s.Form12->show();
        s.Form12->cxMemo1->setPlainText(QStringLiteral("select Id, Name1, money from abons"));
        s.Form12->Button1Click();
        QApplication::processEvents();
        test::saveScreenshot(s.Form12, out + QStringLiteral("/console.png"));
        s.Form12->cxMemo1->setPlainText(QStringLiteral("select * from abon"));
        captureModal(out + QStringLiteral("/console-error.png"), [&] { s.Form12->Button1Click(); });
        // The period report, as "Отчёты за период" opens it and after "Показать" for the seeded months.
        auto* report = new TForm8(form1);
        report->report_mode = 1;
        report->show();
        QApplication::processEvents();
        test::saveScreenshot(report, out + QStringLiteral("/period-report-empty.png"));
        report->cxDateEdit1->setDate(QDate(2026, 11, 1));
        report->cxDateEdit2->setDate(QDate(2026, 12, 31));
        report->Button2Click();
        QApplication::processEvents();
        test::saveScreenshot(report, out + QStringLiteral("/period-report.png"));
        app.quit();
    });
    return app.exec();
}
