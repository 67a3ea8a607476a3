/*
 * Fetches sections and attributes for the configuration readers and turns a missing required one
 * into an exception with a readable message.
 */
#include "Common/CfgReader/xml_attributes.h"

#include <stdexcept>

#include "Common/helper.h"
#include "vantor2/configure.h"

namespace cfgreader {

const TiXmlElement* RequiredSection(const Configure& cfg, const std::string& name,
                                    const char* failure) {
  const TiXmlElement* section = cfg.GetElement(name);
  if (section == nullptr) throw std::invalid_argument(failure);
  return section;
}

std::string RequiredText(const TiXmlElement& row, const char* name) {
  const char* text = row.Attribute(name);
  if (text == nullptr) {
    // Value() is the element's own name, so the message reads like "a item row has no weekday".
    throw std::invalid_argument(std::string("a ") + row.Value() + " row has no " + name);
  }
  return text;
}

int RequiredInt(const TiXmlElement& row, const char* name) { return STOI(RequiredText(row, name)); }

int OptionalInt(const TiXmlElement& row, const char* name, int fallback) {
  const char* text = row.Attribute(name);
  // The fallback stands in for a missing attribute only; one that is present but has no digits
  // reads 0.
  return text == nullptr ? fallback : STOI(text);
}

}  // namespace cfgreader
