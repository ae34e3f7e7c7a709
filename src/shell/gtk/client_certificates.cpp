#include "shell/gtk/client_certificates.hpp"

#include <gtk/gtk.h>

#include <string>

#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/webkit_view_events.hpp"
#include "shell/ui_thread.hpp"

namespace lindra::shell::gtk {
namespace {

constexpr char kDialogKey[] = "lindra-certificate-dialog";

bool is_pkcs12(const std::string& path) {
  const auto dot = path.find_last_of('.');
  if (dot == std::string::npos) return false;
  const g_free_ptr extension(g_ascii_strdown(path.c_str() + dot, -1));
  return g_str_equal(extension.get(), ".p12") || g_str_equal(extension.get(), ".pfx");
}

// One open dialog and the request it answers. Every way the dialog goes answers the request once:
// with the certificate, without one (Cancel, closing it), or not at all when the engine cancelled
// the request itself (the page went away).
struct CertificateDialog {
  g_object_ptr<WebKitAuthenticationRequest> request;
  bool pin = false;  // asks for a smart card's PIN instead of a certificate file
  GtkWidget* path = nullptr;
  GtkWidget* secret = nullptr;  // the file's password, or the PIN
  GtkWidget* error = nullptr;
  bool answered = false;

  void answer(WebKitCredential* credential) {
    if (answered) return;
    answered = true;
    webkit_authentication_request_authenticate(request.get(), credential);
  }

  ~CertificateDialog() { answer(nullptr); }
};

CertificateDialog* dialog_state(GtkWidget* dialog) {
  return static_cast<CertificateDialog*>(g_object_get_data(G_OBJECT(dialog), kDialogKey));
}

void show_error(CertificateDialog& state, const std::string& message) {
  gtk_label_set_text(GTK_LABEL(state.error), message.c_str());
  gtk_widget_show(state.error);
}

void on_response(GtkDialog* dialog, int response, gpointer) {
  assert_ui_thread();
  CertificateDialog* state = dialog_state(GTK_WIDGET(dialog));
  if (state == nullptr) return;
  if (response == GTK_RESPONSE_OK) {
    const std::string secret = gtk_entry_get_text(GTK_ENTRY(state->secret));
    WebKitCredential* credential = nullptr;
    if (state->pin) {
      credential = webkit_credential_new_for_certificate_pin(secret.c_str(), WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION);
    } else {
      const std::string path = gtk_entry_get_text(GTK_ENTRY(state->path));
      if (path.empty()) {
        show_error(*state, "Choose the file that holds your certificate.");
        return;
      }
      auto certificate = load_client_certificate(path, secret);
      if (!certificate) {
        show_error(*state, certificate.error().message);  // the dialog stays open for another try
        return;
      }
      credential = webkit_credential_new_for_certificate(certificate->get(), WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION);
    }
    state->answer(credential);
    webkit_credential_free(credential);
  }
  // Cancel and closing go on without a certificate: the site decides whether it lets the user in.
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void on_browse(GtkButton* button, gpointer data) {
  assert_ui_thread();
  auto* entry = GTK_ENTRY(data);
  GtkWidget* dialog = gtk_widget_get_toplevel(GTK_WIDGET(button));
  const auto owned = g_object_ptr<GtkFileChooserNative>::adopt(gtk_file_chooser_native_new(
      "Choose a Certificate", GTK_WINDOW(dialog), GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel"));
  GtkFileChooserNative* chooser = owned.get();
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, "Certificates (PKCS #12, PEM)");
  for (const char* pattern : {"*.p12", "*.pfx", "*.pem", "*.P12", "*.PFX", "*.PEM"}) gtk_file_filter_add_pattern(filter, pattern);
  gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);  // the chooser takes the filter
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
    const g_free_ptr file(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser)));
    if (file) gtk_entry_set_text(entry, file.get());
  }
}

GtkWidget* labelled(GtkWidget* grid, int row, const char* text, GtkWidget* field) {
  GtkWidget* label = gtk_label_new_with_mnemonic(text);
  gtk_label_set_xalign(GTK_LABEL(label), 1.0F);
  gtk_style_context_add_class(gtk_widget_get_style_context(label), "dim-label");
  gtk_label_set_mnemonic_widget(GTK_LABEL(label), field);
  gtk_grid_attach(GTK_GRID(grid), label, 0, row, 1, 1);
  gtk_widget_set_hexpand(field, TRUE);
  return label;
}

void open_dialog(WebKitWebView* web_view, WebKitAuthenticationRequest* request, bool pin) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(web_view));
  GtkWidget* dialog = gtk_dialog_new_with_buttons(
      pin ? "PIN Required" : "Certificate Required", gtk_widget_is_toplevel(toplevel) ? GTK_WINDOW(toplevel) : nullptr,
      static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), "_Cancel", GTK_RESPONSE_CANCEL,
      pin ? "_Unlock" : "_Send Certificate", GTK_RESPONSE_OK, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);

  auto* state = new CertificateDialog{.request = g_object_ptr<WebKitAuthenticationRequest>::ref(request), .pin = pin};
  g_object_set_data_full(G_OBJECT(dialog), kDialogKey, state,
                         [](gpointer data) { delete static_cast<CertificateDialog*>(data); });

  GtkWidget* grid = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(grid), 8);
  gtk_grid_set_column_spacing(GTK_GRID(grid), 8);
  gtk_container_set_border_width(GTK_CONTAINER(grid), 12);

  const std::string site = std::string(webkit_authentication_request_get_host(request)) + ":" +
                           std::to_string(webkit_authentication_request_get_port(request));
  std::string text = pin ? "Enter the PIN of your smart card to sign in to " + site + "."
                         : site + " asks for a certificate to identify you.";
  if (pin) {
    const GTlsPasswordFlags flags = webkit_authentication_request_get_certificate_pin_flags(request);
    if ((flags & G_TLS_PASSWORD_FINAL_TRY) != 0) {
      text += "\nThis is the last try: a wrong PIN locks the card.";
    } else if ((flags & G_TLS_PASSWORD_RETRY) != 0) {
      text += "\nThe PIN was wrong. Try again.";
    }
  }
  GtkWidget* message = gtk_label_new(text.c_str());
  gtk_label_set_xalign(GTK_LABEL(message), 0.0F);
  gtk_label_set_line_wrap(GTK_LABEL(message), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(message), 50);
  gtk_grid_attach(GTK_GRID(grid), message, 0, 0, 3, 1);

  state->secret = gtk_entry_new();
  gtk_entry_set_visibility(GTK_ENTRY(state->secret), FALSE);
  gtk_entry_set_input_purpose(GTK_ENTRY(state->secret), pin ? GTK_INPUT_PURPOSE_PIN : GTK_INPUT_PURPOSE_PASSWORD);
  gtk_entry_set_activates_default(GTK_ENTRY(state->secret), TRUE);
  if (pin) {
    labelled(grid, 1, "_PIN", state->secret);
    gtk_grid_attach(GTK_GRID(grid), state->secret, 1, 1, 2, 1);
  } else {
    state->path = gtk_entry_new();
    gtk_entry_set_placeholder_text(GTK_ENTRY(state->path), "A .p12, .pfx or .pem file");
    gtk_entry_set_width_chars(GTK_ENTRY(state->path), 36);
    gtk_entry_set_activates_default(GTK_ENTRY(state->path), TRUE);
    labelled(grid, 1, "_File", state->path);
    gtk_grid_attach(GTK_GRID(grid), state->path, 1, 1, 1, 1);
    GtkWidget* browse = gtk_button_new_with_mnemonic("_Browse…");
    g_signal_connect(browse, "clicked", G_CALLBACK(on_browse), state->path);
    gtk_grid_attach(GTK_GRID(grid), browse, 2, 1, 1, 1);
    labelled(grid, 2, "_Password", state->secret);
    gtk_entry_set_placeholder_text(GTK_ENTRY(state->secret), "Only for a protected file");
    gtk_grid_attach(GTK_GRID(grid), state->secret, 1, 2, 2, 1);
  }
  state->error = gtk_label_new("");
  gtk_label_set_xalign(GTK_LABEL(state->error), 0.0F);
  gtk_label_set_line_wrap(GTK_LABEL(state->error), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(state->error), 50);
  gtk_style_context_add_class(gtk_widget_get_style_context(state->error), "error");
  gtk_grid_attach(GTK_GRID(grid), state->error, 0, 3, 3, 1);

  gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), grid);
  gtk_widget_show_all(grid);
  gtk_widget_hide(state->error);
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), nullptr);
  // The engine cancels the request when its page goes: the dialog goes with it, unanswered.
  g_signal_connect_object(request, "cancelled", G_CALLBACK(+[](WebKitAuthenticationRequest*, gpointer data) {
                            auto* widget = GTK_WIDGET(data);
                            if (CertificateDialog* st = dialog_state(widget); st != nullptr) st->answered = true;
                            gtk_widget_destroy(widget);
                          }),
                          dialog, G_CONNECT_DEFAULT);
  gtk_window_present(GTK_WINDOW(dialog));
}

browser::SignIn sign_in_of(WebKitAuthenticationRequest* request) {
  switch (webkit_authentication_request_get_scheme(request)) {
    case WEBKIT_AUTHENTICATION_SCHEME_CLIENT_CERTIFICATE_REQUESTED:
      return browser::SignIn::client_certificate;
    case WEBKIT_AUTHENTICATION_SCHEME_CLIENT_CERTIFICATE_PIN_REQUESTED:
      return browser::SignIn::certificate_pin;
    case WEBKIT_AUTHENTICATION_SCHEME_DEFAULT:
    case WEBKIT_AUTHENTICATION_SCHEME_HTTP_BASIC:
    case WEBKIT_AUTHENTICATION_SCHEME_HTTP_DIGEST:
    case WEBKIT_AUTHENTICATION_SCHEME_NTLM:
    case WEBKIT_AUTHENTICATION_SCHEME_NEGOTIATE:
    case WEBKIT_AUTHENTICATION_SCHEME_HTML_FORM:
      return browser::SignIn::password;
    default:
      return browser::SignIn::other;
  }
}

gboolean on_authenticate(WebKitWebView* web_view, WebKitAuthenticationRequest* request, gpointer) {
  assert_ui_thread();
  const auto& events = engine_events_of(web_view);
  if (!events.sign_in_requested) return FALSE;
  switch (events.sign_in_requested(sign_in_of(request))) {
    case browser::SignInDialog::certificate_file:
      open_dialog(web_view, request, false);
      return TRUE;
    case browser::SignInDialog::certificate_pin:
      open_dialog(web_view, request, true);
      return TRUE;
    case browser::SignInDialog::engine:
      break;
  }
  return FALSE;  // the engine's own dialog
}

}  // namespace

Result<g_object_ptr<GTlsCertificate>> load_client_certificate(const std::string& path, const std::string& password) {
  GError* raw = nullptr;
  GTlsCertificate* certificate = is_pkcs12(path)
                                     ? g_tls_certificate_new_from_file_with_password(path.c_str(), password.c_str(), &raw)
                                     : g_tls_certificate_new_from_file(path.c_str(), &raw);
  const g_error_ptr error(raw);
  if (certificate == nullptr) {
    return fail("The certificate could not be opened: " + std::string(error ? error->message : "unknown error"));
  }
  auto owned = g_object_ptr<GTlsCertificate>::adopt(certificate);
  // A certificate without its key cannot prove anything; the site would refuse it after the dialog
  // had closed, with nothing to tell the user why.
  gchar* key_pem = nullptr;
  gchar* key_uri = nullptr;
  g_object_get(certificate, "private-key-pem", &key_pem, "private-key-pkcs11-uri", &key_uri, nullptr);
  const g_free_ptr key_text(key_pem), key_location(key_uri);
  if (!key_text && !key_location) {
    return fail("The file holds a certificate but not its private key. Choose a file that holds both.");
  }
  return owned;
}

void attach_client_certificates(WebKitWebView* web_view) {
  g_signal_connect(web_view, "authenticate", G_CALLBACK(on_authenticate), nullptr);
}

}  // namespace lindra::shell::gtk
