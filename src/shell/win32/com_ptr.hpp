#pragma once

#include <objbase.h>
#include <unknwn.h>

#include <utility>

namespace lindra::shell::win32 {

// One counted reference to a COM object, released when the pointer goes. `adopt` takes a
// reference the caller already owns (an out-parameter's); `ref` adds one of its own.
template <class T>
class com_ptr {
 public:
  com_ptr() = default;
  com_ptr(const com_ptr& other) : m_object(other.m_object) {
    if (m_object != nullptr) m_object->AddRef();
  }
  com_ptr(com_ptr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
  com_ptr& operator=(com_ptr other) noexcept {
    std::swap(m_object, other.m_object);
    return *this;
  }
  ~com_ptr() { reset(); }

  static com_ptr adopt(T* object) {
    com_ptr owned;
    owned.m_object = object;
    return owned;
  }
  static com_ptr ref(T* object) {
    if (object != nullptr) object->AddRef();
    return adopt(object);
  }

  T* get() const { return m_object; }
  T* operator->() const { return m_object; }
  explicit operator bool() const { return m_object != nullptr; }

  // For an out-parameter: releases what is held and gives the slot the callee fills.
  T** put() {
    reset();
    return &m_object;
  }
  void reset() {
    if (T* object = std::exchange(m_object, nullptr)) object->Release();
  }
  // Hands the reference to the caller (an out-parameter of our own).
  T* detach() { return std::exchange(m_object, nullptr); }

  // The object's interface U, or empty when the object does not offer it (an older runtime).
  template <class U>
  com_ptr<U> query() const {
    com_ptr<U> other;
    if (m_object != nullptr) {
      if (FAILED(m_object->QueryInterface(__uuidof(U), reinterpret_cast<void**>(other.put())))) other.reset();
    }
    return other;
  }

 private:
  T* m_object = nullptr;
};

}  // namespace lindra::shell::win32
