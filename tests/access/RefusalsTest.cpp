// What the operator reads when the database refuses a statement for want of a right.
#include "common/ErrorText.h"
#include "common/Refusals.h"

#include <gtest/gtest.h>

namespace kavrin {
namespace {

const QString kTail = QStringLiteral(". Ничего не изменено; если это нужно вам по работе, обратитесь к администратору.");

TEST(Refusals, ServerRefusalsBecomeARussianSentenceNamingWhatIsNotAllowed) {
    const struct {
        QString original;
        QString what;
    } cases[] = {
        {QStringLiteral("UPDATE command denied to user 'anna'@'10.0.0.5' for table `kavrin`.`config` QMYSQL: Unable to execute query\n\nUPDATE config set language=1"),
         QStringLiteral("изменять раздел «Настройки»")},
        {QStringLiteral("DELETE command denied to user 'anna'@'%' for table 'audit'"),
         QStringLiteral("удалять записи из раздела «Журнал изменений»")},
        {QStringLiteral("UPDATE command denied to user 'anna'@'localhost' for column 'Name1' in table 'abons'"),
         QStringLiteral("изменять раздел «Абоненты»")},
        {QStringLiteral("DROP command denied to user 'anna'@'localhost' for table `kavrin`.`street`"),
         QStringLiteral("удалять или очищать раздел «Улицы»")},
        {QStringLiteral("SELECT command denied to user 'anna'@'localhost' for table `mysql`.`user`"),
         QStringLiteral("просматривать раздел «Учётные записи сервера»")},
        {QStringLiteral("Access denied for user 'anna'@'%' to database 'mysql'"), QStringLiteral("работать с базой «mysql»")},
        {QStringLiteral("Access denied; you need (at least one of) the CREATE USER privilege(s) for this operation"),
         QStringLiteral("выполнять эту операцию: она требует прав администратора сервера")},
        {QStringLiteral("execute command denied to user 'anna'@'%' for routine 'kavrin.kavrin_account_role'"),
         QStringLiteral("выполнять эту операцию")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.original.toStdString());
        EXPECT_EQ(databaseErrorText(c.original), QStringLiteral("Ошибка! Вашей учётной записи не разрешено ") + c.what + kTail);
    }
}

TEST(Refusals, TheDatabaseGuardsOwnSentenceLosesTheDriverWordsAndOtherErrorsAreNotRefusals) {
    const QString guard = QStringLiteral("Ошибка! Вашей учётной записи не разрешено списывать деньги со счёта") + kTail;
    EXPECT_EQ(access::refusalText(guard + QStringLiteral(" QMYSQL: Unable to execute query\n\nUPDATE abons set money=?")), guard);
    EXPECT_EQ(access::refusalText(QStringLiteral("Table 'kavrin.abons' doesn't exist")), QString());
    EXPECT_EQ(access::refusalText(QStringLiteral("Lost connection to server during query")), QString());
}

}  // namespace
}  // namespace kavrin
