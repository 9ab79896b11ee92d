#pragma once
// Several database servers for Ostrel (the nodes of a cluster): besides the data source "Kavrin_MySQL",
// the data sources "Kavrin_MySQL_2", "Kavrin_MySQL_3", ... (as many as are defined, up to nine) are tried in
// order, starting after the one used last when the connection was lost. A cluster node that is not synced is
// passed over; on a node the session's reads wait for the cluster's latest commits.
#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

namespace ostrel {

// `first` and its numbered followers: first, first_2, ... first_9.
std::vector<std::string> dataSourceNames(const std::string& first);

// Whether the connection's server may be worked on (not a cluster node, or a synced one); sets up the
// session's causal reads on a cluster node. False with `why` said when not.
bool readyForWork(SQLHDBC connection, std::string* why);

// A statement refused for a reason that passes (deadlock or certification conflict, lock wait time-out, a
// cluster node not ready): worth doing again after a short pause.
bool passingRefusal(SQLHSTMT statement);

// The pause before try `attempt` (1-based) of a refused statement: growing, with jitter.
void pauseBeforeRetry(int attempt);

}  // namespace ostrel
