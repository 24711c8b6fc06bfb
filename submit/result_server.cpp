// The result server's address.
#include "submit/result_server.h"

namespace zephyrant {

const char* const kResultServerHost = "results.zephyrant.org";

}  // namespace zephyrant
