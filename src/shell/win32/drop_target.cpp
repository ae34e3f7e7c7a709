#include "shell/win32/drop_target.hpp"

#include <shellapi.h>

#include "base/win32/error.hpp"
#include "base/win32/wide.hpp"

namespace lindra::shell::win32 {
namespace {

// Copy is the one effect the target ever answers: the source keeps its files (a move would tell
// it to delete them), and an effect the source did not offer is not ours to pick.
DWORD copy_if_offered(DWORD offered) { return (offered & DROPEFFECT_COPY) != 0 ? DROPEFFECT_COPY : DROPEFFECT_NONE; }
bool offers_copy(DWORD offered) { return copy_if_offered(offered) == DROPEFFECT_COPY; }

BOOL CALLBACK collect_window(HWND window, LPARAM windows) {
  reinterpret_cast<std::vector<HWND>*>(windows)->push_back(window);
  return TRUE;
}

}  // namespace

com_owner<FileDropTarget> FileDropTarget::create(HWND client, Report report) {
  return com_owner<FileDropTarget>(new FileDropTarget(client, std::move(report)));
}

void FileDropTarget::detach() {
  m_report = {};
  m_files = false;
}

HRESULT FileDropTarget::QueryInterface(REFIID id, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualIID(id, __uuidof(IUnknown)) || IsEqualIID(id, __uuidof(IDropTarget))) {
    *object = static_cast<IDropTarget*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG FileDropTarget::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_references)); }

ULONG FileDropTarget::Release() {
  const LONG left = InterlockedDecrement(&m_references);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT FileDropTarget::DragEnter(IDataObject* data, DWORD, POINTL point, DWORD* effect) {
  if (effect == nullptr) return E_INVALIDARG;
  // Files that the source will not let us copy are a drag this target cannot take at all.
  auto paths = m_report && offers_copy(*effect) ? dropped_files(data) : std::nullopt;
  m_files = paths.has_value();
  if (!m_files) {
    *effect = DROPEFFECT_NONE;
    return S_OK;
  }
  *effect = DROPEFFECT_COPY;
  report({FileDrop::Kind::enter, std::move(*paths), client_position(point)});
  return S_OK;
}

HRESULT FileDropTarget::DragOver(DWORD, POINTL point, DWORD* effect) {
  if (effect == nullptr) return E_INVALIDARG;
  if (!m_files) {
    *effect = DROPEFFECT_NONE;
    return S_OK;
  }
  *effect = copy_if_offered(*effect);
  report({FileDrop::Kind::over, {}, client_position(point)});
  return S_OK;
}

HRESULT FileDropTarget::DragLeave() {
  if (std::exchange(m_files, false)) report({FileDrop::Kind::leave, {}, {}});
  return S_OK;
}

HRESULT FileDropTarget::Drop(IDataObject* data, DWORD, POINTL point, DWORD* effect) {
  if (effect == nullptr) return E_INVALIDARG;
  // The drag ends here whatever happens; its file list is read again from the data dropped.
  auto paths = std::exchange(m_files, false) && m_report ? dropped_files(data) : std::nullopt;
  if (!paths) {
    *effect = DROPEFFECT_NONE;
    return S_OK;
  }
  *effect = copy_if_offered(*effect);
  report({FileDrop::Kind::drop, std::move(*paths), client_position(point)});
  return S_OK;
}

// OLE gives positions on the screen; the host wants them in the web view's client area.
webhost::DropPosition FileDropTarget::client_position(POINTL point) const {
  POINT client{point.x, point.y};
  ScreenToClient(m_client, &client);
  return {static_cast<double>(client.x), static_cast<double>(client.y)};
}

void FileDropTarget::report(FileDrop drop) const {
  // A copy: the report may end the view, which detaches this target while it is being called.
  if (Report listener = m_report) listener(drop);
}

std::optional<std::vector<std::string>> dropped_files(IDataObject* data) {
  if (data == nullptr) return std::nullopt;
  FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  if (FAILED(data->GetData(&format, &medium))) return std::nullopt;
  std::optional<std::vector<std::string>> paths;
  if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal != nullptr) {
    const auto drop = static_cast<HDROP>(medium.hGlobal);
    std::vector<std::string> names;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT index = 0; index < count; ++index) {
      const UINT length = DragQueryFileW(drop, index, nullptr, 0);
      if (length == 0) continue;
      std::wstring name(length, L'\0');  // the string's own terminator takes the copied one
      if (DragQueryFileW(drop, index, name.data(), length + 1) != length) continue;
      names.push_back(base::win32::to_utf8(name));
    }
    if (!names.empty()) paths = std::move(names);
  }
  // The medium is the receiver's to release, and only this way: the source may have kept the
  // memory for itself (pUnkForRelease), which DragFinish, made for WM_DROPFILES handles, would
  // free under it.
  ReleaseStgMedium(&medium);
  return paths;
}

Result<DropRegistration> DropRegistration::register_tree(HWND root, IDropTarget* target) {
  DropRegistration registration;
  if (const HRESULT result = RegisterDragDrop(root, target); FAILED(result)) {
    return fail("cannot take file drops on the web view window: " + base::win32::hresult_message(result));
  }
  registration.m_windows.push_back(root);

  std::vector<HWND> descendants;  // every level below the root, the engine's windows
  EnumChildWindows(root, collect_window, reinterpret_cast<LPARAM>(&descendants));
  for (HWND window : descendants) {
    // A window of one of the engine's other processes is that process's to register (OLE does not
    // register a target for another process's window). Drags over it that it does not take itself
    // reach the nearest registered ancestor in this process.
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId()) continue;
    const HRESULT result = RegisterDragDrop(window, target);
    if (result == DRAGDROP_E_ALREADYREGISTERED) continue;  // the engine's own target stays (see the header)
    if (FAILED(result)) {
      return fail("cannot take file drops on a window of the web view: " + base::win32::hresult_message(result));
    }
    registration.m_windows.push_back(window);
  }
  return registration;
}

DropRegistration& DropRegistration::operator=(DropRegistration&& other) noexcept {
  if (this != &other) {
    revoke();
    m_windows = std::exchange(other.m_windows, {});
  }
  return *this;
}

void DropRegistration::revoke() {
  for (HWND window : std::exchange(m_windows, {})) {
    if (IsWindow(window)) RevokeDragDrop(window);
  }
}

}  // namespace lindra::shell::win32
