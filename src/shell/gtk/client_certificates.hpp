#pragma once

#include <string>

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include "base/error.hpp"
#include "shell/gtk/gobject_ptr.hpp"

namespace lindra::shell::gtk {

// Answers the requests of `web_view`'s sites for a client certificate (the engine has no dialog for
// them) with a dialog of the program's own, and for a smart card's PIN. Password sign-ins keep the
// engine's own dialog.
void attach_client_certificates(WebKitWebView* web_view);

// The certificate with its private key from a file the user chose: PKCS #12 (".p12", ".pfx"), opened
// with `password`, or PEM holding both the certificate and its key.
Result<g_object_ptr<GTlsCertificate>> load_client_certificate(const std::string& path, const std::string& password);

}  // namespace lindra::shell::gtk
