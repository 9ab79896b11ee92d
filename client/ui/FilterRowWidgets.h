#pragma once
// The boxes and buttons of the filter row under the register grid, one box per grid column. The main window
// owns them under these names; the filter row's behaviour (FilterRow) works on them.
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace kavrin {

struct FilterRowWidgets {
    QLineEdit* cxMaskEdit1 = nullptr;  // ID, digits only
    QLineEdit* cxTextEdit1 = nullptr;  // Фамилия
    QLineEdit* cxTextEdit2 = nullptr;  // Имя
    QLineEdit* cxTextEdit3 = nullptr;  // Отчество
    QLineEdit* cxTextEdit4 = nullptr;  // Улица
    QLineEdit* cxTextEdit5 = nullptr;  // Дом
    QLineEdit* cxTextEdit6 = nullptr;  // /
    QLineEdit* cxTextEdit7 = nullptr;  // Кв.
    QLineEdit* cxTextEdit8 = nullptr;  // Тел.
    QLineEdit* cxTextEdit9 = nullptr;  // Моб.
    QDateEdit* cxDateEdit1 = nullptr;  // Дата; its minimum date reads as empty
    QComboBox* cxComboBox1 = nullptr;  // Вкл: "все", "вкл", "выкл"
    QLineEdit* cxMaskEdit2 = nullptr;  // Счёт
    QLineEdit* cxTextEdit10 = nullptr; // Коммент (Enter does not apply)
    QPushButton* Button4 = nullptr;    // "Фильтрация"
    QPushButton* Button5 = nullptr;    // "Очистить"
};

}  // namespace kavrin
