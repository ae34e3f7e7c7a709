#include "shell/gtk/web_context_registry.hpp"

namespace lindra::shell::gtk {

WebKitWebContext* WebContextRegistry::context_for(const std::optional<std::filesystem::path>& profile,
                                                  const Options& options) {
  std::lock_guard lock(m_lock);
  const std::string key = (options.ephemeral ? "ephemeral:" : "profile:") + (profile ? profile->string() : "");
  if (auto it = m_contexts.find(key); it != m_contexts.end()) return it->second.get();

  WebKitWebsiteDataManager* data = nullptr;
  if (options.ephemeral) {
    data = webkit_website_data_manager_new_ephemeral();
  } else if (profile) {
    // Everything the engine keeps lives beneath the profile folder.
    const std::string folder = profile->string();
    const std::string cache = (*profile / "cache").string();
    data = WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory",
                                                    folder.c_str(), "base-cache-directory", cache.c_str(), nullptr));
    const std::string cookies = (*profile / "cookies.sqlite").string();
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(data),
                                                 cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  } else {
    data = WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, nullptr));
  }
  if (options.proxy) {
    WebKitNetworkProxySettings* proxy = webkit_network_proxy_settings_new(options.proxy->c_str(), nullptr);
    webkit_website_data_manager_set_network_proxy_settings(data, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy);
    webkit_network_proxy_settings_free(proxy);
  }
  auto context = g_object_ptr<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(data));
  g_object_unref(data);
  m_setup(context.get());
  return m_contexts.emplace(key, std::move(context)).first->second.get();
}

}  // namespace lindra::shell::gtk
