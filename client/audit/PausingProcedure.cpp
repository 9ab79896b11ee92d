/*
 * Builds the SQL text that each generated self-auditing procedure is framed with: the start, the
 * pause placed after the input checks and the savepoint, and the end. The start declares
 * was_paused and flag_before, which the failure handler and the end both read. The start must
 * therefore open the body, the end must close it, and both must be given the same savepoint name.
 */
#include "audit/PausingProcedure.h"

#include "audit/AuditSql.h"

namespace kavrin::audit {

// was_paused notes whether the session was already marked on entry, so that an inner call never
// removes an outer mark. The procedure's own declarations go before the handler, as variable
// DECLAREs must.
QString pausingProcedureStart(const QString& savepoint, const QString& declarations) {
    return QStringLiteral("BEGIN\n") +
           QStringLiteral("DECLARE was_paused BOOLEAN DEFAULT ") + audit_sql::pausedHere + QStringLiteral(";\n") +
           QStringLiteral("DECLARE flag_before TEXT DEFAULT @kavrin_audit_bulk;\n") + declarations +
           // All or nothing, and the pause gone with whatever failed; the caller sees its error.
           QStringLiteral("DECLARE EXIT HANDLER FOR SQLEXCEPTION BEGIN\n"
                          "BEGIN\n"
                          "DECLARE CONTINUE HANDLER FOR SQLEXCEPTION BEGIN END;\n"
                          "ROLLBACK TO SAVEPOINT %1;\n"
                          "RELEASE SAVEPOINT %1;\n")
               .arg(savepoint) +
           audit_sql::resumeUnlessPausedBefore +
           QStringLiteral("END;\n"
                          "SET @kavrin_audit_bulk = flag_before;\n"
                          "RESIGNAL;\n"
                          "END;\n");
}

// REPLACE rather than INSERT, so a row left by an outer mark does not fail on the duplicate key.
QString pauseTriggers() { return audit_sql::pauseRow + QStringLiteral(";\n") + audit_sql::pause + QStringLiteral(";\n"); }

// Restores the variable to its value on entry, not NULL, so that an outer procedure's flag
// survives.
QString pausingProcedureEnd(const QString& savepoint) {
    return audit_sql::resumeUnlessPausedBefore + QStringLiteral("SET @kavrin_audit_bulk = flag_before;\n"
                                                                "RELEASE SAVEPOINT %1;\n"
                                                                "END")
                                                     .arg(savepoint);
}

}  // namespace kavrin::audit
