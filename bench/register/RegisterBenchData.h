#pragma once
// What the register benchmarks share: a statement that must succeed, and a generated register.
#include <QString>
#include <QStringList>

namespace kavrin::bench {

// The command line of the register benchmarks: [--port N] [--password P] [--runs N].
struct Options {
    int port = 3306;
    QString password = QStringLiteral("kavrin");
    int runs = 3;
};
Options parseOptions(const QStringList& args, int defaultRuns);
// Connects the default connection and makes `database` anew from sql/schema.sql; a failure ends the program.
void connectAndCreate(const Options& o, const QString& database);

// Runs a statement on the default connection; a failure ends the program with the server's message.
void run(const QString& sql);
// "64_1,64_2,...,64_64"
QString wordColumns();
// n subscribers numbered 7, 14, 21, ... with random words and balances; one in ten switched off, one in twenty
// on package priority (packages 1..3 exist). Replaces whatever abons and pakets held.
void generateRegister(int n);

}  // namespace kavrin::bench
