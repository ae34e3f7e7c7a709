#pragma once

// An engine that records what the host asks of it, for tests of the web content host and of the
// platforms' window side. Each call is one line in `calls`; a step named in `fail_at` fails with
// "recorded failure at <step>". Views are owned by the record and raise `gone` when destroyed.
// A step named in `close_at` stands for a wait in which the user closes the window: the view is
// destroyed during the step, which then fails as an adapter's does.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "recording_browser_view.hpp"
#include "shell/web_engine.hpp"

namespace lindra::testing {

class RecordingView;

struct EngineRecord {
  std::vector<std::string> calls;
  std::string fail_at;
  std::string close_at;
  std::optional<std::string> runtime_version = "2.0.0";
  std::vector<shell::EngineEnvironmentOptions> environments;
  std::vector<shell::EngineControllerOptions> controllers;
  std::vector<shell::NativeWindow> view_windows;
  std::vector<std::string> scripts;  // document scripts, in order
  std::vector<std::string> page_runs;  // run_script
  std::vector<shell::PixelRect> bounds;
  std::vector<std::string> notices;  // "" for a hidden notice
  shell::EngineSettings settings;
  shell::EngineEvents events;  // of the newest view
  // Views with the browser's parts drawn by the program (as on Linux) share these; without,
  // the engine draws its own (as on Windows).
  bool browser_parts = false;
  RecordingBrowserView parts;
  // Runs at a step, before it ends: what the rest of the program does meanwhile (a window closed
  // while the engine is waited for).
  std::function<void(const std::string& call)> during_step;
  int live_views = 0;
  // The views not destroyed yet; the last member, so they go first, while the rest still exists.
  std::map<const RecordingView*, std::unique_ptr<RecordingView>> views;

  Result<void> step(const std::string& call) {
    calls.push_back(call);
    if (during_step) during_step(call);
    if (call == fail_at) return fail("recorded failure at " + call);
    return {};
  }
};

class RecordingView final : public shell::WebEngine {
 public:
  explicit RecordingView(EngineRecord& record) : m(record) { ++m.live_views; }
  ~RecordingView() override { --m.live_views; }

  Result<void> take_file_drops() override { return m.step("take file drops"); }
  Result<void> apply_settings(const shell::EngineSettings& settings) override {
    m.settings = settings;
    return m.step("settings");
  }
  Result<void> set_events(shell::EngineEvents events) override {
    m_events = events;
    m.events = std::move(events);
    return m.step("events");
  }
  Result<void> add_document_script(std::string_view script) override {
    m.scripts.emplace_back(script);
    EngineRecord& record = m;
    auto result = record.step("script");
    if (record.close_at != "script") return result;
    destroy();  // deletes this
    return fail(std::string(shell::kViewGoneError));
  }
  Result<void> add_scheme_filter(std::string_view scheme) override {
    return m.step("scheme filter " + std::string(scheme));
  }
  Result<void> navigate(std::string_view url) override { return m.step("navigate " + std::string(url)); }
  void run_script(std::string_view script) override { m.page_runs.emplace_back(script); }
  void destroy() override {
    m.calls.push_back("destroy");
    auto gone = std::exchange(m_events.gone, {});
    m.views.erase(this);  // deletes this
    if (gone) gone();
  }
  void show_origin_notice(const std::optional<webhost::OriginNotice>& notice) override {
    m.notices.push_back(notice ? webhost::origin_notice_text(*notice) : "");
  }
  void set_bounds(shell::PixelRect client) override { m.bounds.push_back(client); }
  void notify_parent_moved() override { m.calls.push_back("parent moved"); }
  void move_focus() override { m.calls.push_back("focus"); }
  browser::BrowserView* browser_view() override { return m.browser_parts ? &m.parts : nullptr; }

 private:
  EngineRecord& m;
  shell::EngineEvents m_events;
};

class RecordingEnvironment final : public shell::EngineEnvironment {
 public:
  explicit RecordingEnvironment(EngineRecord& record) : m(record) {}
  Result<shell::WebEngine*> create_view(shell::NativeWindow window,
                                        const shell::EngineControllerOptions& options) override {
    m.controllers.push_back(options);
    m.view_windows.push_back(window);
    if (auto ok = m.step("view"); !ok) return std::unexpected(ok.error());
    if (m.close_at == "view") return fail(std::string(shell::kViewGoneError));
    auto view = std::make_unique<RecordingView>(m);
    RecordingView* raw = view.get();
    m.views.emplace(raw, std::move(view));
    return raw;
  }

 private:
  EngineRecord& m;
};

class RecordingBackend final : public shell::EngineBackend {
 public:
  explicit RecordingBackend(EngineRecord& record) : m(record) {}
  webhost::SchemeForm scheme_form() const override { return webhost::SchemeForm::own_scheme; }
  std::string_view path_separator() const override { return "/"; }
  std::string_view path_delimiter() const override { return ":"; }
  std::string_view message_channel_script() const override { return "/* message channel */"; }
  std::optional<std::string> runtime_version() const override { return m.runtime_version; }
  void report_missing_runtime(shell::NativeWindow) override { m.calls.push_back("missing runtime reported"); }
  Result<void> prepare_thread() override { return m.step("prepare thread"); }
  std::string ui_language() const override { return "et-EE"; }
  Result<std::shared_ptr<shell::EngineEnvironment>> create_environment(
      const shell::EngineEnvironmentOptions& options) override {
    m.environments.push_back(options);
    if (auto ok = m.step("environment"); !ok) return std::unexpected(ok.error());
    return std::make_shared<RecordingEnvironment>(m);
  }

 private:
  EngineRecord& m;
};

}  // namespace lindra::testing
