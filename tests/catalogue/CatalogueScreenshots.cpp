// Pictures of the channel table, street, package list and package channel editor screens over a small
// sample, for looking at them as an operator does. Not a test; run by hand on a display (Xvfb will do):
//   xvfb-run -a -s "-screen 0 1280x1024x24" tests/catalogue/catalogue_screenshots --port <port> --out /tmp
// Rebuilds the database `kavrin` of that server.
#include "data/ClientDataSet.h"
#include "support/ScreenshotTool.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"
#include "ui/TForm3.h"
#include "ui/TForm4.h"
#include "ui/TForm5.h"
#include "ui/TForm6.h"

#include <QApplication>
#include <QTableView>
#include <QTimer>
#include <cstdio>

using namespace kavrin;

namespace {

// Rebuilds the database and fills it with five streets, three packages and streams 1, 2 and 5.
// Each stream has six named positions plus the local channel at position 15.
void seed() {
    test::recreateDatabase();
    test::exec("insert into street (Name_Street) values ('Садовая'),('Лесная'),('Мира'),('Шевченко'),('Гагарина')");
    test::exec("insert into pakets (Name_Paket,`64_1`,`64_2`,paket_cost) values ('Базовый',7,0,2500),"
               "('Спорт',0,15,1500),('Семейный',63,3,4000)");
    // A '-' name marks an unused position, which the package editor shows as a disabled box.
    const char* streams[][6] = {
        {"Первый", "Россия", "НТВ", "СТС", "ТНТ", "Культура"},
        {"Евроспорт", "Футбол 1", "Футбол 2", "Бокс ТВ", "-", "-"},
        {"Дискавери", "Нэшнл Джиогрэфик", "Анимал Плэнет", "История", "-", "-"},
    };
    const int numbers[] = {1, 2, 5};
    for (int i = 0; i < 3; ++i) {
        QStringList cols, values;
        for (int j = 0; j < 6; ++j) {
            cols << QStringLiteral("kan_%1,kod_%1,cena_%1").arg(j);
            // Codes alternate with the position (j % 2 gives 0, 1, 0, ...) and prices rise by 100
            // from 500, so position 3 costs 800.
            values << QStringLiteral("'%1',%2,%3").arg(QString::fromUtf8(streams[i][j])).arg(j % 2).arg(500 + 100 * j);
        }
        test::exec(QStringLiteral("insert into kanals (NStream,%1,kan_15) values (%2,%3,'Местный')")
                       .arg(cols.join(','))
                       .arg(numbers[i])
                       .arg(values.join(',')));
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // dialogs exists before any form is built; the messages it collects are printed at the end.
    test::ScriptedDialogs dialogs;
    const QString out = test::startScreenshotTool(app, QLatin1String(QSqlDatabase::defaultConnection)).out;
    seed();

    // The channel table screen and the package editor each get their own dataset on kanals.
    ClientDataSet kanals(QStringLiteral("select * from kanals"));
    ClientDataSet channels(QStringLiteral("select * from kanals"));
    ClientDataSet streets(QStringLiteral("select * from street order by Name_Street"));
    ClientDataSet registerStreets(QStringLiteral("select * from street"));
    ClientDataSet packages(QStringLiteral("select * from pakets"));
    for (ClientDataSet* ds : {&kanals, &channels, &streets, &registerStreets, &packages}) ds->open();

    TForm3 form3(kanals);
    TForm4 form4(streets, registerStreets);
    TForm6 form6(packages, channels);
    // form5 takes the package editor's address, so form6 is built first.
    TForm5 form5(packages, &form6);
    form3.show();
    form4.show();
    form5.show();
    // Package Id 3 is made current before the editor is shown.
    packages.locate(QStringLiteral("Id"), 3);
    form6.show();
    // The 800 ms wait lets the four windows lay out and paint before they are pictured.
    QTimer::singleShot(800, [&] {
        test::saveScreenshot(&form3, out + QStringLiteral("/catalogue-channel-table.png"));
        test::saveScreenshot(&form4, out + QStringLiteral("/catalogue-streets.png"));
        test::saveScreenshot(&form5, out + QStringLiteral("/catalogue-packages.png"));
        test::saveScreenshot(&form6, out + QStringLiteral("/catalogue-package-editor.png"));
        for (const QString& m : dialogs.messages()) std::printf("message: %s\n", qPrintable(m));
        // can_close is set before quitting because the package editor otherwise refuses to close.
        form6.can_close = 1;
        app.quit();
    });
    return app.exec();
}
