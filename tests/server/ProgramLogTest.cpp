// The program log's size cap with its rotations, the rejected-tasks log that keeps every record, and the
// service's private option file.
#include "ProgramLog.h"
#include "RejectedTasks.h"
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

// Set-aside tasks exist nowhere else: however many come, the rejected-tasks log keeps every one. A full file
// becomes the next numbered one (.1 the oldest), none is ever removed, and a file that cannot be moved aside
// grows past its cap rather than lose a record.
TEST(RejectedTasks, EveryRecordSurvivesTheRotations) {
    QTemporaryDir dir;
    const std::filesystem::path file = dir.path().toStdString() + "/ostrel-rejected.log";
    constexpr int kTasks = 400;
    const auto write = [&](int from, int to) {
        for (int id = from; id <= to; ++id) {
            TaskRow task;
            task.columns = {{"id", std::to_string(id)}, {"n_mesta", "0"}, {"balans", std::string(100, '7')}};
            std::string error;
            ASSERT_TRUE(writeRejectedTask(file, task, "номер места 0 меньше 1", error, 2048)) << error;
        }
    };
    write(1, kTasks / 2);
    // Something in the way of the next number: the rotation goes past it.
    const int next = [&] {
        int n = 1;
        while (std::filesystem::exists(file.string() + "." + std::to_string(n))) ++n;
        return n;
    }();
    std::filesystem::create_directory(file.string() + "." + std::to_string(next));
    write(kTasks / 2 + 1, kTasks);

    std::vector<int> ids;
    const auto readIds = [&](const std::filesystem::path& f) {
        std::ifstream in(f);
        for (std::string line; std::getline(in, line);) {
            const auto at = line.find("| id=");
            ASSERT_NE(at, std::string::npos) << line;
            ids.push_back(std::stoi(line.substr(at + 5)));
        }
    };
    for (int n = 1; std::filesystem::exists(file.string() + "." + std::to_string(n)) || n <= next; ++n)
        if (std::filesystem::is_regular_file(file.string() + "." + std::to_string(n))) readIds(file.string() + "." + std::to_string(n));
    readIds(file);
    std::vector<int> expected(kTasks);
    for (int i = 0; i < kTasks; ++i) expected[i] = i + 1;
    EXPECT_EQ(ids, expected) << "every record once, the oldest file first";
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
