#pragma once
// The subscriber card: one subscriber's data, state at the head-end, balance, package, channels with their
// prices, the cost per day and per month and the last money operations, with buttons for a payment, the
// channels and switching on or off. Opened from the register by double-click, Enter or the search box; it
// reads the database afresh whenever it is shown and after each of its buttons.
#include "operations/SubscriberCard.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

namespace kavrin {

class SubscriberCardDialog : public QDialog {
    Q_OBJECT
public:
    explicit SubscriberCardDialog(QWidget* parent = nullptr);

    // Shows subscriber `id`; false (after a message) when the subscriber is not there any more.
    bool load(int id);
    int subscriberId() const { return card_.id; }
    const SubscriberCard& card() const { return card_; }

    // What the buttons do, given by the main window; the card is read again afterwards.
    std::function<void(int id)> pay, editChannels, switchOnOff;

    QLabel* Title = nullptr;
    QLabel* Details = nullptr;
    QLabel* HeadEnd = nullptr;
    QLabel* Money = nullptr;
    QTableWidget* Channels = nullptr;
    QTableWidget* Operations = nullptr;
    QPushButton* PayButton = nullptr;
    QPushButton* ChannelsButton = nullptr;
    QPushButton* SwitchButton = nullptr;
    QPushButton* CloseButton = nullptr;

private:
    void fill(const SubscriberCard& c);
    void run(const std::function<void(int)>& action);

    SubscriberCard card_;
};

}  // namespace kavrin
