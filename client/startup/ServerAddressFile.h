#pragma once
// kavrin.conf in the working folder: its first line is the address of the MySQL server. A missing file is
// created with the local address and a note for the administrator.
#include <QString>

namespace kavrin {

struct ServerAddress {
    QString host;              // the host the connection will use
    bool closeWindow = false;  // the address was wrong: the attempt is still made, then the main window closes
};

// What a missing kavrin.conf leads to: Kavrin makes it; a command-line program leaves no file where it is run.
enum class MissingFile { Create, UseLocalServer };

// Reads kavrin.conf in `folder` (creating it when missing, unless told not to) and shows the message for a
// wrong address, an unreadable file or a file that cannot be created. `designHost` is kept when the file cannot
// be created.
ServerAddress readServerAddress(const QString& folder, const QString& designHost = QStringLiteral("127.0.0.1"),
                                MissingFile missing = MissingFile::Create);

inline const QString kServerAddressFileName = QStringLiteral("kavrin.conf");
inline const QString kLocalServer = QStringLiteral("127.0.0.1");
inline const QString kWrongAddressMessage = QStringLiteral("Неправильно указан ip адрес в файле kavrin.conf!");
inline const QString kUnreadableConfMessage = QStringLiteral(
    "Ошибка! Неправильна конфигурация! Файл kavrin.conf пустой! Удалите этот файл и снова запустите программу.");
inline const QString kCannotCreateConfMessage = QStringLiteral("Ошибка при создании файла \"kavrin.conf\".");

}  // namespace kavrin
