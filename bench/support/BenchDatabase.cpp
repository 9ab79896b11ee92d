/*
 * Connects the benchmarks to a local database server and builds a throwaway database from the
 * schema file. openServer adds the default QMYSQL connection as root and switches it to utf8mb4.
 * createSchemaDatabase then drops and recreates the named database on that connection, makes it
 * current, and sends the schema file to the server one statement at a time. Any failed step prints
 * the server's message and ends the process with code 2, so callers never see a half-built
 * database.
 */
#include "support/BenchDatabase.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

namespace kavrin::bench {

// Prints the server's error and at most the first 200 characters of the statement, then exits with
// 2, so a caller never continues after a failed exec.
static void run(QSqlQuery& q, const QString& sql) {
    if (!q.exec(sql)) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(q.lastError().text()), qPrintable(sql.left(200)));
        std::exit(2);
    }
}

QSqlDatabase openServer(int port, const QString& password) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"));
    db.setHostName(QStringLiteral("127.0.0.1"));
    db.setPort(port);
    db.setUserName(QStringLiteral("root"));
    db.setPassword(password);
    if (!db.open()) {
        std::fprintf(stderr, "cannot connect: %s\n", qPrintable(db.lastError().text()));
        std::exit(2);
    }
    QSqlQuery q(db);
    run(q, QStringLiteral("SET NAMES utf8mb4"));
    return db;
}

void createSchemaDatabase(QSqlDatabase db, const QString& name) {
    QSqlQuery q(db);
    run(q, QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
    run(q, QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4").arg(name));
    run(q, QStringLiteral("USE %1").arg(name));
    QFile schema(QStringLiteral(KAVRIN_SCHEMA_FILE));
    if (!schema.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", KAVRIN_SCHEMA_FILE);
        std::exit(2);
    }
    QString statement;
    QString delimiter = QStringLiteral(";");
    for (const QString& line : QString::fromUtf8(schema.readAll()).split(QLatin1Char('\n'))) {
        // Blank and "--" lines are skipped only between statements; once a statement has begun
        // they are kept as part of its text.
        if (statement.isEmpty() && (line.trimmed().isEmpty() || line.trimmed().startsWith(QLatin1String("--"))))
            continue;
        // "DELIMITER $$" as the database client knows it: the triggers' bodies hold ";" of their own.
        if (statement.isEmpty() && line.trimmed().startsWith(QLatin1String("DELIMITER "))) {
            // mid(10) drops the ten characters of "DELIMITER ", so "DELIMITER $$" makes "$$" the
            // terminator until another DELIMITER line changes it.
            delimiter = line.trimmed().mid(10).trimmed();
            continue;
        }
        statement += line + QLatin1Char('\n');
        if (line.trimmed().endsWith(delimiter)) {
            // The statement ends on the line whose trimmed text ends with the current delimiter,
            // and the delimiter is chopped before sending, e.g. "END$$" is sent as "END".
            statement = statement.trimmed().chopped(delimiter.size());
            run(q, statement);
            statement.clear();
        }
    }
}

}  // namespace kavrin::bench
