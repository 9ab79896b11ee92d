#pragma once
// The frame of a stored procedure that pauses the row triggers for its own statements and writes the audit rows
// itself (the payments' booking, the modify import's edits): the session's pause state kept on entry; on any
// failure everything since the procedure's savepoint rolled back, its own pause taken back and the error passed
// on; the pause; and at the end the pause taken back and the savepoint released.
#include <QString>

namespace kavrin::audit {

// From "BEGIN" to the end of the failure handler; `declarations` are the procedure's own DECLARE lines.
QString pausingProcedureStart(const QString& savepoint, const QString& declarations);
// The pause of the row triggers, once the procedure has checked its input and taken its savepoint.
QString pauseTriggers();
// The pause taken back, the savepoint released, "END".
QString pausingProcedureEnd(const QString& savepoint);

}  // namespace kavrin::audit
