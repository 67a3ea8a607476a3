#pragma once
// Process-wide instances, created on first use by a builder policy and destroyed on request.
//
// Not thread-safe by design: only the event-loop thread calls getInstance and Destroy.
//
//   class ConfigMgr : public Singleton<ConfigMgr> { ... };
//   ConfigMgr::getInstance()->Load();
//   ConfigMgr::Destroy();
//
// A test lays an instance of its own over the process's and puts the original back:
//
//   ConfigMgr* original = ConfigMgr::Exchange(nullptr);  // the next getInstance builds anew
//   ... ConfigMgr::getInstance() is the test's ...
//   ConfigMgr::Destroy();
//   ConfigMgr::Exchange(original);
//
// An object that lives across such a change keeps an InstanceRef, never the pointer itself.

// Creates an instance with its default constructor and deletes it.
template <typename T>
struct DefaultBuilder {
  T* New() { return new T(); }
  // Deleting null does nothing.
  void Delete(T* p) { delete p; }
};

template <typename IMLP_TYPE, typename Builder_Type = DefaultBuilder<IMLP_TYPE> >
class Singleton {
 public:
  // The instance, built with Builder_Type::New on the first call (or the first call after
  // Destroy). Never null; an allocation failure propagates to the caller.
  static IMLP_TYPE* getInstance() {
    if (impl_ == nullptr) impl_ = Builder_Type().New();
    return impl_;
  }

  // Hands the instance to Builder_Type::Delete and forgets it; nothing when there is none.
  static void Destroy() {
    if (impl_ == nullptr) return;
    Builder_Type().Delete(impl_);
    impl_ = nullptr;
  }

  // Makes `next` the instance (null: the next getInstance builds one) and hands over the one
  // held until now, null when there was none. Ownership moves both ways: the singleton owns
  // `next` from here on, the caller owns what is returned (to give back with Exchange, or to
  // delete with Builder_Type::Delete). Nothing is built or deleted here.
  static IMLP_TYPE* Exchange(IMLP_TYPE* next) {
    IMLP_TYPE* previous = impl_;
    impl_ = next;
    return previous;
  }

  Singleton(const Singleton&) = delete;
  Singleton& operator=(const Singleton&) = delete;

 protected:
  Singleton() {}
  ~Singleton() {}

 private:
  static inline IMLP_TYPE* impl_ = nullptr;
};

// The way to an instance for an object that may outlive it: the singleton's instance looked up
// at every use, so that it follows an Exchange or a Destroy instead of keeping one deleted since;
// or one given in its place (a test's own). Copies reach the same. Event-loop thread only, as
// getInstance.
//
//   explicit Rooms(InstanceRef<DataLayer> db = {}) : db_(db) {}
//   db_->Query(...);   // the process's DataLayer as it is now, or the one given
template <typename T>
class InstanceRef {
 public:
  // T::getInstance() at every use.
  InstanceRef() = default;
  // `given` at every use (not owned: the giver keeps it alive while this or a copy is used);
  // null: as above.
  explicit InstanceRef(T* given) : given_(given) {}

  // The given instance, else the singleton's now (built when there is none). Never null.
  T* get() const { return given_ != nullptr ? given_ : T::getInstance(); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }

 private:
  T* given_ = nullptr;
};
