#pragma once
// Reading the sections and rows of a configuration file for the configuration readers.
// A required piece that is missing is a configuration error: it throws
// std::invalid_argument, which the configuration load reports and survives.

#include <tinyxml.h>

#include <string>

class Configure;

namespace cfgreader {

// The root child `name` of `cfg`'s own file; throws `failure` when it is absent. Owned
// by `cfg`.
const TiXmlElement* RequiredSection(const Configure& cfg, const std::string& name,
                                    const char* failure);

// The child elements of a section in document order, whatever their names:
// for (const TiXmlElement& row : Rows(section)).
class Rows {
 public:
  explicit Rows(const TiXmlElement* section) : section_(section) {}
  class iterator {
   public:
    explicit iterator(const TiXmlElement* row) : row_(row) {}
    const TiXmlElement& operator*() const { return *row_; }
    iterator& operator++() {
      row_ = row_->NextSiblingElement();
      return *this;
    }
    bool operator!=(const iterator& other) const { return row_ != other.row_; }

   private:
    const TiXmlElement* row_;
  };
  iterator begin() const { return iterator(section_->FirstChildElement()); }
  iterator end() const { return iterator(nullptr); }

 private:
  const TiXmlElement* section_;
};

// The text of the attribute `name` of a row; throws when the row lacks it.
std::string RequiredText(const TiXmlElement& row, const char* name);

// The leading decimal integer of the attribute `name` of a row (0 when the text has no
// digits or the number does not fit an int); throws when the row lacks it.
int RequiredInt(const TiXmlElement& row, const char* name);

// The same, `fallback` when the row lacks the attribute.
int OptionalInt(const TiXmlElement& row, const char* name, int fallback);

}  // namespace cfgreader
