// The host's OLE drop target: a file list as a file manager offers one (CF_HDROP in global memory)
// and other data, driven through IDropTarget as OLE's drag loop drives it; and the target on a web
// view's windows, through the windowed backend around a recording engine.
#include <gtest/gtest.h>
#include <windows.h>
#include <ole2.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "child_window.hpp"
#include "host_setup.hpp"
#include "app/app_context.hpp"
#include "recording_engine.hpp"
#include "shell/ui_thread.hpp"
#include "shell/web_content_host.hpp"
#include "shell/win32/drop_target.hpp"
#include "shell/win32/web_view_window.hpp"
#include "shell/win32/window.hpp"

namespace lindra::shell::win32 {
namespace {

using testing::child_of;

const std::vector<std::wstring> kWidePaths = {L"C:\\Users\\student\\Documents\\essay.docx",
                                              L"C:\\Users\\student\\Pildid\\P\u00e4rnu rand \U0001F30A.jpg"};
constexpr char kPaths[] = "[C:\\Users\\student\\Documents\\essay.docx|C:\\Users\\student\\Pildid\\P\u00e4rnu rand \U0001F30A.jpg]";
// Where OLE keeps a window's registered target (a window property, in Windows and in Wine).
constexpr wchar_t kTargetProperty[] = L"OleDropTargetInterface";

// A DROPFILES block with wide names, each ended by a NUL, the list by a second one. An empty list
// is one empty name and the end, as DragQueryFileW reads past a lone NUL.
HGLOBAL file_list(const std::vector<std::wstring>& paths) {
  std::size_t characters = paths.empty() ? 2 : 1;
  for (const auto& path : paths) characters += path.size() + 1;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + characters * sizeof(wchar_t));
  auto* files = static_cast<DROPFILES*>(GlobalLock(memory));
  files->pFiles = sizeof(DROPFILES);
  files->fWide = TRUE;
  auto* name = reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(files) + sizeof(DROPFILES));
  for (const auto& path : paths) {
    std::memcpy(name, path.data(), path.size() * sizeof(wchar_t));
    name += path.size() + 1;
  }
  GlobalUnlock(memory);
  return memory;
}

HGLOBAL text(std::wstring_view content) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (content.size() + 1) * sizeof(wchar_t));
  std::memcpy(GlobalLock(memory), content.data(), content.size() * sizeof(wchar_t));
  GlobalUnlock(memory);
  return memory;
}

// A drag source's data in one format. It hands its memory out with itself as the releaser, so a
// medium that the target does not release, or releases twice, shows in its reference count.
class TestData final : public IDataObject {
 public:
  TestData(CLIPFORMAT format, HGLOBAL memory) : m_format(format), m_memory(memory) {}
  ~TestData() { GlobalFree(m_memory); }
  LONG references() const { return m_references; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (IsEqualIID(id, __uuidof(IUnknown)) || IsEqualIID(id, __uuidof(IDataObject))) {
      *object = static_cast<IDataObject*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Lives on the test's stack: counts, never deletes.
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++m_references); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--m_references); }

  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = m_memory;
    medium->pUnkForRelease = this;
    AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
    const bool ours = format->cfFormat == m_format && format->dwAspect == DVASPECT_CONTENT &&
                      (format->tymed & TYMED_HGLOBAL) != 0;
    return ours ? S_OK : DV_E_FORMATETC;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    out->ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  LONG m_references = 1;
  CLIPFORMAT m_format;
  HGLOBAL m_memory;
};

std::string describe(const FileDrop& drop) {
  static constexpr const char* kKinds[] = {"enter", "over", "drop", "leave"};
  std::string line = kKinds[static_cast<int>(drop.kind)];
  if (drop.kind != FileDrop::Kind::leave) {
    line += ' ';
    line += std::to_string(static_cast<int>(drop.position.x));
    line += ',';
    line += std::to_string(static_cast<int>(drop.position.y));
  }
  if (!drop.paths.empty()) {
    line += " [";
    for (const auto& path : drop.paths) line += path + (&path == &drop.paths.back() ? "]" : "|");
  }
  return line;
}

// A point of `window`'s client area as OLE gives it: on the screen.
POINTL on_screen(HWND window, LONG x, LONG y) {
  POINT point{x, y};
  ClientToScreen(window, &point);
  return {point.x, point.y};
}

// The target's references now, read by taking one and giving it back.
ULONG references(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

class DropTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mark_ui_thread();
    // Away from the screen's origin, so that screen and client positions differ.
    m_window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 100, 150, 400, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(m_window, nullptr);
    ASSERT_NE(on_screen(m_window, 0, 0).x, 0);
  }
  void TearDown() override { DestroyWindow(m_window); }

  com_owner<FileDropTarget> recording_target() {
    return FileDropTarget::create(m_window, [this](const FileDrop& drop) { m_reports.push_back(describe(drop)); });
  }

  HWND m_window = nullptr;
  std::vector<std::string> m_reports;
};

TEST_F(DropTargetTest, AFileDragIsReportedInClientPositionsWithTheCopyEffect) {
  TestData files(CF_HDROP, file_list(kWidePaths));
  auto target = recording_target();
  IDropTarget* drop_target = target.get();
  const DWORD offered = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
  std::vector<DWORD> effects(5, offered);

  EXPECT_EQ(drop_target->DragEnter(&files, MK_LBUTTON, on_screen(m_window, 30, 40), &effects[0]), S_OK);
  EXPECT_EQ(drop_target->DragOver(MK_LBUTTON, on_screen(m_window, 31, 42), &effects[1]), S_OK);
  EXPECT_EQ(drop_target->DragOver(MK_LBUTTON | MK_SHIFT, on_screen(m_window, 250, 7), &effects[2]), S_OK);
  EXPECT_EQ(drop_target->Drop(&files, MK_SHIFT, on_screen(m_window, 251, 8), &effects[3]), S_OK);
  // A second drag over the same window that goes away again.
  EXPECT_EQ(drop_target->DragEnter(&files, MK_LBUTTON, on_screen(m_window, 399, 0), &effects[4]), S_OK);
  EXPECT_EQ(drop_target->DragLeave(), S_OK);

  EXPECT_EQ(m_reports, (std::vector<std::string>{std::string("enter 30,40 ") + kPaths, "over 31,42", "over 250,7",
                                                 std::string("drop 251,8 ") + kPaths,
                                                 std::string("enter 399,0 ") + kPaths, "leave"}));
  // Copy, also when the user holds Shift for a move: the files stay where they are.
  EXPECT_EQ(effects, std::vector<DWORD>(5, DROPEFFECT_COPY));
  EXPECT_EQ(files.references(), 1) << "each medium the target got was released once";

  void* other = nullptr;
  EXPECT_EQ(drop_target->QueryInterface(__uuidof(IDataObject), &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  IUnknown* unknown = nullptr;
  ASSERT_EQ(drop_target->QueryInterface(__uuidof(IUnknown), reinterpret_cast<void**>(&unknown)), S_OK);
  EXPECT_EQ(unknown, static_cast<IUnknown*>(drop_target));
  EXPECT_EQ(unknown->Release(), 1u);
  EXPECT_EQ(references(drop_target), 1u) << "the caller's reference is the only one left";
}

TEST_F(DropTargetTest, DragsItCannotTakeGetNoDropAndAreNotReported) {
  struct Case {
    const char* name;
    CLIPFORMAT format;
    HGLOBAL (*data)();
    DWORD offered;
    bool detached;
  };
  const Case cases[] = {
      {"text", CF_UNICODETEXT, [] { return text(L"C:\\Users\\student\\essay.docx"); }, DROPEFFECT_COPY, false},
      {"an empty file list", CF_HDROP, [] { return file_list({}); }, DROPEFFECT_COPY, false},
      {"files the source only lets move", CF_HDROP, [] { return file_list(kWidePaths); }, DROPEFFECT_MOVE, false},
      {"files over a view that is gone", CF_HDROP, [] { return file_list(kWidePaths); }, DROPEFFECT_COPY, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_reports.clear();
    TestData data(c.format, c.data());
    auto target = recording_target();
    if (c.detached) target->detach();
    std::vector<DWORD> effects(4, c.offered);
    EXPECT_EQ(target->DragEnter(&data, MK_LBUTTON, on_screen(m_window, 30, 40), &effects[0]), S_OK);
    EXPECT_EQ(target->DragOver(MK_LBUTTON, on_screen(m_window, 31, 41), &effects[1]), S_OK);
    EXPECT_EQ(target->Drop(&data, 0, on_screen(m_window, 32, 42), &effects[2]), S_OK);
    EXPECT_EQ(target->DragEnter(&data, MK_LBUTTON, on_screen(m_window, 30, 40), &effects[3]), S_OK);
    EXPECT_EQ(target->DragLeave(), S_OK);
    EXPECT_EQ(effects, std::vector<DWORD>(4, DROPEFFECT_NONE));
    EXPECT_EQ(m_reports, std::vector<std::string>{});
    EXPECT_EQ(data.references(), 1);
    EXPECT_EQ(references(target.get()), 1u);
  }
}

// The windows an engine puts into the view's child, as a real one does: a frame with the content
// inside it, and a window with a drop target of the engine's own. Made before the host takes file
// drops, as the engine's view exists by then.
struct EngineWindows {
  HWND frame = nullptr;
  HWND content = nullptr;
  HWND own_target = nullptr;
  com_owner<FileDropTarget> engine_target = FileDropTarget::create(nullptr, {});
  bool target_on_child = false;  // the engine registers its own target on the child itself
};

class WindowMakingEnvironment final : public EngineEnvironment {
 public:
  WindowMakingEnvironment(std::shared_ptr<EngineEnvironment> inner, EngineWindows& windows)
      : m_inner(std::move(inner)), m(windows) {}
  Result<WebEngine*> create_view(NativeWindow window, const EngineControllerOptions& options) override {
    const auto child = static_cast<HWND>(window);
    const auto make = [](HWND parent, int x, int y) {
      return CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, x, y, 200, 100, parent, nullptr, nullptr,
                             nullptr);
    };
    m.frame = make(child, 20, 30);
    m.content = make(m.frame, 5, 5);
    m.own_target = make(child, 300, 30);
    EXPECT_EQ(RegisterDragDrop(m.own_target, m.engine_target.get()), S_OK);
    if (m.target_on_child) {
      EXPECT_EQ(RegisterDragDrop(child, m.engine_target.get()), S_OK);
    }
    return m_inner->create_view(window, options);
  }

 private:
  std::shared_ptr<EngineEnvironment> m_inner;
  EngineWindows& m;
};

class WindowMakingBackend final : public EngineBackend {
 public:
  WindowMakingBackend(testing::EngineRecord& record, EngineWindows& windows) : m_inner(record), m(windows) {}
  webhost::SchemeForm scheme_form() const override { return m_inner.scheme_form(); }
  std::string_view path_separator() const override { return m_inner.path_separator(); }
  std::string_view path_delimiter() const override { return m_inner.path_delimiter(); }
  std::string_view message_channel_script() const override { return m_inner.message_channel_script(); }
  std::optional<std::string> runtime_version() const override { return m_inner.runtime_version(); }
  void report_missing_runtime(NativeWindow window) override { m_inner.report_missing_runtime(window); }
  Result<void> prepare_thread() override { return m_inner.prepare_thread(); }
  std::string ui_language() const override { return m_inner.ui_language(); }
  Result<std::shared_ptr<EngineEnvironment>> create_environment(const EngineEnvironmentOptions& options) override {
    auto inner = m_inner.create_environment(options);
    if (!inner) return std::unexpected(inner.error());
    return std::make_shared<WindowMakingEnvironment>(std::move(*inner), m);
  }

 private:
  testing::RecordingBackend m_inner;
  EngineWindows& m;
};

IDropTarget* target_of(HWND window) { return static_cast<IDropTarget*>(GetPropW(window, kTargetProperty)); }

class WebViewDropsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_context.emplace(testing::ui_thread_and_context());
    ASSERT_TRUE(m_context->config.windows.at(0).dragDropEnabled);
    m_backend = make_windowed_backend(std::make_unique<WindowMakingBackend>(m_record, m_engine_windows));
    m_host.emplace(*m_context, std::string(testing::kBridgeKey), *m_backend);
    auto window = create_window(m_context->config.windows.at(0), nullptr, [] {});
    ASSERT_TRUE(window) << window.error().message;
    m_window = *window;
  }
  void TearDown() override {
    if (IsWindow(m_window)) DestroyWindow(m_window);
  }

  testing::EngineRecord m_record;
  EngineWindows m_engine_windows;
  std::optional<app::AppContext> m_context;
  std::unique_ptr<EngineBackend> m_backend;
  std::optional<WebContentHost> m_host;
  HWND m_window = nullptr;
};

TEST_F(WebViewDropsTest, TheHostsTargetIsOnTheChildAndTheEngineWindowsUntilTheViewGoes) {
  ASSERT_TRUE(m_host->create_web_view(m_window, m_context->config.windows.at(0)));
  const HWND child = child_of(m_window);
  ASSERT_NE(child, nullptr);
  const EngineWindows& engine = m_engine_windows;

  // Told first to keep external drops from the page; the drags themselves never go to the engine.
  const auto taken = std::ranges::find(m_record.calls, "take file drops");
  ASSERT_NE(taken, m_record.calls.end());
  EXPECT_EQ(*std::prev(taken), "view");
  EXPECT_FALSE(m_record.events.file_drop);

  for (HWND window : {child, engine.frame, engine.content, engine.own_target}) {
    EXPECT_EQ(RegisterDragDrop(window, engine.engine_target.get()), DRAGDROP_E_ALREADYREGISTERED);
  }
  IDropTarget* ours = target_of(child);
  ASSERT_NE(ours, nullptr);
  EXPECT_NE(ours, static_cast<IDropTarget*>(engine.engine_target.get()));
  EXPECT_EQ(target_of(engine.frame), ours);
  EXPECT_EQ(target_of(engine.content), ours);
  EXPECT_EQ(target_of(engine.own_target), engine.engine_target.get()) << "the engine keeps its own target";

  // A page closes its window: the child goes, and with it every registration of the target.
  ours->AddRef();
  m_record.events.close_requested();
  ASSERT_FALSE(IsWindow(child));
  EXPECT_EQ(ours->Release(), 0u) << "no registration, and not the view, holds the target any more";
}

TEST_F(WebViewDropsTest, DragsOverTheViewReachItsFileDropEventUntilItIsGone) {
  ASSERT_TRUE(m_backend->prepare_thread());
  auto environment = m_backend->create_environment({});
  ASSERT_TRUE(environment) << environment.error().message;
  auto view = (*environment)->create_view(m_window, {});
  ASSERT_TRUE(view) << view.error().message;
  ASSERT_TRUE((*view)->take_file_drops());
  std::vector<std::string> reports;
  EngineEvents events;
  events.file_drop = [&](const FileDrop& drop) { reports.push_back(describe(drop)); };
  ASSERT_TRUE((*view)->set_events(std::move(events)));
  EXPECT_FALSE(m_record.events.file_drop);

  const HWND child = child_of(m_window);
  IDropTarget* target = target_of(m_engine_windows.content);
  ASSERT_NE(target, nullptr);
  TestData files(CF_HDROP, file_list(kWidePaths));
  DWORD effect = DROPEFFECT_COPY;
  // Over the engine's content window, in the child's client positions.
  EXPECT_EQ(target->DragEnter(&files, MK_LBUTTON, on_screen(child, 70, 80), &effect), S_OK);
  EXPECT_EQ(effect, DROPEFFECT_COPY);
  target->AddRef();
  (*view)->destroy();
  ASSERT_FALSE(IsWindow(child));
  effect = DROPEFFECT_COPY;
  EXPECT_EQ(target->DragOver(MK_LBUTTON, on_screen(m_window, 71, 81), &effect), S_OK);
  EXPECT_EQ(effect, DROPEFFECT_NONE) << "a drag still under way when the view went";
  EXPECT_EQ(target->DragLeave(), S_OK);
  EXPECT_EQ(target->Release(), 0u);

  EXPECT_EQ(reports, (std::vector<std::string>{std::string("enter 70,80 ") + kPaths}));
  EXPECT_EQ(files.references(), 1);
}

TEST_F(WebViewDropsTest, AChildThatTakesNoTargetEndsCreation) {
  m_engine_windows.target_on_child = true;
  auto created = m_host->create_web_view(m_window, m_context->config.windows.at(0));
  ASSERT_FALSE(created);
  EXPECT_TRUE(created.error().message.starts_with(
      "failed to create webview: cannot take file drops on the web view window: 0x80040101"))
      << created.error().message;
  EXPECT_EQ(child_of(m_window), nullptr);
  EXPECT_EQ(m_record.live_views, 0);
}

}  // namespace
}  // namespace lindra::shell::win32
