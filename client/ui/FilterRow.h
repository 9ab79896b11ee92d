#pragma once
// The behaviour of the filter row under the register grid: Enter in a box applies the filter, a "." typed
// in the balance box becomes ",", "Фильтрация" builds and activates the filter, "Очистить" removes it. The
// active filter's texts are shown in the window's status bar.
#include "io/SubscriberFilter.h"
#include "ui/FilterRowWidgets.h"

#include <QObject>

class QStatusBar;

namespace kavrin {

class FilterProxyModel;
class TForm1;

class FilterRow : public QObject {
    Q_OBJECT
public:
    // `status` (may be null) shows the active filter.
    FilterRow(const FilterRowWidgets& w, FilterProxyModel& view, QStatusBar* status, QObject* parent = nullptr);

    // Hooks the filter row of the main window.
    static FilterRow* attach(TForm1& form);

    FilterBoxes boxes() const;

public slots:
    void Button4Click();
    void Button5Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FilterRowWidgets w_;
    FilterProxyModel& view_;
    QStatusBar* status_;
};

}  // namespace kavrin
