#pragma once

#include <glib-object.h>

#include <utility>

namespace lindra::shell::gtk {

// Owns one reference to a GObject. Adopts a reference (`adopt`) or takes a new one (`ref`).
template <class T>
class g_object_ptr {
 public:
  g_object_ptr() = default;
  static g_object_ptr adopt(T* object) { return g_object_ptr(object); }
  static g_object_ptr ref(T* object) { return g_object_ptr(object ? static_cast<T*>(g_object_ref(object)) : nullptr); }

  g_object_ptr(const g_object_ptr& other) : g_object_ptr(ref(other.m_object)) {}
  g_object_ptr(g_object_ptr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
  g_object_ptr& operator=(g_object_ptr other) noexcept {
    std::swap(m_object, other.m_object);
    return *this;
  }
  ~g_object_ptr() {
    if (m_object) g_object_unref(m_object);
  }

  T* get() const { return m_object; }
  explicit operator bool() const { return m_object != nullptr; }

 private:
  explicit g_object_ptr(T* object) : m_object(object) {}
  T* m_object = nullptr;
};

}  // namespace lindra::shell::gtk
