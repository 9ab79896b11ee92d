/*
 * Scans the script character by character, adding text to the current statement until the
 * delimiter appears outside quotes and comments. A DELIMITER line is recognised only at a line
 * start while the pending statement is blank, and changes the delimiter for the rest of the
 * script. Comments stay in the statement text; finish() drops statements holding nothing else.
 */
#include "schema/SqlScript.h"

#include <QRegularExpression>

namespace kavrin::schema {
namespace {

// Whether the text is only blanks and comments.
bool isEmptyStatement(const QString& text) {
    // Removes line comments, block comments and whitespace; what remains decides emptiness.
    static const QRegularExpression comments(QStringLiteral(R"((--[^\n]*|#[^\n]*|/\*.*?\*/|\s+))"),
                                             QRegularExpression::DotMatchesEverythingOption);
    QString rest = text;
    rest.remove(comments);
    return rest.isEmpty();
}

}  // namespace

QStringList splitSqlScript(const QString& script) {
    QStringList statements;
    QString delimiter = QStringLiteral(";");
    QString current;
    const auto finish = [&] {
        if (!isEmptyStatement(current)) statements << current.trimmed();
        current.clear();
    };
    int i = 0;
    const int n = int(script.size());
    bool lineStart = true;
    while (i < n) {
        if (lineStart) {
            // A DELIMITER line is the client's own command, never sent to the server.
            const int end = script.indexOf(u'\n', i) < 0 ? n : script.indexOf(u'\n', i);
            const QString line = script.mid(i, end - i).trimmed();
            // Inside a pending statement such a line stays text. Example: "DELIMITER $$" makes the
            // delimiter "$$".
            if (line.startsWith(QLatin1String("DELIMITER "), Qt::CaseInsensitive) && isEmptyStatement(current)) {
                delimiter = line.mid(10).trimmed();
                current.clear();
                i = end + 1;
                continue;
            }
            lineStart = false;
        }
        const QChar c = script[i];
        if (c == u'\'' || c == u'"' || c == u'`') {
            // A quoted text runs to its closing quote; a doubled quote or a backslash escape stays inside.
            int j = i + 1;
            while (j < n) {
                // A backslash skips the next character, except in backquoted names.
                if (script[j] == u'\\' && c != u'`') {
                    j += 2;
                    continue;
                }
                if (script[j] == c) {
                    if (j + 1 < n && script[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // An unclosed quote runs to the end of the script.
            current += script.mid(i, j + 1 - i);
            i = j + 1;
            continue;
        }
        // "--" is a comment only before a space or newline, so "a--b" stays. The newline itself is
        // left for the main loop, which then marks a line start.
        if ((c == u'-' && script.mid(i, 3) == QLatin1String("-- ")) || c == u'#' ||
            (c == u'-' && script.mid(i, 3) == QLatin1String("--\n"))) {
            const int end = script.indexOf(u'\n', i) < 0 ? n : script.indexOf(u'\n', i);
            current += script.mid(i, end - i);
            i = end;
            continue;
        }
        if (c == u'/' && i + 1 < n && script[i + 1] == u'*') {
            const int end = script.indexOf(QLatin1String("*/"), i + 2);
            const int stop = end < 0 ? n : end + 2;
            current += script.mid(i, stop - i);
            i = stop;
            continue;
        }
        // With "$$" in force, "END$$" ends the statement while a ";" in the body does not.
        if (script.mid(i, delimiter.size()) == delimiter) {
            finish();
            i += int(delimiter.size());
            continue;
        }
        current += c;
        if (c == u'\n') lineStart = true;
        ++i;
    }
    // Trailing text without a delimiter still becomes a statement.
    finish();
    return statements;
}

}  // namespace kavrin::schema
