/*
 * Sorts page addresses into local and remote. The constructor reduces the front end's URL to its
 * origin, and classify() compares each parsed page with the embedded scheme, that origin and the
 * application's schemes in turn. The first match makes the page local, and whatever matches none
 * of them is remote.
 */
#include "webhost/origin_classifier.hpp"

#include <algorithm>

namespace lindra::webhost {
namespace {

struct Address {
  std::string scheme;
  std::string host;
};

// Where the private scheme `name` lives for a page of the given scheme.
Address scheme_address(std::string_view name, SchemeForm form, std::string_view page_scheme) {
  if (form == SchemeForm::own_scheme) return {std::string(name), "localhost"};
  return {page_scheme == "https" ? "https" : "http", std::string(name) + ".localhost"};
}

}  // namespace

OriginClassifier::OriginClassifier(const url::Url* frontend, SchemeForm form, std::vector<std::string> app_schemes)
    : m_form(form), m_app_schemes(std::move(app_schemes)) {
  // Without a front end the member stays empty. An opaque origin, such as that of a file URL, is
  // stored but matches no page in classify().
  if (frontend != nullptr) m_frontend = frontend->origin();
}

permissions::PageOrigin OriginClassifier::classify(std::string_view page_url) const {
  auto page = url::Url::parse(page_url);
  // With no parsed form to report, the remote origin carries the raw text; other remote pages
  // carry the serialised href.
  if (!page) return permissions::PageOrigin::make_remote(std::string(page_url));

  const auto own = scheme_address(kEmbeddedScheme, m_form, page->scheme());
  if (page->scheme() == own.scheme && page->hostname() == own.host) return permissions::PageOrigin::make_local();

  // Scheme, host and port exactly; the parser has already dropped a default port.
  if (m_frontend && !m_frontend->opaque && page->scheme() == m_frontend->scheme &&
      page->hostname() == m_frontend->host && page->port_number() == m_frontend->port) {
    return permissions::PageOrigin::make_local();
  }

  const bool app_scheme = std::ranges::any_of(m_app_schemes, [&](const std::string& name) {
    const auto address = scheme_address(name, m_form, page->scheme());
    if (page->scheme() != address.scheme) return false;
    const auto host = page->hostname();
    return m_form == SchemeForm::own_scheme ? host == address.host : host.substr(0, host.find('.')) == name;
  });
  if (app_scheme) return permissions::PageOrigin::make_local();
  return permissions::PageOrigin::make_remote(page->href());
}

}  // namespace lindra::webhost
