#pragma once
// Stored procedures of the game database copied into a test's private database, beside the
// copies of the tables they change (CREATE TABLE ... LIKE copies no procedure): a call there
// then changes the private tables, as the call in the game database changes the game's.

#include <string>

namespace testsupport {

// A query whose one value is the statement that makes procedure `name` of database `from` in
// database `into` (replacing one of that name there), built from the server's own copy of its
// parameters and body: run the query, then the statement it answers ("" when `from` has no
// such procedure). The names are the tests' own, never outside text.
inline std::string ProcedureCopyQuery(const std::string& into, const std::string& from,
                                      const std::string& name) {
  return "SELECT CONCAT('CREATE OR REPLACE PROCEDURE `" + into +
         "`.`', `name`, '`(', `param_list`, ') ', `body`) FROM `mysql`.`proc` WHERE `db` = '" +
         from + "' AND `name` = '" + name + "' AND `type` = 'PROCEDURE'";
}

}  // namespace testsupport
