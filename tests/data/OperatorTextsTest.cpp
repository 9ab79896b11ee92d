// Texts the operator reads: counts with the Russian form of their noun, and errors from the server or the system
// put into a Russian sentence with the original after it.
#include "common/ErrorText.h"
#include "common/StatusTexts.h"

#include <gtest/gtest.h>

namespace kavrin {
namespace {

TEST(StatusTexts, CountsTakeTheRussianFormOfTheirNoun) {
    const std::pair<int, const char*> cases[] = {{0, "0 стволов"},   {1, "1 ствол"},     {2, "2 ствола"},
                                                 {4, "4 ствола"},    {5, "5 стволов"},   {11, "11 стволов"},
                                                 {12, "12 стволов"}, {14, "14 стволов"}, {21, "21 ствол"},
                                                 {22, "22 ствола"},  {62, "62 ствола"},  {111, "111 стволов"}};
    for (const auto& [n, text] : cases)
        EXPECT_EQ(status_text::counted(n, QStringLiteral("ствол"), QStringLiteral("ствола"), QStringLiteral("стволов")),
                  QString::fromUtf8(text));
}

TEST(ErrorText, ServerAndSystemTextsComeAfterARussianSentence) {
    const QString server = QStringLiteral("Table 'kavrin.abons' doesn't exist QMYSQL: Unable to execute query");
    const QString db = databaseErrorText(server);
    EXPECT_TRUE(db.startsWith(QStringLiteral("Ошибка! Сервер базы данных не выполнил операцию"))) << db.toStdString();
    EXPECT_TRUE(db.endsWith(QStringLiteral("\n\nСообщение системы: ") + server)) << db.toStdString();

    // The client's own Russian messages are not wrapped a second time.
    const QString own = QStringLiteral("Ошибка! Не может быть id абонента = 0");
    EXPECT_EQ(databaseErrorText(own), own);

    EXPECT_EQ(systemErrorText(QStringLiteral("не удалось создать файл /tmp/x"), QStringLiteral("Is a directory")),
              QStringLiteral("Ошибка! Не удалось создать файл /tmp/x. Проверьте, что путь указан верно, диск доступен и у "
                             "программы есть права на запись, и повторите действие.\n\nСообщение системы: Is a directory"));
}

}  // namespace
}  // namespace kavrin
