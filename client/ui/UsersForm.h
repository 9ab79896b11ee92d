#pragma once
// Администрирование → "Пользователи": the people's accounts, their roles, passwords and locks, for
// administrators. The same operations as kavrin-admin user ...; the database refuses them to anyone else.
#include <QDialog>

class QPushButton;
class QTableWidget;

namespace kavrin {

class UsersForm : public QDialog {
    Q_OBJECT
public:
    explicit UsersForm(QWidget* parent = nullptr);

    QTableWidget* grid = nullptr;
    QPushButton* addButton = nullptr;       // "Добавить"
    QPushButton* roleButton = nullptr;      // "Сменить роль"
    QPushButton* passwordButton = nullptr;  // "Сменить пароль"
    QPushButton* lockButton = nullptr;      // "Заблокировать"
    QPushButton* unlockButton = nullptr;    // "Разблокировать"

public slots:
    void refresh();
    void addClick();
    void roleClick();
    void passwordClick();
    void lockClick();
    void unlockClick();

private:
    QString selectedName() const;
    template <typename F>
    void run(F&& f);
};

}  // namespace kavrin
