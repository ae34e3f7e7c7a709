// The WebView2 SDK as the Windows build compiles it with MinGW-w64: the SDK's header through
// base/win32/webview2_sdk.hpp, the interface identifiers that __uuidof answers, and the SDK's own
// option classes running on the WRL part that header supplies (reference counts, QueryInterface,
// the properties the program sets).
#include "base/win32/webview2_sdk.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using Microsoft::WRL::ComPtr;
using Microsoft::WRL::Make;

// StringFromGUID2 writes the braced, uppercase form, 38 characters and a terminator, so 40 is
// enough. The expected texts below use that same form.
std::wstring guid_text(const GUID& guid) {
  wchar_t text[40] = {};
  StringFromGUID2(guid, text, 40);
  return text;
}

// The identifiers Microsoft documents for these interfaces.
TEST(WebView2Sdk, UuidofAnswersEachInterfacesIdentifier) {
  // Holds references, so the address check in the loop looks at the objects the SDK header
  // declares and not at copies made for this table.
  struct Case {
    const GUID& uuidof;
    const GUID& iid;
    const wchar_t* text;
  };
  const Case cases[] = {
      {__uuidof(ICoreWebView2), IID_ICoreWebView2, L"{76ECEACB-0462-4D94-AC83-423A6793775E}"},
      {__uuidof(ICoreWebView2Controller), IID_ICoreWebView2Controller, L"{4D00C0D1-9434-4EB6-8078-8697A560334F}"},
      {__uuidof(ICoreWebView2Environment), IID_ICoreWebView2Environment, L"{B96D755E-0319-4E92-A296-23436F46A1FC}"},
      {__uuidof(ICoreWebView2Settings), IID_ICoreWebView2Settings, L"{E562E4F0-D7FA-43AC-8D71-C05150499F00}"},
      {__uuidof(ICoreWebView2EnvironmentOptions), IID_ICoreWebView2EnvironmentOptions,
       L"{2FDE08A8-1E9A-4766-8C05-95A9CEB9D1C5}"},
      {__uuidof(ICoreWebView2WebResourceRequestedEventHandler), IID_ICoreWebView2WebResourceRequestedEventHandler,
       L"{AB00B74C-15F1-4646-80E8-E76341D25D71}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(guid_text(c.uuidof), c.text);
    // Addresses are compared here, not values: a second constant with equal bytes would pass the
    // text check above and fail this one.
    EXPECT_EQ(&c.uuidof, &c.iid) << "__uuidof answers the header's own constant";
  }
  // Only the static type of the variable matters to __uuidof, so a null pointer will do and is not
  // followed.
  ICoreWebView2Settings* settings = nullptr;
  EXPECT_EQ(guid_text(__uuidof(settings)), L"{E562E4F0-D7FA-43AC-8D71-C05150499F00}") << "and for a pointer";
}

// Counts its own destruction, to see the last Release delete it.
template <typename Base>
class Counted final : public Base {
 public:
  // The counter comes first and stays here; whatever follows goes on to Base, so
  // Make<Counted<T>>(&destroyed, name) constructs T from name.
  template <typename... Args>
  explicit Counted(int* destroyed, Args&&... args) : Base(std::forward<Args>(args)...), m_destroyed(destroyed) {}
  // With override this compiles only if Base has a virtual destructor, which a delete through a
  // Base pointer needs in order to reach this count.
  ~Counted() override { ++*m_destroyed; }

 private:
  // Borrowed, so the int must outlive the object. The tests declare it before any pointer that
  // holds a reference.
  int* m_destroyed;
};

// Takes over a string returned by a COM getter: copies it, then frees it with the COM task
// allocator, so the caller must not use the pointer again. A null becomes "(null)", because a
// std::wstring cannot be built from null; CoTaskMemFree accepts null.
std::wstring take(LPWSTR text) {
  std::wstring copy = text == nullptr ? L"(null)" : text;
  CoTaskMemFree(text);
  return copy;
}

TEST(WebView2Sdk, EnvironmentOptionsAnswerEveryVersionAndNothingElse) {
  auto options = Make<CoreWebView2EnvironmentOptions>();
  ASSERT_TRUE(options);
  // COM identity is the pointer answered for IUnknown, so this one serves as the reference for the
  // comparisons in the loop.
  ComPtr<IUnknown> identity;
  ASSERT_EQ(options->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(identity.GetAddressOf())), S_OK);

  const GUID* versions[] = {
      &IID_ICoreWebView2EnvironmentOptions,  &IID_ICoreWebView2EnvironmentOptions2,
      &IID_ICoreWebView2EnvironmentOptions3, &IID_ICoreWebView2EnvironmentOptions4,
      &IID_ICoreWebView2EnvironmentOptions5, &IID_ICoreWebView2EnvironmentOptions6,
      &IID_ICoreWebView2EnvironmentOptions7, &IID_ICoreWebView2EnvironmentOptions8,
  };
  for (const GUID* iid : versions) {
    SCOPED_TRACE(guid_text(*iid));
    ComPtr<IUnknown> version;
    // Every version is asked of the identity pointer, and the loop then goes back from that
    // version to IUnknown, so both directions are covered.
    ASSERT_EQ(identity->QueryInterface(*iid, reinterpret_cast<void**>(version.GetAddressOf())), S_OK);
    ASSERT_TRUE(version);
    // Asked of any of its interfaces, the object answers one IUnknown.
    ComPtr<IUnknown> again;
    ASSERT_EQ(version->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(again.GetAddressOf())), S_OK);
    EXPECT_EQ(again.Get(), identity.Get());
  }

  for (const GUID* iid : {&IID_ICoreWebView2, &IID_ICoreWebView2CustomSchemeRegistration, &IID_IDispatch}) {
    // Starts as a non-null junk value so that the null seen afterwards must have been written by
    // the failed query. Starting from null would also pass if the query left it alone.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(identity->QueryInterface(*iid, &object), E_NOINTERFACE) << guid_text(*iid);
    EXPECT_EQ(object, nullptr);
  }
  // With nowhere to put the answer, the call has to report E_POINTER instead of writing through
  // null.
  EXPECT_EQ(identity->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
}

TEST(WebView2Sdk, EnvironmentOptionsKeepWhatIsSetAndStartFromTheSdksDefaults) {
  auto object = Make<CoreWebView2EnvironmentOptions>();
  ComPtr<ICoreWebView2EnvironmentOptions> options;
  ComPtr<ICoreWebView2EnvironmentOptions6> options6;
  ComPtr<ICoreWebView2EnvironmentOptions8> options8;
  // Each As is a QueryInterface, here chained from the object to the first interface, then to 6,
  // then to 8. All three pointers therefore reach one object and its one set of properties.
  ASSERT_EQ(object.As(&options), S_OK);
  ASSERT_EQ(options.As(&options6), S_OK);
  ASSERT_EQ(options6.As(&options8), S_OK);

  LPWSTR text = nullptr;
  // The variable text is reused by every string getter below, so each result goes through take
  // before the next call overwrites it; otherwise the earlier string would leak.
  ASSERT_EQ(options->get_TargetCompatibleBrowserVersion(&text), S_OK);
  EXPECT_EQ(take(text), CORE_WEBVIEW_TARGET_PRODUCT_VERSION);
  ASSERT_EQ(options->get_Language(&text), S_OK);
  EXPECT_EQ(take(text), L"(null)");
  // Out variables start at the opposite of the expected default, here TRUE for FALSE and below the
  // overlay style for the default one, so a getter that succeeds without writing is caught.
  BOOL extensions = TRUE;
  ASSERT_EQ(options6->get_AreBrowserExtensionsEnabled(&extensions), S_OK);
  EXPECT_EQ(extensions, FALSE);
  COREWEBVIEW2_SCROLLBAR_STYLE style = COREWEBVIEW2_SCROLLBAR_STYLE_FLUENT_OVERLAY;
  ASSERT_EQ(options8->get_ScrollBarStyle(&style), S_OK);
  EXPECT_EQ(style, COREWEBVIEW2_SCROLLBAR_STYLE_DEFAULT);

  ASSERT_EQ(options->put_AdditionalBrowserArguments(L"--disable-features=msSmartScreenProtection"), S_OK);
  ASSERT_EQ(options->put_Language(L"en-GB"), S_OK);
  ASSERT_EQ(options6->put_AreBrowserExtensionsEnabled(TRUE), S_OK);
  ASSERT_EQ(options8->put_ScrollBarStyle(COREWEBVIEW2_SCROLLBAR_STYLE_FLUENT_OVERLAY), S_OK);
  ASSERT_EQ(options->get_AdditionalBrowserArguments(&text), S_OK);
  EXPECT_EQ(take(text), L"--disable-features=msSmartScreenProtection");
  ASSERT_EQ(options->get_Language(&text), S_OK);
  EXPECT_EQ(take(text), L"en-GB");
  ASSERT_EQ(options6->get_AreBrowserExtensionsEnabled(&extensions), S_OK);
  EXPECT_EQ(extensions, TRUE);
  ASSERT_EQ(options8->get_ScrollBarStyle(&style), S_OK);
  EXPECT_EQ(style, COREWEBVIEW2_SCROLLBAR_STYLE_FLUENT_OVERLAY);
  EXPECT_EQ(options->get_Language(nullptr), E_POINTER);
}

TEST(WebView2Sdk, TheLastReleaseDeletesTheObjectAndNotBefore) {
  int destroyed = 0;
  // A raw pointer, so that the test itself decides when each reference is given back; a ComPtr
  // would release once more on its own.
  ICoreWebView2EnvironmentOptions* options = nullptr;
  {
    auto object = Make<Counted<CoreWebView2EnvironmentOptions>>(&destroyed);
    ASSERT_TRUE(object);
    ASSERT_EQ(object->QueryInterface(IID_ICoreWebView2EnvironmentOptions, reinterpret_cast<void**>(&options)), S_OK);
    // Make's pointer holds one reference and the query added a second, so AddRef answers 3 and the
    // Release after it 2. Leaving the block drops the count to 1.
    EXPECT_EQ(object->AddRef(), 3u);
    EXPECT_EQ(object->Release(), 2u);
  }
  EXPECT_EQ(destroyed, 0) << "the queried interface still holds a reference";
  EXPECT_EQ(options->AddRef(), 2u);
  EXPECT_EQ(options->Release(), 1u);
  // Goes from 1 to 0 and deletes the object, so options dangles from here on and only the counter
  // may be read.
  EXPECT_EQ(options->Release(), 0u);
  EXPECT_EQ(destroyed, 1);
}

TEST(WebView2Sdk, SchemeRegistrationsAreHeldByTheOptionsThatCarryThem) {
  int destroyed = 0;
  auto registration = Make<Counted<CoreWebView2CustomSchemeRegistration>>(&destroyed, L"lindra-asset");
  ASSERT_TRUE(registration);
  LPCWSTR origins[] = {L"https://lms.example", L"http://lindra-asset.localhost"};
  ASSERT_EQ(registration->SetAllowedOrigins(2, origins), S_OK);
  ASSERT_EQ(registration->put_TreatAsSecure(TRUE), S_OK);

  UINT32 count = 0;
  LPWSTR* answered = nullptr;
  // The getter allocates the array and each string in it separately. The strings are freed through
  // take first and the array last, since the array holds the only pointers to them.
  ASSERT_EQ(registration->GetAllowedOrigins(&count, &answered), S_OK);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(take(answered[0]), L"https://lms.example");
  EXPECT_EQ(take(answered[1]), L"http://lindra-asset.localhost");
  CoTaskMemFree(answered);
  LPWSTR name = nullptr;
  ASSERT_EQ(registration->get_SchemeName(&name), S_OK);
  EXPECT_EQ(take(name), L"lindra-asset");

  {
    auto options = Make<CoreWebView2EnvironmentOptions>();
    ComPtr<ICoreWebView2EnvironmentOptions4> options4;
    ASSERT_EQ(options.As(&options4), S_OK);
    // The list itself adds no reference; the options take their own when the registrations are
    // set.
    ICoreWebView2CustomSchemeRegistration* list[] = {registration.Get()};
    ASSERT_EQ(options4->SetCustomSchemeRegistrations(1, list), S_OK);
    // One reference here plus one in the options makes 2, so AddRef answers 3. The Release that
    // follows restores the 2.
    EXPECT_EQ(registration->AddRef(), 3u) << "ours and the options' reference";
    registration->Release();
  }
  // Both pointers to the options ended with the block, which leaves 1, and AddRef answers 2.
  EXPECT_EQ(registration->AddRef(), 2u) << "the options gave theirs back";
  registration->Release();
  EXPECT_EQ(destroyed, 0);
  registration.Reset();
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
