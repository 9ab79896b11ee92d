#pragma once
// The search box above the register grid: as the operator types, the grid shows only the subscribers whose
// number, surname, name, phone or street and house contain what was typed (see SubscriberSearch), on top of
// the filter row's filter, and the first of them becomes current; Enter opens its card; Esc clears the box.
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QTableView;

namespace kavrin {

class ClientDataSet;
class FilterProxyModel;
class SubscriberSearch;

class SearchBox : public QWidget {
    Q_OBJECT
public:
    SearchBox(ClientDataSet& abons, const ClientDataSet& streets, FilterProxyModel& view, QTableView& grid,
              QWidget* parent = nullptr);

    QLineEdit* edit() const { return edit_; }
    SubscriberSearch& search() const { return *search_; }

    // Enter in the box, with the current subscriber set to the first one shown.
    std::function<void()> openCard;
    // What the search found, for the status line.
    std::function<void(const QString&)> showStatus;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void textChanged(const QString& text);
    void applyToView();  // the grid shows what the search matches now

    ClientDataSet& abons_;
    FilterProxyModel& view_;
    QTableView& grid_;
    QLineEdit* edit_ = nullptr;
    SubscriberSearch* search_ = nullptr;
};

}  // namespace kavrin
