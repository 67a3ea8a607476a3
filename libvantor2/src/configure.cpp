/*
 * Answers configuration lookups from a private XML file and from a global one that the private
 * file may name. A lookup takes an element directly below the root and one of its attributes,
 * tries the private document first and converts the text to the caller's type. Load parses into
 * the documents in use, while Update re-reads the path Load stored, swaps in fresh documents and
 * then runs the listeners. No lock is taken, so a reload must not overlap lookups on other
 * threads.
 */
#include "vantor2/configure.h"

#include <glog/logging.h>
#include <tinyxml.h>

#include <sstream>

namespace {

// Extraction as from a standard input stream: what a failed read stores stays in `v`.
template <typename T>
bool ParseValue(const char* text, T& v) {
  // Reads a leading value and ignores the rest: for an int, "12abc" gives 12 and true, while "abc"
  // stores 0 and gives false. A bool is read as a number, so "1" works and "true" fails.
  std::istringstream in(text);
  in >> v;
  return !in.fail();
}

// Chosen over the template for strings, because a stream read would stop at the first space.
bool ParseValue(const char* text, std::string& v) {
  v = text;
  return true;
}

const TiXmlElement* RootOf(const std::unique_ptr<TiXmlDocument>& doc) {
  return doc ? doc->RootElement() : nullptr;
}

// The file named by the root's GLOBAL/PATH, or null when it names none.
const char* GlobalPathOf(const TiXmlElement* root) {
  const TiXmlElement* global = root->FirstChildElement("GLOBAL");
  return global ? global->Attribute("PATH") : nullptr;
}

template <typename T>
bool LookupIn(const TiXmlElement* cfg, const std::string& key, const std::string& attr, T& v) {
  // A missing root, element or attribute leaves `v` untouched. Only the first child named `key` is
  // looked at.
  if (cfg == nullptr) return false;
  const TiXmlElement* element = cfg->FirstChildElement(key);
  if (element == nullptr) return false;
  const char* text = element->Attribute(attr.c_str());
  return text != nullptr && ParseValue(text, v);
}

}  // namespace

Configure::Configure() = default;
Configure::~Configure() = default;

int32_t Configure::Load(const std::string& file_path) {
  // Stored before parsing, so Update can retry the path after a failed Load.
  xml_path_ = file_path;
  if (!privatecfg_) privatecfg_ = std::make_unique<TiXmlDocument>();
  if (!privatecfg_->LoadFile(file_path)) {
    privatecfg_->Clear();  // a half-parsed document must not answer lookups
    LOG(ERROR) << "Load. FAILED READ config.xml";
    return -1;
  }
  const TiXmlElement* root = privatecfg_->RootElement();
  if (root == nullptr) {
    LOG(ERROR) << "Load. FAILED READ config.xml.";
    return -2;
  }
  const char* global_path = GlobalPathOf(root);
  if (global_path == nullptr) return 0;
  if (!globalcfg_) globalcfg_ = std::make_unique<TiXmlDocument>();
  // On failure the private document stays loaded and keeps answering lookups despite the -3.
  if (!globalcfg_->LoadFile(global_path)) {
    globalcfg_->Clear();
    LOG(ERROR) << "ConfigMgr::update. FAILED READ GLOBAL CONFIG!";
    return -3;
  }
  return 0;
}

const TiXmlElement* Configure::PrivateRoot() const { return RootOf(privatecfg_); }
const TiXmlElement* Configure::GlobalRoot() const { return RootOf(globalcfg_); }

template <typename T>
bool Configure::Lookup(const std::string& key, const std::string& attr, T& v) const {
  const TiXmlElement* root = PrivateRoot();
  if (root == nullptr) return false;  // nothing loaded: the global file is not consulted
  // A private value that does not parse also falls through: with port="x" in the private file and
  // port="3306" in the global one, an int lookup yields 3306.
  return LookupIn(root, key, attr, v) || LookupIn(GlobalRoot(), key, attr, v);
}

bool Configure::getConfig(const std::string& key, const std::string& attr, std::string& v) const {
  return Lookup(key, attr, v);
}
bool Configure::getConfig(const std::string& key, const std::string& attr, int& v) const {
  return Lookup(key, attr, v);
}
bool Configure::getConfig(const std::string& key, const std::string& attr, long& v) const {
  return Lookup(key, attr, v);
}
bool Configure::getConfig(const std::string& key, const std::string& attr, bool& v) const {
  return Lookup(key, attr, v);
}

// The overloads taking `cfg` search only that element's children, with no fallback to the global
// file.
bool Configure::getConfig(const TiXmlElement* cfg, const std::string& key, const std::string& attr,
                          std::string& v) {
  return LookupIn(cfg, key, attr, v);
}
bool Configure::getConfig(const TiXmlElement* cfg, const std::string& key, const std::string& attr,
                          int& v) {
  return LookupIn(cfg, key, attr, v);
}
bool Configure::getConfig(const TiXmlElement* cfg, const std::string& key, const std::string& attr,
                          long& v) {
  return LookupIn(cfg, key, attr, v);
}
bool Configure::getConfig(const TiXmlElement* cfg, const std::string& key, const std::string& attr,
                          bool& v) {
  return LookupIn(cfg, key, attr, v);
}

TiXmlElement* Configure::GetElement(const std::string& name) const {
  // The choice depends on whether a private document exists, not on what it holds, so after Load a
  // section found only in the global file gives null.
  const std::unique_ptr<TiXmlDocument>& doc = privatecfg_ ? privatecfg_ : globalcfg_;
  TiXmlElement* root = doc ? doc->RootElement() : nullptr;
  return root ? root->FirstChildElement(name) : nullptr;
}

bool Configure::getConfig(const std::string& key, KeySet_type& attribute_set) const {
  const TiXmlElement* section = GetElement(key);
  if (section == nullptr) return false;
  // Each child element appends one map of its attributes, an empty one if it has none. Entries
  // already in the set stay, and a section without children still returns true.
  for (const TiXmlElement* item = section->FirstChildElement(); item != nullptr;
       item = item->NextSiblingElement()) {
    key_value_type values;
    for (const TiXmlAttribute* a = item->FirstAttribute(); a != nullptr; a = a->Next()) {
      values[a->Name()] = a->Value();
    }
    attribute_set.push_back(std::move(values));
  }
  return true;
}

int32_t Configure::Update() {
  LOG(INFO) << "Update " << xml_path_;
  // Parsed aside, so any failure below returns with the old documents still answering and no
  // listener called.
  auto fresh_private = std::make_unique<TiXmlDocument>();
  if (!fresh_private->LoadFile(xml_path_)) {
    LOG(ERROR) << "Update. FAILED READ config.xml";
    return -1;
  }
  const TiXmlElement* root = fresh_private->RootElement();
  if (root == nullptr) {
    LOG(ERROR) << "Load. FAILED READ config.xml.";
    return -2;
  }
  std::unique_ptr<TiXmlDocument> fresh_global;
  if (const char* global_path = GlobalPathOf(root)) {
    fresh_global = std::make_unique<TiXmlDocument>();
    if (!fresh_global->LoadFile(global_path)) {
      LOG(ERROR) << "ConfigMgr::update. FAILED READ GLOBAL CONFIG!";
      return -3;
    }
  }
  // The old documents die here, and element pointers taken from them become invalid. A new file
  // without a global path also drops the old global document.
  privatecfg_ = std::move(fresh_private);
  globalcfg_ = std::move(fresh_global);
  // Called after the swap, so listeners already read the new values.
  for (const auto& listener : listeners_) listener();
  return 0;
}

void Configure::RegisterListener(std::function<void()> listener) {
  listeners_.push_back(std::move(listener));
}
