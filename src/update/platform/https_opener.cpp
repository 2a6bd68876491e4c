/*
 * Limits from the options apply only where the request already carries one, and one opener, built
 * on first use, serves all callers.
 */
#include "update/platform/https_opener.hpp"

namespace tolvane {

HttpRequest with_test_limits(HttpRequest request, const HttpsOptions& options) {
    if (request.deadline && options.deadline) request.deadline = options.deadline;
    if (request.minimum_rate && options.minimum_rate) request.minimum_rate = options.minimum_rate;
    return request;
}

Opener& default_https_opener() {
    static HttpsOpener opener;
    return opener;
}

}  // namespace tolvane
