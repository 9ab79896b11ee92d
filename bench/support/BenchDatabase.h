#pragma once
#include <QSqlDatabase>
#include <QString>

namespace kavrin::bench {

// The default connection to the server on 127.0.0.1:`port` as root, in utf8mb4; ends the program when it
// cannot connect.
QSqlDatabase openServer(int port, const QString& password);

// Drops the database `name`, creates it anew from sql/schema.sql and makes it the current database of `db`,
// so a benchmark never touches `kavrin`. A failed statement ends the program with the server's message.
void createSchemaDatabase(QSqlDatabase db, const QString& name);

}  // namespace kavrin::bench
