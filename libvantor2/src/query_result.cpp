/*
 * Stores query rows as strings and hands out single fields, converted to numbers on request. The
 * getters all end in Item, which checks the bounds; those that take a name first look up its index
 * with IndexOf.
 */
#include "vantor2/query_result.h"

#include <cstdlib>
#include <stdexcept>

void QueryResult::AddRow(DBWrapper::row_t row) {
  recordset_.push_back(std::move(row));
  ++affected_rows_;
}

const std::string& QueryResult::Item(unsigned long row, unsigned int index) const {
  // The row is tested before recordset_[row] is touched, and the row's own length counts too, as
  // it may be shorter than fieldtype_.
  if (row >= recordset_.size() || index >= fieldtype_.size() || index >= recordset_[row].size()) {
    throw std::out_of_range("ASSERT(recordset_.size() <= row || fieldtype_.size() <= index) ");
  }
  return recordset_[row][index];
}

unsigned int QueryResult::IndexOf(const std::string& fieldname) const {
  // With duplicate field names the first one wins.
  for (const DBWrapper::typeset_t& field : fieldtype_) {
    if (field.name_ == fieldname) return field.index_;
  }
  throw std::logic_error("not find: " + fieldname);
}

std::string QueryResult::GetItemString(unsigned long row, unsigned int index) {
  return Item(row, index);
}

std::string QueryResult::GetItemString(unsigned long row, const std::string& fieldname) {
  return Item(row, IndexOf(fieldname));
}

double QueryResult::GetItemDouble(unsigned long row, unsigned int index) {
  return std::strtod(Item(row, index).c_str(), nullptr);
}

double QueryResult::GetItemDouble(unsigned long row, const std::string& fieldname) {
  return GetItemDouble(row, IndexOf(fieldname));
}

long QueryResult::GetItemLong(unsigned long row, unsigned int index) {
  // Text with no leading number gives 0, and "12abc" gives 12.
  return std::strtol(Item(row, index).c_str(), nullptr, 10);
}

long QueryResult::GetItemLong(unsigned long row, const std::string& fieldname) {
  return GetItemLong(row, IndexOf(fieldname));
}
