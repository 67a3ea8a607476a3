#pragma once
// The data layer of room tests: the players' account reads and writes (marks, hiding,
// collections, hand histories) and the rooms' own queries reach the real schema of the private
// MariaDB started by scripts/services.

#include <string>

namespace roomtest {

// Points the process's data layer at the services' game database, with the play-log and office
// databases of the schema; once per process, later calls answer as the first did. False, with
// the reason in *error, when the services are not reachable.
bool ConnectDataLayer(std::string* error);
// Runs `sql` through the data layer; the test fails when the statement does.
void DataLayerExec(const std::string& sql);
// The first column of the first row `sql` selects through the data layer; "" when none.
std::string DataLayerScalar(const std::string& sql);

}  // namespace roomtest
