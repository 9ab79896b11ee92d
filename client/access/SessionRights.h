#pragma once
// What the person logged in may do, read once from the roles of the session, so that the screens offer only
// that. The database decides in the end: a screen that offers too much still gets the refusal.
#include <QString>

namespace kavrin::access {

enum class Right {
    TakePayment,     // money in: the money dialog, the payments import
    EditRegister,    // subscribers, their channels and packages, streets, the new/modify imports, debits
    Administer,      // settings, packages, channels, scrambling map, reload, backup, charging by hand,
                     // console writes, the change journal, accounts
    Charge,          // the charging pass (the daily charge or an administrator)
};

class SessionRights {
public:
    // Reads the session's roles from the database (the superuser may do everything).
    static SessionRights read();
    static SessionRights everything();

    bool may(Right r) const;
    // "администратор", "оператор", "кассир", ... for the status line.
    QString roleWords() const;

private:
    int level_ = 0;  // 0 none, 1 cashier, 2 operator, 3 admin, 4 superuser
    bool charge_ = false;
};

// The rights of the client's session (set at log-in; everything until then, as before roles existed).
const SessionRights& currentRights();
void setCurrentRights(const SessionRights& rights);

}  // namespace kavrin::access
