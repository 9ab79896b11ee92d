// A program without windows (kavrin-admin, a charging run from a timer) has nobody to answer a box: its
// messages go to the error output and nothing waits for an answer.
#include "DefaultDialogs.h"

#include <gtest/gtest.h>

namespace kavrin {
namespace {

TEST(NoWindowDialogs, MessagesGoToTheErrorOutput) {
    test::DefaultDialogs noneInstalled;
    testing::internal::CaptureStderr();
    showMessage(QStringLiteral("Резервная копия не создана"));
    Dialogs::current().message(QStringLiteral("Нет связи"), QStringLiteral("Kavrin"), Icon::Error);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Резервная копия не создана\nKavrin: Нет связи\n");
}

TEST(NoWindowDialogs, QuestionsAreAnsweredAsAClosedBox) {
    test::DefaultDialogs noneInstalled;
    Dialogs& d = Dialogs::current();
    testing::internal::CaptureStderr();
    EXPECT_EQ(d.question(QStringLiteral("Удалить?"), {}, Buttons::YesNo), Answer::Cancel);
    EXPECT_EQ(d.question(QStringLiteral("Сохранить?"), {}, Buttons::YesNoCancel), Answer::Cancel);
    EXPECT_EQ(d.question(QStringLiteral("Готово"), {}, Buttons::Ok), Answer::Ok);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Удалить?\nСохранить?\nГотово\n");
    EXPECT_EQ(d.inputBox(QStringLiteral("Пароль"), QStringLiteral("Введите пароль")), std::nullopt);
    EXPECT_TRUE(d.openFile(QStringLiteral("Импорт")).isEmpty());
}

}  // namespace
}  // namespace kavrin
