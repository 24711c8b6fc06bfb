// The result server's address.
#pragma once

namespace zephyrant {

// Host name of the result server: the upload target, the usage text and the view address.
extern const char* const kResultServerHost;

}  // namespace zephyrant
