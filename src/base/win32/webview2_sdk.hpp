#pragma once

// Microsoft's WebView2 SDK for the MinGW-w64 build: WebView2.h (the engine's COM interfaces, their
// IID_ constants and the loader's functions) and WebView2EnvironmentOptions.h (ready COM classes
// for the environment options and custom scheme registrations). Include this file, never the
// SDK's headers; the lindra_webview2_sdk target gives the include folders.
//
// The SDK is written for MSVC and the Windows SDK. What MinGW-w64 lacks of them, and where it is
// made up:
// - "EventToken.h": MinGW-w64 spells it eventtoken.h; cmake/mingw/webview2/EventToken.h forwards.
// - WRL's RuntimeClass, Implements and Make, on which WebView2EnvironmentOptions.h builds its
//   classes: MinGW-w64 has only ComPtr (wrl/client.h). Below is the part that header uses, and
//   cmake/mingw/webview2/wrl/implements.h stands in for the Windows SDK's file.
// - __uuidof for the SDK's interfaces: MSVC reads it from __declspec(uuid), which GCC ignores;
//   MinGW-w64 answers __uuidof through __mingw_uuidof specialisations, which the build generates
//   from the header's IID_ constants (lindra_webview2_uuidof.inc). ComPtr::As and IID_PPV_ARGS
//   use them.
// - constexpr flag operators: the Windows SDK's DEFINE_ENUM_FLAG_OPERATORS makes them constexpr,
//   MinGW-w64's does not, and WebView2EnvironmentOptions.h combines release channels in a constant
//   initialiser. Redefined below for the enumerations declared after it, the SDK's.
#include <windows.h>
#include <objbase.h>
#include <unknwn.h>
#include <wrl/client.h>

#include <atomic>
#include <new>
#include <type_traits>
#include <utility>

#define LINDRA_WEBVIEW2_WRL_SUBSET 1

namespace Microsoft::WRL {

// Only classic COM objects: no WinRT, no weak references, no aggregation, no ChainInterfaces (a
// class lists interfaces that do not derive from one another, as WebView2EnvironmentOptions.h does;
// one that does not fails to compile on the ambiguous cast).
enum RuntimeClassType : unsigned int { WinRt = 0x1, ClassicCom = 0x2 };

template <unsigned int kFlags>
struct RuntimeClassFlags {
  static constexpr unsigned int value = kFlags;
};

namespace Details {
// Marks a class derived from Implements, which may be listed in another Implements. An Implements
// that lists one has the mark through it and takes no second copy.
struct ImplementsBase {};
struct NoMark {};
template <typename T>
inline constexpr bool kIsImplements = std::is_base_of_v<ImplementsBase, T>;
template <typename... Bases>
using ImplementsMark = std::conditional_t<(kIsImplements<Bases> || ...), NoMark, ImplementsBase>;
}  // namespace Details

// Derives from each listed interface (or Implements-derived class) and finds the one an IID names.
template <typename Flags, typename... Bases>
class Implements : public Bases..., public Details::ImplementsMark<Bases...> {
  static_assert(Flags::value == ClassicCom, "only classic COM classes are supported");
  static_assert(sizeof...(Bases) > 0, "a COM class implements at least one interface");

 protected:
  // The listed interface that riid names, as that interface's pointer; for IUnknown, the first
  // listed interface, so that every query for IUnknown answers the same pointer. Adds no reference.
  void* CastToInterface(REFIID riid) noexcept {
    void* found = nullptr;
    static_cast<void>((((found = CastToBase<Bases>(riid)) != nullptr) || ...));
    return found;
  }

 private:
  template <typename Base>
  void* CastToBase(REFIID riid) noexcept {
    if constexpr (Details::kIsImplements<Base>) {
      return this->Base::CastToInterface(riid);
    } else {
      static_assert(std::is_base_of_v<IUnknown, Base>, "not a COM interface");
      if (riid == __uuidof(Base)) return static_cast<Base*>(this);
      if (riid == IID_IUnknown) return static_cast<IUnknown*>(static_cast<Base*>(this));
      return nullptr;
    }
  }
};

// A reference-counted COM object over Implements: the count starts at 1 (Make takes that
// reference), and the last Release deletes the object through the virtual destructor.
template <typename Flags, typename... Bases>
class RuntimeClass : public Implements<Flags, Bases...> {
 public:
  RuntimeClass() = default;
  RuntimeClass(const RuntimeClass&) = delete;
  RuntimeClass& operator=(const RuntimeClass&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = this->CastToInterface(riid);
    if (*object == nullptr) return E_NOINTERFACE;
    RuntimeClass::AddRef();
    return S_OK;
  }

  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }

  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --m_references;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~RuntimeClass() = default;

 private:
  std::atomic<ULONG> m_references{1};
};

// A new object in a ComPtr that holds its first reference; empty when memory runs out.
// (MinGW-w64's ComPtr::Attach adds a reference, unlike WRL's, so the pointer is placed directly.)
template <typename T, typename... Args>
ComPtr<T> Make(Args&&... args) {
  ComPtr<T> object;
  *object.ReleaseAndGetAddressOf() = new (std::nothrow) T(std::forward<Args>(args)...);
  return object;
}

}  // namespace Microsoft::WRL

#undef DEFINE_ENUM_FLAG_OPERATORS
#define DEFINE_ENUM_FLAG_OPERATORS(ENUMTYPE)                                                       \
  extern "C++" {                                                                                   \
  constexpr ENUMTYPE operator|(ENUMTYPE a, ENUMTYPE b) noexcept {                                  \
    using U = std::underlying_type_t<ENUMTYPE>;                                                    \
    return static_cast<ENUMTYPE>(static_cast<U>(a) | static_cast<U>(b));                           \
  }                                                                                                \
  constexpr ENUMTYPE operator&(ENUMTYPE a, ENUMTYPE b) noexcept {                                  \
    using U = std::underlying_type_t<ENUMTYPE>;                                                    \
    return static_cast<ENUMTYPE>(static_cast<U>(a) & static_cast<U>(b));                           \
  }                                                                                                \
  constexpr ENUMTYPE operator^(ENUMTYPE a, ENUMTYPE b) noexcept {                                  \
    using U = std::underlying_type_t<ENUMTYPE>;                                                    \
    return static_cast<ENUMTYPE>(static_cast<U>(a) ^ static_cast<U>(b));                           \
  }                                                                                                \
  constexpr ENUMTYPE operator~(ENUMTYPE a) noexcept {                                              \
    using U = std::underlying_type_t<ENUMTYPE>;                                                    \
    return static_cast<ENUMTYPE>(~static_cast<U>(a));                                              \
  }                                                                                                \
  constexpr ENUMTYPE& operator|=(ENUMTYPE& a, ENUMTYPE b) noexcept { return a = a | b; }           \
  constexpr ENUMTYPE& operator&=(ENUMTYPE& a, ENUMTYPE b) noexcept { return a = a & b; }           \
  constexpr ENUMTYPE& operator^=(ENUMTYPE& a, ENUMTYPE b) noexcept { return a = a ^ b; }           \
  }

#include <WebView2.h>
#include <WebView2EnvironmentOptions.h>

#define LINDRA_WEBVIEW2_UUIDOF(name)                                                                     \
  template <>                                                                                           \
  constexpr const GUID& __mingw_uuidof<name>() {                                                         \
    return IID_##name;                                                                                  \
  }                                                                                                     \
  template <>                                                                                           \
  constexpr const GUID& __mingw_uuidof<name*>() {                                                        \
    return IID_##name;                                                                                  \
  }
#include <lindra_webview2_uuidof.inc>
#undef LINDRA_WEBVIEW2_UUIDOF
