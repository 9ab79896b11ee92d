#pragma once
// Errors that come from the database server or the operating system arrive in English ("Is a directory",
// "Table 'kavrin.abons' doesn't exist"). The operator reads a Russian sentence first, saying what failed and
// what to do, and the original text after it for the administrator.
#include <QString>

namespace kavrin {

// A statement the database server refused or could not run. Texts that are already the client's own Russian
// messages ("Ошибка! ...", "Внимание! ...") are returned as they are.
QString databaseErrorText(const QString& original);

// A file or program operation that failed: `what` says in Russian what could not be done ("не удалось создать
// файл kavrin.sql"); `original` is the system's own text.
QString systemErrorText(const QString& what, const QString& original);

// A statement typed into the SQL console that the server refused: most often a typing mistake.
QString queryErrorText(const QString& original);

// A spreadsheet export that could not be written.
QString exportErrorText(const QString& original);

}  // namespace kavrin
