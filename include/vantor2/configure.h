#pragma once
// An XML configuration file with an optional global fallback file.
//
// A configuration file is an XML document whose root has one child element per group
// of settings; a setting is an attribute of such a child. The root's child "GLOBAL"
// with the attribute "PATH" names a second, global file: a lookup that does not find a
// setting in the loaded file looks in the global file.

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TiXmlDocument;
class TiXmlElement;

class Configure {
 public:
  using key_value_type = std::map<std::string, std::string>;  // attribute name -> value
  using KeySet_type = std::vector<key_value_type>;

  Configure();
  virtual ~Configure();
  Configure(const Configure&) = delete;
  Configure& operator=(const Configure&) = delete;

  // Loads `file_path` and, when it names one, the global file. Returns 0 on success
  // (with or without a global file), -1 when the file cannot be read or parsed, -2 when
  // it has no root element, -3 when the global file cannot be read or parsed (the
  // loaded file then still serves lookups on its own). Failures are logged.
  int32_t Load(const std::string& file_path);

  // Reads the attribute `attr` of the first root child named `key`: loaded file first,
  // then the global file. True when found and parsed, with the value in `v`. Numbers
  // and flags are read as from an input string stream (leading blanks skipped, text
  // after the number ignored; a flag must read as 0 or 1). A value that does not parse
  // counts as absent in that file; `v` then keeps what the failed read stored in it
  // (0 for a number without digits). An absent setting leaves `v` untouched.
  bool getConfig(const std::string& key, const std::string& attr, std::string& v) const;
  bool getConfig(const std::string& key, const std::string& attr, int& v) const;
  bool getConfig(const std::string& key, const std::string& attr, long& v) const;
  bool getConfig(const std::string& key, const std::string& attr, bool& v) const;

  // The same lookup under `cfg` alone (its first child named `key`); false when `cfg` is
  // null.
  static bool getConfig(const TiXmlElement* cfg, const std::string& key, const std::string& attr,
                        std::string& v);
  static bool getConfig(const TiXmlElement* cfg, const std::string& key, const std::string& attr,
                        int& v);
  static bool getConfig(const TiXmlElement* cfg, const std::string& key, const std::string& attr,
                        long& v);
  static bool getConfig(const TiXmlElement* cfg, const std::string& key, const std::string& attr,
                        bool& v);

  // The first root child named `name` of the loaded file (of the global file only when
  // no file is loaded), or null. Owned by this object; valid until the next Load/Update.
  TiXmlElement* GetElement(const std::string& name) const;

  // Appends one name->value map per child element of the section `key` (document
  // order) to `attribute_set`, which is not cleared. False when the section is absent.
  bool getConfig(const std::string& key, KeySet_type& attribute_set) const;

  // Reloads both files from the last loaded path into new documents; only when all of
  // them load are the old ones replaced and the listeners run, in registration order.
  // Returns 0, or -1/-2/-3 as Load does, keeping the old documents.
  int32_t Update();

  // Adds a function that Update runs after installing new documents.
  void RegisterListener(std::function<void()> listener);

 private:
  // Root of the loaded file, or null when none is loaded.
  const TiXmlElement* PrivateRoot() const;
  const TiXmlElement* GlobalRoot() const;
  template <typename T>
  bool Lookup(const std::string& key, const std::string& attr, T& v) const;

  std::string xml_path_;
  std::unique_ptr<TiXmlDocument> privatecfg_;
  std::unique_ptr<TiXmlDocument> globalcfg_;
  std::list<std::function<void()>> listeners_;
};
