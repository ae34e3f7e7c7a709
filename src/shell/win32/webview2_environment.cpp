/*
 * Starts WebView2 environments and makes controllers and views in them, turning the engine's
 * asynchronous creation calls into waits that return a result. An environment object keeps the
 * entry point and options it was started with, so that it can start the engine again after a
 * browser process has ended. Each view gets a callback that leads back to renew for this, and both
 * first creation and renewal go through create_controller. Waiting runs the message loop, so the
 * window can be closed in the meantime and is checked again afterwards.
 */
#include "shell/win32/webview2_environment.hpp"

#include <memory>
#include <string>

#include "base/win32/wide.hpp"
#include "shell/win32/com_ptr.hpp"
#include "shell/win32/webview2_view.hpp"
#include "shell/win32/webview2_wait.hpp"

namespace lindra::shell::win32 {
namespace {

// The SDK's own options object (WebView2EnvironmentOptions.h), with our values. The newer
// option groups are parts of that same object, so each is there whatever the runtime.
Result<com_ptr<ICoreWebView2EnvironmentOptions>> environment_options(const EngineEnvironmentOptions& wanted) {
  // Make reports a failed allocation with a null pointer, not an exception.
  auto made = Microsoft::WRL::Make<CoreWebView2EnvironmentOptions>();
  if (!made) return std::unexpected(webview2_error(E_OUTOFMEMORY));
  // `made` gives up its reference when this function returns, so the pointer handed out needs its
  // own.
  auto options = com_ptr<ICoreWebView2EnvironmentOptions>::ref(made.Get());
  const std::wstring arguments = base::win32::to_wide(wanted.browser_arguments);
  if (auto ok = checked(options->put_AdditionalBrowserArguments(arguments.c_str())); !ok) {
    return std::unexpected(ok.error());
  }
  const std::wstring language = base::win32::to_wide(wanted.language);
  if (auto ok = checked(options->put_Language(language.c_str())); !ok) return std::unexpected(ok.error());
  const auto options6 = options.query<ICoreWebView2EnvironmentOptions6>();
  const auto options8 = options.query<ICoreWebView2EnvironmentOptions8>();
  if (!options6 || !options8) return std::unexpected(webview2_error(E_NOINTERFACE));
  if (auto ok = checked(options6->put_AreBrowserExtensionsEnabled(wanted.browser_extensions)); !ok) {
    return std::unexpected(ok.error());
  }
  // Every style other than fluentOverlay ends up as the engine's default.
  const auto style = wanted.scroll_bar_style == config::ScrollBarStyle::fluentOverlay
                         ? COREWEBVIEW2_SCROLLBAR_STYLE_FLUENT_OVERLAY
                         : COREWEBVIEW2_SCROLLBAR_STYLE_DEFAULT;
  if (auto ok = checked(options8->put_ScrollBarStyle(style)); !ok) return std::unexpected(ok.error());
  return options;
}

// Starts an engine environment and waits for it.
Result<com_ptr<ICoreWebView2Environment>> start_environment(const CreateEnvironmentFunction& create,
                                                            const EngineEnvironmentOptions& options) {
  auto made_options = environment_options(options);
  if (!made_options) return std::unexpected(made_options.error());
  // An empty folder lets the engine choose its own.
  const std::wstring profile = options.profile_folder ? options.profile_folder->wstring() : std::wstring();
  using Completed = ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;
  // The lambda refers to locals of this function. That holds because the wait ends before they do:
  // `profile` and the options object stay alive through the call.
  return wait_for_creation<Completed, ICoreWebView2Environment>([&](Completed* completed) {
    // The null browser folder selects the installed runtime, the same choice load_webview2_entry
    // makes when it asks for the version.
    return create(nullptr, profile.c_str(), made_options->get(), completed);
  });
}

// Must be owned by a shared_ptr, since create_view calls weak_from_this. With any other ownership
// the weak pointer would be empty and every restart would fail.
class Webview2Environment final : public EngineEnvironment, public std::enable_shared_from_this<Webview2Environment> {
 public:
  Webview2Environment(com_ptr<ICoreWebView2Environment> environment, CreateEnvironmentFunction create,
                      EngineEnvironmentOptions options, AskRestart ask)
      : m_environment(std::move(environment)),
        m_create(std::move(create)),
        m_options(std::move(options)),
        m_ask(std::move(ask)) {}

  Result<WebEngine*> create_view(NativeWindow window, const EngineControllerOptions& options) override {
    const auto hwnd = static_cast<HWND>(window);
    auto controller = create_controller(hwnd, options);
    if (!controller) return std::unexpected(controller.error());
    // A view whose browser process ended asks for the engine anew, as it was made.
    Webview2Restart restart = [self = weak_from_this(), options](HWND parent,
                                                               const com_ptr<ICoreWebView2Environment>& ended) {
      // The callback holds the environment only weakly, so a view does not keep it alive. The lock
      // keeps it for the length of the renewal, which waits on the message loop, where the last
      // other owner could let go.
      const auto environment = self.lock();
      if (!environment) return Result<Webview2Engine>(fail("the engine's environment is gone"));
      return environment->renew(parent, options, ended);
    };
    return make_webview2_view(m_environment, std::move(*controller), hwnd, std::move(restart), m_ask);
  }

 private:
  // The environment whose browser process ended is made again, once for all of its views (the
  // first view to ask makes it), then a controller in `parent`.
  Result<Webview2Engine> renew(HWND parent, const EngineControllerOptions& options,
                               const com_ptr<ICoreWebView2Environment>& ended) {
    // `ended` tells whether the replacement has been made yet. Say views A and B both ran in E1: A
    // asks with E1, which is still current, so E2 is started and stored. When B then asks with E1,
    // the current one is E2, so B skips the start and only gets a controller in E2.
    if (m_environment.get() == ended.get()) {
      auto environment = start_environment(m_create, m_options);
      // On failure m_environment still is the ended one, so a later request naming it tries the
      // start again.
      if (!environment) return std::unexpected(environment.error());
      m_environment = std::move(*environment);
    }
    auto controller = create_controller(parent, options);
    if (!controller) return std::unexpected(controller.error());
    // The environment goes back with the controller, because it may differ from the one the view
    // had before.
    return Webview2Engine{m_environment, std::move(*controller)};
  }

  // Makes a controller in `hwnd` for a new view or a restarted one. The private mode and
  // background can only be given through the options object, so the engine's newer interface is
  // tried first and its absence selects the plain call.
  Result<com_ptr<ICoreWebView2Controller>> create_controller(HWND hwnd, const EngineControllerOptions& options) {
    using Completed = ICoreWebView2CreateCoreWebView2ControllerCompletedHandler;
    Result<com_ptr<ICoreWebView2Controller>> controller;
    if (const auto environment10 = m_environment.query<ICoreWebView2Environment10>()) {
      auto controller_options = options_for(*environment10.get(), options);
      // Options that cannot be set end the creation. It does not fall back to the plain call,
      // which would silently drop a requested private mode.
      if (!controller_options) return std::unexpected(controller_options.error());
      controller = wait_for_creation<Completed, ICoreWebView2Controller>([&](Completed* completed) {
        return environment10->CreateCoreWebView2ControllerWithOptions(hwnd, controller_options->get(), completed);
      });
    } else {
      // A runtime without controller options: no private mode, no background colour.
      controller = wait_for_creation<Completed, ICoreWebView2Controller>(
          [&](Completed* completed) { return m_environment->CreateCoreWebView2Controller(hwnd, completed); });
    }
    if (!controller) return std::unexpected(controller.error());
    // The wait ran the message loop: a window closed meanwhile gets no view.
    if (!IsWindow(hwnd)) {
      (*controller)->Close();
      // No view will take over this controller, hence the Close before returning. The error is the
      // same one the window side uses for a window closed during creation.
      return fail(std::string(kViewGoneError));
    }
    return controller;
  }

  static Result<com_ptr<ICoreWebView2ControllerOptions>> options_for(ICoreWebView2Environment10& environment,
                                                                     const EngineControllerOptions& wanted) {
    com_ptr<ICoreWebView2ControllerOptions> options;
    if (auto ok = checked(environment.CreateCoreWebView2ControllerOptions(options.put())); !ok) {
      return std::unexpected(ok.error());
    }
    // A call that reports success but hands out no object counts as a failure too, as the next
    // line dereferences the pointer.
    if (!options) return std::unexpected(webview2_error(E_POINTER));
    if (auto ok = checked(options->put_IsInPrivateModeEnabled(wanted.incognito)); !ok) {
      return std::unexpected(ok.error());
    }
    // Without a wanted colour the engine keeps its own default. The same happens when the runtime
    // lacks the interface queried below: the colour is skipped and the view is still made.
    if (wanted.background) {
      // The engine takes a background either opaque or fully transparent.
      if (const auto options3 = options.query<ICoreWebView2ControllerOptions3>()) {
        const config::Color& colour = *wanted.background;
        // Only an alpha of 255 stays opaque; anything lower becomes 0. A half-transparent 128 and
        // a nearly opaque 254 both give a fully transparent background, with red, green and blue
        // passed on unchanged.
        const COREWEBVIEW2_COLOR value{static_cast<BYTE>(colour.alpha < 255 ? 0 : 255), colour.red, colour.green,
                                       colour.blue};
        if (auto ok = checked(options3->put_DefaultBackgroundColor(value)); !ok) return std::unexpected(ok.error());
      }
    }
    return options;
  }

  com_ptr<ICoreWebView2Environment> m_environment;
  CreateEnvironmentFunction m_create;
  EngineEnvironmentOptions m_options;
  AskRestart m_ask;
};

}  // namespace

// Starts the first environment before building the object, so a failed start returns its error and
// leaves no object behind. The entry point and options are copied into it, since renew needs them
// long after the caller's references may have gone.
Result<std::shared_ptr<EngineEnvironment>> create_webview2_environment(const CreateEnvironmentFunction& create,
                                                                       const EngineEnvironmentOptions& options,
                                                                       AskRestart ask) {
  auto environment = start_environment(create, options);
  if (!environment) return std::unexpected(environment.error());
  return std::make_shared<Webview2Environment>(std::move(*environment), create, options, std::move(ask));
}

}  // namespace lindra::shell::win32
