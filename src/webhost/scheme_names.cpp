#include "webhost/scheme_names.hpp"

namespace lindra::webhost {

std::string scheme_base(std::string_view scheme, SchemeForm form, bool https) {
  if (form == SchemeForm::own_scheme) return std::string(scheme) + "://localhost/";
  return std::string(https ? "https://" : "http://") + std::string(scheme) + ".localhost/";
}

}  // namespace lindra::webhost
