#pragma once
// "Графики": per month, the money paid in and charged, and the subscribers switched on and off, from the journal;
// saved as PNG.
#include "io/MonthlyFigures.h"

#include <QDialog>

class QChartView;
class QDateEdit;
class QPushButton;

namespace kavrin {

class ChartsWindow : public QDialog {
    Q_OBJECT
public:
    explicit ChartsWindow(QWidget* parent = nullptr);

    QDateEdit* fromMonth = nullptr;
    QDateEdit* toMonth = nullptr;
    QPushButton* showButton = nullptr;
    QPushButton* savePng = nullptr;
    QChartView* moneyChart = nullptr;
    QChartView* switchesChart = nullptr;

    const std::vector<MonthFigures>& figures() const { return figures_; }
    // Writes both charts, one above the other, into a PNG; false when it cannot be written.
    bool saveTo(const QString& path);

public slots:
    void showClick();
    void savePngClick();

private:
    std::vector<MonthFigures> figures_;
};

}  // namespace kavrin
