#pragma once

#include <windows.h>
#include <ole2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "shell/web_engine.hpp"

namespace lindra::shell::win32 {

// Gives back one COM reference.
struct ComRelease {
  void operator()(IUnknown* object) const { object->Release(); }
};
template <class T>
using com_owner = std::unique_ptr<T, ComRelease>;

// The host's OLE drop target over a web view's child window. It takes file lists (CF_HDROP) and
// nothing else: a drag that carries files gets the copy effect and is reported step by step
// (enter with paths, over, drop with paths, leave), positions in the client area of `client` in
// physical pixels; a drag of anything else gets "no drop" and is not reported, so it reaches
// neither the page nor the host.
class FileDropTarget final : public IDropTarget {
 public:
  using Report = std::function<void(const FileDrop& drop)>;

  // The new target, holding its first reference.
  static com_owner<FileDropTarget> create(HWND client, Report report);

  // Stops reporting. OLE's drag loop keeps its own reference to a target and may still call it
  // after the registration is revoked (a page closed its window mid-drag); from here on such
  // calls answer "no drop" and reach nobody.
  void detach();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL point, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragLeave() override;
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override;

 private:
  FileDropTarget(HWND client, Report report) : m_client(client), m_report(std::move(report)) {}
  ~FileDropTarget() = default;

  webhost::DropPosition client_position(POINTL point) const;
  void report(FileDrop drop) const;

  LONG m_references = 1;
  HWND m_client;
  Report m_report;
  bool m_files = false;  // the drag now over the window carries files
};

// The file names of a CF_HDROP data object in UTF-8, or none when it carries no file list. The
// storage medium is released before this returns.
std::optional<std::vector<std::string>> dropped_files(IDataObject* data);

// One drop target registered on a window and on those of its descendants that belong to this
// process; revoked when this goes (or by revoke()). Needs OLE on the calling thread.
class DropRegistration {
 public:
  // The window itself must take the target. A descendant that already has a drop target keeps
  // it: that is its engine's own, which the engine still needs for drags inside the page (its
  // handling of external drops is already off by then); OLE finds ours for every descendant
  // without a target of its own by walking up to its nearest registered ancestor.
  static Result<DropRegistration> register_tree(HWND root, IDropTarget* target);

  DropRegistration() = default;
  DropRegistration(DropRegistration&& other) noexcept : m_windows(std::exchange(other.m_windows, {})) {}
  DropRegistration& operator=(DropRegistration&& other) noexcept;
  ~DropRegistration() { revoke(); }

  // Must run while the windows still exist (in WM_DESTROY of the root, before its children go).
  void revoke();

 private:
  std::vector<HWND> m_windows;
};

}  // namespace lindra::shell::win32
