#pragma once
// What the register benchmarks share: a statement that must succeed, and a generated register.
#include <QString>

namespace kavrin::bench {

// Runs a statement on the default connection; a failure ends the program with the server's message.
void run(const QString& sql);
// "64_1,64_2,...,64_64"
QString wordColumns();
// n subscribers numbered 7, 14, 21, ... with random words and balances; one in ten switched off, one in twenty
// on package priority (packages 1..3 exist). Replaces whatever abons and pakets held.
void generateRegister(int n);

}  // namespace kavrin::bench
