// WebView2.h includes "EventToken.h" (EventRegistrationToken), as the Windows SDK spells it;
// MinGW-w64 has the same header in lower case, which a case-sensitive file system does not find.
#include <eventtoken.h>
