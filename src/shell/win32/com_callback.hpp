#pragma once

#include <objbase.h>
#include <unknwn.h>

#include <atomic>
#include <new>
#include <utility>

#include "shell/win32/com_ptr.hpp"

namespace lindra::shell::win32 {
namespace detail {

template <class Interface, class Fn, class Method = decltype(&Interface::Invoke)>
class ComCallback;

// The engine's completion and event handlers are COM objects with one method, Invoke; this one
// forwards Invoke to a function object and is counted like any COM object.
template <class Interface, class Fn, class... Args>
class ComCallback<Interface, Fn, HRESULT (STDMETHODCALLTYPE Interface::*)(Args...)> final : public Interface {
 public:
  explicit ComCallback(Fn fn) : m_fn(std::move(fn)) {}
  ComCallback(const ComCallback&) = delete;
  ComCallback& operator=(const ComCallback&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (riid != IID_IUnknown && riid != __uuidof(Interface)) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<Interface*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --m_references;
    if (left == 0) delete this;
    return left;
  }

  // A handler may be removed (and released by the engine) from inside its own call, when the
  // event destroys the view; the reference taken here keeps the function alive until it returns.
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
    const com_ptr<Interface> self = com_ptr<Interface>::ref(this);
    return m_fn(args...);
  }

 private:
  ~ComCallback() = default;

  Fn m_fn;
  std::atomic<ULONG> m_references{1};
};

}  // namespace detail

// A new handler object of the SDK's handler interface `Interface` whose Invoke calls `fn` with
// Invoke's arguments and returns its HRESULT.
template <class Interface, class Fn>
com_ptr<Interface> make_callback(Fn fn) {
  return com_ptr<Interface>::adopt(new (std::nothrow) detail::ComCallback<Interface, Fn>(std::move(fn)));
}

}  // namespace lindra::shell::win32
