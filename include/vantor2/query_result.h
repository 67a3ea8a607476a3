#pragma once
// The rows of a MySQL query, held as text and converted when read.

#include <cstddef>
#include <string>
#include <vector>

#include "vantor2/db_wrapper.h"

class IQueryResult {
 public:
  virtual ~IQueryResult() = default;

  // Number of rows, over every result set of the query text.
  virtual size_t RowCount() = 0;

  // Readers by row and column position or column name. A row or column out of range
  // throws std::out_of_range; a name no column carries throws std::logic_error ("not
  // find: " and the name). Double and long values convert as strtod and strtol do (0 when
  // nothing converts); an SQL NULL reads as "", 0 and 0.0.
  virtual std::string GetItemString(unsigned long row, unsigned int index) = 0;
  virtual std::string GetItemString(unsigned long row, const std::string& fieldname) = 0;
  virtual double GetItemDouble(unsigned long row, unsigned int index) = 0;
  virtual double GetItemDouble(unsigned long row, const std::string& fieldname) = 0;
  virtual long GetItemLong(unsigned long row, unsigned int index) = 0;
  virtual long GetItemLong(unsigned long row, const std::string& fieldname) = 0;
};

class QueryResult : public IQueryResult {
 public:
  size_t RowCount() override { return affected_rows_; }
  std::string GetItemString(unsigned long row, unsigned int index) override;
  std::string GetItemString(unsigned long row, const std::string& fieldname) override;
  double GetItemDouble(unsigned long row, unsigned int index) override;
  double GetItemDouble(unsigned long row, const std::string& fieldname) override;
  long GetItemLong(unsigned long row, unsigned int index) override;
  long GetItemLong(unsigned long row, const std::string& fieldname) override;

  // Filled by DBWrapper::Query: descriptions in order of arrival, then the rows.
  void AddField(DBWrapper::typeset_t field) { fieldtype_.push_back(std::move(field)); }
  size_t FieldCount() const { return fieldtype_.size(); }
  void AddRow(DBWrapper::row_t row);

 private:
  const std::string& Item(unsigned long row, unsigned int index) const;
  unsigned int IndexOf(const std::string& fieldname) const;

  size_t affected_rows_ = 0;
  DBWrapper::field_t fieldtype_;
  std::vector<DBWrapper::row_t> recordset_;
};
