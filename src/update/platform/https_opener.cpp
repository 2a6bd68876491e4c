#include "update/platform/https_opener.hpp"

namespace tolvane {

Opener& default_https_opener() {
    static HttpsOpener opener;
    return opener;
}

}  // namespace tolvane
