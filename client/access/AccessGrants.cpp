#include "access/AccessGrants.h"

#include "access/AccessSql.h"
#include "data/Sql.h"

namespace kavrin::access {
namespace {

const QString kCashier = QStringLiteral("kavrin_cashier");
const QString kOperator = QStringLiteral("kavrin_operator");
const QString kAdmin = QStringLiteral("kavrin_admin");
const QString kCharge = QStringLiteral("kavrin_charge");
const QString kOstrel = QStringLiteral("kavrin_ostrel");

struct Grant {
    QString role;
    QString privileges;
    QString object;  // a table of `kavrin`, or "kavrin.*", "*.*", "PROCEDURE ..." as written after ON
};

std::vector<Grant> layeredGrants();

// What every desk reads: the register, its catalogues, the journal and the reports.
const QStringList kReadTables = {
    QStringLiteral("abons"),           QStringLiteral("abons_deleted"), QStringLiteral("street"),
    QStringLiteral("kanals"),          QStringLiteral("pakets"),        QStringLiteral("svobodnie_mesta"),
    QStringLiteral("zadaniya"),        QStringLiteral("prihod_rashod"), QStringLiteral("tip_operaciy_money"),
    QStringLiteral("tmp_ot4et"),       QStringLiteral("spisanie"),      QStringLiteral("config"),
    QStringLiteral("ostrel_state"),  // the head-end side on the status bar
    QStringLiteral("ostrel_lease"),  // which task server holds the queue; read by the backup's dump too
};

// The payment side: tables a cashier reads and adds rows to (money in, through the dialog or the payments
// import). A new table of payments is one line here.
const QStringList kPaymentTables = {
    QStringLiteral("prihod_rashod"),
    QStringLiteral("payment_imports"),
    QStringLiteral("unmatched_payments"),
};

// A balance change and what it may set off (a subscriber switched on or off queues a task and takes or frees a
// slot); the charge and the cashier need no more of the register than this.
const std::vector<Grant> kBalanceGrants = {
    {{}, QStringLiteral("UPDATE (`money`, `lock`)"), QStringLiteral("abons")},
    {{}, QStringLiteral("INSERT"), QStringLiteral("zadaniya")},
    {{}, QStringLiteral("UPDATE"), QStringLiteral("svobodnie_mesta")},
};

// Each role holds its grants itself, the operator the cashier's too and the administrator both: a role granted to
// a role would need the admin option on it, which only the account that created the role holds.
std::vector<Grant> grants() {
    std::vector<Grant> layered = layeredGrants();
    std::vector<Grant> g;
    for (const Grant& x : layered) {
        g.push_back(x);
        if (x.role == kCashier) {
            g.push_back({kOperator, x.privileges, x.object});
            g.push_back({kAdmin, x.privileges, x.object});
        } else if (x.role == kOperator) {
            g.push_back({kAdmin, x.privileges, x.object});
        }
    }
    return g;
}

std::vector<Grant> layeredGrants() {
    std::vector<Grant> g;
    for (const QString& role : {kCashier, kCharge}) {
        for (const QString& t : kReadTables) g.push_back({role, QStringLiteral("SELECT"), t});
        for (const QString& t : kPaymentTables) g.push_back({role, QStringLiteral("SELECT, INSERT"), t});
        for (const Grant& b : kBalanceGrants) g.push_back({role, b.privileges, b.object});
    }
    // The payments import books its batches through the procedure that writes their audit rows itself.
    g.push_back({kCashier, QStringLiteral("EXECUTE"), QStringLiteral("PROCEDURE `kavrin`.`kavrin_book_payments`")});
    // The journal screen rewrites the names of the two operations.
    g.push_back({kCashier, QStringLiteral("INSERT, DELETE"), QStringLiteral("tip_operaciy_money")});
    // A payments import's record counts its lines as they are booked; an unmatched payment is assigned or dropped.
    for (const QString& t : {QStringLiteral("payment_imports"), QStringLiteral("unmatched_payments")})
        g.push_back({kCashier, QStringLiteral("UPDATE"), t});

    // The register's edits, renumbering, imports of new and changed subscribers, debits.
    for (const QString& t : {QStringLiteral("abons"), QStringLiteral("street")})
        g.push_back({kOperator, QStringLiteral("INSERT, UPDATE, DELETE"), t});
    g.push_back({kOperator, QStringLiteral("INSERT, UPDATE"), QStringLiteral("svobodnie_mesta")});
    g.push_back({kOperator, QStringLiteral("INSERT"), QStringLiteral("abons_deleted")});
    // The modify import sends its edits through the procedure that writes their audit rows itself.
    g.push_back({kOperator, QStringLiteral("EXECUTE"), QStringLiteral("PROCEDURE `kavrin`.`kavrin_edit_subscribers`")});

    // Everything else of `kavrin` but rewriting the audit trail; accounts; the backup.
    for (const QString& t : {QStringLiteral("pakets"), QStringLiteral("kanals"), QStringLiteral("config"),
                             QStringLiteral("spisanie"), QStringLiteral("prihod_rashod"), QStringLiteral("tmp_ot4et"),
                             QStringLiteral("abons_deleted"), QStringLiteral("tip_operaciy_money"),
                             QStringLiteral("svobodnie_mesta"), QStringLiteral("zadaniya")})
        g.push_back({kAdmin, QStringLiteral("INSERT, UPDATE, DELETE"), t});  // the reload empties the queue and slots
    g.push_back({kAdmin, QStringLiteral("DROP"), QStringLiteral("tmp_ot4et")});  // TRUNCATE of the charge report
    g.push_back({kAdmin, QStringLiteral("SELECT, INSERT"), QStringLiteral("audit")});
    g.push_back({kAdmin, QStringLiteral("SELECT, INSERT, DELETE"), QStringLiteral("audit_pause")});
    g.push_back({kAdmin, QStringLiteral("SELECT"), QStringLiteral("kavrin_accounts")});
    g.push_back({kAdmin, QStringLiteral("EXECUTE"), QStringLiteral("PROCEDURE `kavrin`.`kavrin_account`")});
    g.push_back({kAdmin, QStringLiteral("LOCK TABLES, SHOW VIEW"), QStringLiteral("kavrin.*")});  // the backup's dump
    // The charging pass's batch table. Only the roles that may pause the trail get temporary tables: a temporary
    // table named like one of `kavrin` hides it from the triggers too (an `audit_pause` of one's own would pause
    // them, an `audit` of one's own would take their rows).
    g.push_back({kAdmin, QStringLiteral("CREATE TEMPORARY TABLES"), QStringLiteral("kavrin.*")});

    // The daily charge: the report, the charging mark, its summary row in the trail, the pause of the triggers.
    // After the pass it reloads the register's slots and tasks, as an administrator's reload does.
    for (const QString& t : {QStringLiteral("svobodnie_mesta"), QStringLiteral("zadaniya")})
        g.push_back({kCharge, QStringLiteral("INSERT, UPDATE, DELETE"), t});
    g.push_back({kCharge, QStringLiteral("INSERT, DELETE, DROP"), QStringLiteral("tmp_ot4et")});
    g.push_back({kCharge, QStringLiteral("INSERT"), QStringLiteral("spisanie")});
    g.push_back({kCharge, QStringLiteral("SELECT, INSERT"), QStringLiteral("audit")});
    g.push_back({kCharge, QStringLiteral("SELECT, INSERT, DELETE"), QStringLiteral("audit_pause")});
    g.push_back({kCharge, QStringLiteral("LOCK TABLES, SHOW VIEW"), QStringLiteral("kavrin.*")});
    g.push_back({kCharge, QStringLiteral("CREATE TEMPORARY TABLES"), QStringLiteral("kavrin.*")});

    // The task server: reads and deletes delivered tasks, keeps its own state (a table it makes when missing;
    // CREATE also lets the grant be given before the table exists).
    g.push_back({kOstrel, QStringLiteral("SELECT, DELETE"), QStringLiteral("zadaniya")});
    g.push_back({kOstrel, QStringLiteral("SELECT, INSERT, UPDATE, DELETE, CREATE"), QStringLiteral("ostrel_state")});
    // The lease that makes it the one server carrying out the queue (row 1 made again when missing).
    g.push_back({kOstrel, QStringLiteral("SELECT, INSERT, UPDATE"), QStringLiteral("ostrel_lease")});
    return g;
}

QString onClause(const QString& object) {
    if (object.contains(u'.') || object.startsWith(QLatin1String("PROCEDURE"))) return object;
    return QStringLiteral("`kavrin`.`%1`").arg(object);
}

}  // namespace

const std::vector<RoleName>& roles() {
    static const std::vector<RoleName> list = {
        {QStringLiteral("cashier"), kCashier}, {QStringLiteral("operator"), kOperator},
        {QStringLiteral("admin"), kAdmin},     {QStringLiteral("charge"), kCharge},
        {QStringLiteral("ostrel"), kOstrel},
    };
    return list;
}

QString roleFor(const QString& word) {
    for (const RoleName& r : roles())
        if (r.word == word || r.role == word) return r.role;
    return {};
}

QStringList roleSetupStatements() {
    QStringList s;
    QStringList quotedRoles;
    for (const RoleName& r : roles()) {
        s << QStringLiteral("CREATE ROLE IF NOT EXISTS `%1`").arg(r.role);
        quotedRoles << u'\'' + r.role + u'\'';
    }
    // Each role holds exactly the set below: a right an older set gave and this one does not goes too.
    for (const RoleName& r : roles()) s << QStringLiteral("REVOKE ALL PRIVILEGES, GRANT OPTION FROM `%1`").arg(r.role);
    // The view and the procedure before the grants that name them.
    s << access_sql::createAccountsView;
    s << access_sql::createAccountProcedure.arg(QStringLiteral("kavrin grants 0"), quotedRoles.join(QStringLiteral(", ")));
    s << access_sql::createCashierCheck << access_sql::createBalanceGuard << access_sql::createJournalGuard;
    for (const Grant& g : grants())
        s << QStringLiteral("GRANT %1 ON %2 TO `%3`").arg(g.privileges, onClause(g.object), g.role);
    // Last, so that a set-up cut short is made again by the next superuser session. The procedure is made again
    // rather than altered: a cluster does not pass ALTER PROCEDURE on to the other nodes, whose sessions would
    // then find the old version and make the whole set again, holding up every node's work each time.
    s << access_sql::createAccountProcedure.arg(access_sql::grantsVersion, quotedRoles.join(QStringLiteral(", ")));
    return s;
}

bool sessionIsSuperuser() { return scalarSql(access_sql::selectSuperuser).toInt() > 0; }

void upgrade(const std::function<QSqlQuery(const QString&)>& run) {
    QSqlQuery version = run(access_sql::selectGrantsVersion);
    if (version.next() && version.value(0).toString() == access_sql::grantsVersion) return;
    for (const QString& statement : roleSetupStatements()) run(statement);
}

}  // namespace kavrin::access
