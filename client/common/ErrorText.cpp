/*
 * Builds the operator's Russian error texts: each function puts first a sentence saying what
 * failed and what to do, and withOriginal adds the system's own text after a blank line.
 * databaseErrorText asks refusalText first, so a rights refusal replaces the generic database
 * sentence and drops the original.
 */
#include "common/ErrorText.h"

#include "common/Refusals.h"

namespace kavrin {

namespace {

bool isOwnMessage(const QString& text) {
    return text.startsWith(u"Ошибка!") || text.startsWith(u"Внимание!");
}

QString withOriginal(const QString& sentence, const QString& original) {
    // A blank or whitespace-only original adds nothing and leaves the sentence alone.
    const QString detail = original.trimmed();
    return detail.isEmpty() ? sentence : sentence + QStringLiteral("\n\nСообщение системы: ") + detail;
}

}  // namespace

QString databaseErrorText(const QString& original) {
    if (const QString refused = access::refusalText(original); !refused.isEmpty()) return refused;
    // Messages the client has already formed pass through unchanged, without a second prefix.
    if (isOwnMessage(original)) return original;
    return withOriginal(QStringLiteral("Ошибка! Сервер базы данных не выполнил операцию. "
                                       "Проверьте связь с сервером MySQL и повторите действие; если ошибка "
                                       "повторится, сообщите администратору."),
                        original);
}

QString systemErrorText(const QString& what, const QString& original) {
    QString sentence = what;
    // Only the first letter is capitalised, since `what` starts mid-sentence: "не удалось создать
    // файл" becomes "Ошибка! Не удалось создать файл. Проверьте...".
    if (!sentence.isEmpty()) sentence[0] = sentence[0].toUpper();
    return withOriginal(QStringLiteral("Ошибка! ") + sentence +
                            QStringLiteral(". Проверьте, что путь указан верно, диск доступен и у программы есть права "
                                           "на запись, и повторите действие."),
                        original);
}

QString queryErrorText(const QString& original) {
    return withOriginal(QStringLiteral("Ошибка! Сервер базы данных не выполнил запрос. Проверьте текст запроса: имена "
                                       "таблиц и полей, кавычки, запятые и скобки."),
                        original);
}

QString exportErrorText(const QString& original) {
    return systemErrorText(QStringLiteral("не удалось сохранить таблицу в файл"), original);
}

}  // namespace kavrin
