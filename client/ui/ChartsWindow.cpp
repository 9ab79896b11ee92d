/*
 * Builds two bar charts from the monthly figures between two chosen months and saves them stacked
 * as one PNG. showClick fetches figures_ once, fills four bar sets from it and replaces each
 * view's chart. saveTo grabs whatever the two views currently show, so saving before any Show
 * writes the views as they are.
 */
#include "ui/ChartsWindow.h"

#include "billing/Settings.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "io/ExportFiles.h"
#include "ui/ReportErrors.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QValueAxis>
#include <QVBoxLayout>

namespace kavrin {
namespace {

// A bar chart of two series over the months.
QChart* barChart(const QString& title, const QStringList& months, QBarSet* first, QBarSet* second) {
    // The chart takes ownership of the series and the series of both sets, so the caller deletes
    // nothing built here.
    auto* series = new QBarSeries;
    series->append(first);
    series->append(second);
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(months);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto* y = new QValueAxis;
    y->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    // Called after the series is attached, so the range already covers the data and is then
    // widened to round tick values.
    y->applyNiceNumbers();
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart;
}

// setChart releases the old chart without deleting it, so it is deleted here, after the view holds
// the new one.
void replaceChart(QChartView* view, QChart* chart) {
    QChart* old = view->chart();
    view->setChart(chart);
    delete old;
}

}  // namespace

ChartsWindow::ChartsWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Charts"));
    setWindowTitle(QStringLiteral("Графики"));
    resize(900, 700);
    const QDate today = Clock::current().today();
    // The default period is twelve months ending with the current one, starting on the first day
    // of the month eleven months back.
    fromMonth = new QDateEdit(QDate(today.year(), today.month(), 1).addMonths(-11), this);
    toMonth = new QDateEdit(today, this);
    // Only month and year are shown, but the dates still carry a day: the 1st for the start, today
    // for the end.
    for (QDateEdit* e : {fromMonth, toMonth}) e->setDisplayFormat(QStringLiteral("MM.yyyy"));
    showButton = new QPushButton(QStringLiteral("Показать"), this);
    savePng = new QPushButton(QStringLiteral("Сохранить PNG"), this);
    moneyChart = new QChartView(this);
    switchesChart = new QChartView(this);
    for (QChartView* v : {moneyChart, switchesChart}) v->setRenderHint(QPainter::Antialiasing);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("С"), this));
    top->addWidget(fromMonth);
    top->addWidget(new QLabel(QStringLiteral("ПО"), this));
    top->addWidget(toMonth);
    top->addWidget(showButton);
    top->addStretch();
    top->addWidget(savePng);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(moneyChart, 1);
    layout->addWidget(switchesChart, 1);
    connect(showButton, &QPushButton::clicked, this, &ChartsWindow::showClick);
    connect(savePng, &QPushButton::clicked, this, &ChartsWindow::savePngClick);
}

void ChartsWindow::showClick() {
    reportErrors([&] {
        figures_ = monthlyFigures(fromMonth->date(), toMonth->date());
        QStringList months;
        // Money figures come in kopecks and are divided by 100 below: 12345 becomes 123.45 on the
        // axis.
        auto* paid = new QBarSet(QStringLiteral("Оплачено, ") + Settings::current().currencyName());
        auto* charged = new QBarSet(QStringLiteral("Списано, ") + Settings::current().currencyName());
        auto* on = new QBarSet(QStringLiteral("Включено"));
        auto* off = new QBarSet(QStringLiteral("Отключено"));
        for (const MonthFigures& f : figures_) {
            // One two-digit month and year label per figure, in the order monthlyFigures returns
            // them.
            months << f.month.toString(QStringLiteral("MM.yy"));
            *paid << double(f.payments) / 100.0;
            *charged << double(f.charges) / 100.0;
            *on << f.switchedOn;
            *off << f.switchedOff;
        }
        replaceChart(moneyChart, barChart(QStringLiteral("Приход и списание по месяцам"), months, paid, charged));
        replaceChart(switchesChart, barChart(QStringLiteral("Абоненты, включённые и отключённые за месяц"), months, on, off));
    });
}

bool ChartsWindow::saveTo(const QString& path) {
    // The canvas is as wide as the wider chart and as tall as both; the white fill covers the
    // strip beside the narrower one.
    const QPixmap top = moneyChart->grab(), bottom = switchesChart->grab();
    QPixmap both(std::max(top.width(), bottom.width()), top.height() + bottom.height());
    both.fill(Qt::white);
    QPainter painter(&both);
    painter.drawPixmap(0, 0, top);
    painter.drawPixmap(0, top.height(), bottom);
    painter.end();
    return both.save(path, "PNG");
}

void ChartsWindow::savePngClick() {
    QString path = exportFilePath(QStringLiteral("Графики"), Clock::current().now());
    // Same name as an export file but with .png; the folder is created first because the pixmap
    // save writes only the file.
    path.replace(QStringLiteral(".xlsx"), QStringLiteral(".png"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!saveTo(path)) {
        showMessage(QStringLiteral("Ошибка! Не удалось записать файл ") + path);
        return;
    }
    if (!exportFileOpener()(path)) showMessage(QStringLiteral("Файл сохранён: ") + path);
}

}  // namespace kavrin
