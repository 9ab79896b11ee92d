// The program log's size cap with its rotations, and the service's private option file.
#include "ProgramLog.h"
#include "ServiceOptions.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace ostrel;

TEST(ProgramLog, AFullLogBecomesTheNewestOfFiveOlderFilesAndANewOneBegins) {
    QTemporaryDir dir;
    const std::filesystem::path file = dir.path().toStdString() + "/ostrel.log";
    ProgramLog log(file, 300);
    for (int i = 0; i < 100; ++i) log.write(QStringLiteral("строка %1").arg(i));
    std::filesystem::path older = file;
    older += ".1";
    ASSERT_TRUE(std::filesystem::exists(older));
    EXPECT_LE(std::filesystem::file_size(file), 300u);
    EXPECT_LE(std::filesystem::file_size(older), 300u);
    EXPECT_TRUE(std::filesystem::exists(file.string() + ".5"));
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".6")) << "five old logs are kept";
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("строка 99\n"), std::string::npos);
}

// When the full log cannot be moved away (here a folder sits where the older log goes), it is emptied: the
// cap holds whatever happens.
TEST(ProgramLog, TheCapHoldsWhenTheRotationFails) {
    QTemporaryDir dir;
    const std::filesystem::path file = dir.path().toStdString() + "/ostrel.log";
    std::filesystem::create_directories(file.string() + ".1/in-the-way");
    ProgramLog log(file, 300);
    log.setOldLogs(1);
    for (int i = 0; i < 100; ++i) log.write(QStringLiteral("строка %1").arg(i));
    EXPECT_LE(std::filesystem::file_size(file), 300u);
}

TEST(ServiceOptions, OnlyAPrivateOptionFileIsRead) {
    QTemporaryDir dir;
    const std::filesystem::path file = dir.path().toStdString() + "/ostrel.cnf";
    std::ofstream(file) << "# Ostrel\nlogin=ostrel\npassword=se=cret\n";
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    ServiceLogin login;
    std::string error;
    EXPECT_FALSE(readOptionFile(file, login, error));
    EXPECT_NE(error.find("chmod 600"), std::string::npos) << error;
    EXPECT_TRUE(login.password.empty());

    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ASSERT_TRUE(readOptionFile(file, login, error)) << error;
    EXPECT_EQ(login.login, "ostrel");
    EXPECT_EQ(login.password, "se=cret");

    // A file the service cannot use whole is refused with its line, not half read.
    const struct {
        const char* text;
        const char* error;
    } refused[] = {
        {"[client]\nuser=ostrel\n", "line 1: unknown key ([client])"},
        {"login=ostrel\nuser = ostrel\n", "line 2: unknown key (user = ostrel)"},
        {"login=ostrel\npassword=\n", "line 2: no value (password=...)"},
        // Without a password the service would be refused by the database for ever.
        {"login=ostrel\n", "no password line (password=...)"},
        {"# nothing yet\n", "no password line (password=...)"},
    };
    for (const auto& c : refused) {
        std::ofstream(file) << c.text;
        ServiceLogin other;
        EXPECT_FALSE(readOptionFile(file, other, error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    std::ofstream(file) << "login = ostrel\npassword= secret\n";
    ASSERT_TRUE(readOptionFile(file, login, error)) << error;
    EXPECT_EQ(login.password, "secret");
    EXPECT_FALSE(readOptionFile(dir.path().toStdString(), login, error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;

    std::istringstream in("from stdin\r\nnext line\n");
    EXPECT_EQ(readPasswordLine(in), "from stdin");
}
