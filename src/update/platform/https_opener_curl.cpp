// libcurl's multi interface drives the transfer only while a caller waits in open() or
// read(), so the body arrives as fast as it is consumed; while it waits, the transfer
// watch applies the time-out since the last byte, the deadline, the rate and the cancel.
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <utility>

#include "common/ascii.hpp"
#include "common/errors.hpp"
#include "common/white_space.hpp"
#include "update/platform/https_opener.hpp"
#include "update/transfer_watch.hpp"

namespace tolvane {
namespace {

// The library's handles, released even when a response fails while being opened.
struct CurlHandles {
    // Either creation may return null. The response's constructor checks both before using them,
    // and the destructor skips the one that is missing.
    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    curl_slist* headers = nullptr;
    // True once the easy handle has joined the multi handle, so that the destructor detaches it
    // only then.
    bool added = false;

    CurlHandles() = default;
    // A copy would release the same handles a second time.
    CurlHandles(const CurlHandles&) = delete;
    CurlHandles& operator=(const CurlHandles&) = delete;
    ~CurlHandles() {
        // libcurl wants the easy handle out of the multi handle before either is cleaned up. The
        // header list goes last because the easy handle refers to it without copying it.
        if (added) curl_multi_remove_handle(multi, easy);
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
        curl_slist_free_all(headers);
    }
};

// Several threads may open their first request at once: one initialises libcurl while the others
// wait for it to finish.
void initialise_library() {
    static std::once_flag done;
    std::call_once(done, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The constructor sends the request and pumps until the first body bytes or the end, so the status
// and headers are known when it returns; read() pumps on from there. Both callbacks run inside
// curl_multi_perform on the caller's thread, so the buffers need no lock. libcurl keeps pointers
// to this object and to error_, so it must stay at one address while the transfer exists.
class CurlResponse : public HttpResponse {
public:
    CurlResponse(const HttpRequest& request, const HttpsOptions& options)
        : url_(request.url),
          timeout_(options.timeout.value_or(request.timeout)),
          watch_(with_test_limits(request, options), timeout_) {
        if (!easy_ || !multi_) fail("cannot set up the HTTPS client");
        bool has_accept = false;
        for (const auto& [name, value] : request.headers) {
            has_accept = has_accept || ascii_equal_ignoring_case(name, "Accept");
            // A line break would end this header early and start another one.
            if ((name + value).find_first_of("\r\n") != std::string::npos) fail("a request header holds a line break");
            append_header(name + ": " + value);
        }
        // libcurl takes a name with nothing after the colon as an order to leave that header out.
        if (!has_accept) append_header("Accept:");  // no header of the client's own
        // A connection time-out of 0 would select libcurl's own default, so anything below 1 ms
        // becomes 1 ms.
        const long timeout_ms = static_cast<long>(std::max<std::chrono::milliseconds::rep>(timeout_.count(), 1));
        // The chain stops at the first option that is refused. NOSIGNAL keeps libcurl from using
        // signals for its time-outs, which does not suit a program with threads, and the value 2
        // for VERIFYHOST requires the certificate to match the host's name.
        const bool set = curl_easy_setopt(easy_, CURLOPT_URL, url_.c_str()) == CURLE_OK &&
                         curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
                         curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
                         curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
                         curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, 10L) == CURLE_OK &&
                         curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
                         curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
                         curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, timeout_ms) == CURLE_OK &&
                         curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
                         curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, handles_.headers) == CURLE_OK &&
                         curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, error_) == CURLE_OK &&
                         curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlResponse::on_header) == CURLE_OK &&
                         curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this) == CURLE_OK &&
                         curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlResponse::on_body) == CURLE_OK &&
                         curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this) == CURLE_OK;
        if (!set) fail("cannot set up the HTTPS client");
        // Clearing CAPATH matters as much as setting the file: a default certificate directory
        // would otherwise be trusted beside it.
        if (!options.trusted_ca_file.empty() &&
            (curl_easy_setopt(easy_, CURLOPT_CAINFO, options.trusted_ca_file.c_str()) != CURLE_OK ||
             curl_easy_setopt(easy_, CURLOPT_CAPATH, nullptr) != CURLE_OK))
            fail("cannot set the trusted certificate");
        if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) fail("cannot start the request");
        handles_.added = true;

        // Headers come before the body, so the first body byte shows that they are complete. A
        // response without a body ends this wait through finished_.
        pump([this] { return !body_.empty(); });
        long status = 0;
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
        // After redirects this is the last response's status. Thus 204 passes and 304 fails, as
        // does the 0 that remains when no status was received.
        if (status < 200 || status > 299) fail("HTTP status " + std::to_string(status));
    }

    // When a header occurs more than once, the first one received is returned.
    std::optional<std::string> header(std::string_view name) const override {
        for (const auto& [key, value] : headers_)
            if (ascii_equal_ignoring_case(key, name)) return value;
        return std::nullopt;
    }

    // Bytes beyond the limit stay buffered for the next call. With 10 bytes held, the transfer
    // over and a limit of 4, successive calls return 4, 4 and 2 bytes, then an empty string.
    std::string read(std::size_t max_bytes) override {
        pump([&] { return body_.size() >= max_bytes; });
        if (body_.size() <= max_bytes) return std::exchange(body_, {});
        std::string piece = body_.substr(0, max_bytes);
        body_.erase(0, max_bytes);
        return piece;
    }

private:
    [[noreturn]] void fail(const std::string& what) const { throw IoError(what + ": " + url_); }

    void append_header(const std::string& line) {
        // On failure the old list is still valid, so the result is held apart until it is known to
        // be good and the destructor can still free the old one.
        curl_slist* grown = curl_slist_append(handles_.headers, line.c_str());
        if (!grown) fail("cannot set up the HTTPS client");
        handles_.headers = grown;
    }

    // Drives the transfer until `enough` holds or it has ended; raises on its failure and
    // when the watch says a rule is broken.
    template <typename Enough>
    void pump(Enough enough) {
        watch_.arrived(0);  // the time-out counts from the start of each wait
        while (!enough() && !finished_) {
            int running = 0;
            if (curl_multi_perform(multi_, &running) != CURLM_OK) fail("transfer failed");
            int left = 0;
            while (const CURLMsg* message = curl_multi_info_read(multi_, &left)) {
                if (message->msg != CURLMSG_DONE) continue;
                finished_ = true;
                // error_ has the more exact text when libcurl wrote one; otherwise the general
                // text for the code is used.
                if (message->data.result != CURLE_OK)
                    fail(error_[0] ? std::string(error_) : std::string(curl_easy_strerror(message->data.result)));
            }
            // What has just arrived may be enough, so this is tested before asking the watch,
            // which could raise, and before a needless wait.
            if (enough() || finished_) break;
            // check() raises if a rule is broken. Its answer is capped because curl_multi_poll
            // takes an int.
            const auto wait = std::min<std::chrono::milliseconds::rep>(watch_.check().count(), 0x7fffffff);
            curl_multi_poll(multi_, nullptr, 0, static_cast<int>(wait), nullptr);
        }
    }

    static std::size_t on_header(char* data, std::size_t, std::size_t length, void* self_pointer) {
        auto* self = static_cast<CurlResponse*>(self_pointer);
        // A header line renews the idle time-out but adds nothing to the bytes counted for the
        // minimum rate.
        self->watch_.arrived(0);
        const std::string_view line(data, length);
        if (line.starts_with("HTTP/")) {
            self->headers_.clear();  // a new response: a redirect's or an interim one came before
        } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
            // Only the first colon separates, so a value such as an address keeps its own colons.
            // The blank line that ends the headers has none and is passed over.
            self->headers_.emplace_back(std::string(trim_ascii_space(line.substr(0, colon))),
                                        std::string(trim_ascii_space(line.substr(colon + 1))));
        }
        return length;
    }

    static std::size_t on_body(char* data, std::size_t, std::size_t length, void* self_pointer) {
        auto* self = static_cast<CurlResponse*>(self_pointer);
        self->watch_.arrived(length);
        self->body_.append(data, length);
        // Any other count would make libcurl abort the transfer.
        return length;
    }

    std::string url_;
    std::chrono::milliseconds timeout_;
    TransferWatch watch_;
    CurlHandles handles_;
    // Members are initialised in the order of declaration, so these two must stay below handles_,
    // just as watch_ must stay below timeout_.
    CURL* easy_ = handles_.easy;
    CURLM* multi_ = handles_.multi;
    bool finished_ = false;
    // Starts empty, which lets pump() tell whether libcurl has written a message.
    char error_[CURL_ERROR_SIZE] = {};
    std::vector<std::pair<std::string, std::string>> headers_;
    std::string body_;  // received, not yet read
};

}  // namespace

std::unique_ptr<HttpResponse> HttpsOpener::open(const HttpRequest& request) {
    // This must come first, as building the response already creates libcurl handles.
    initialise_library();
    return std::make_unique<CurlResponse>(request, options_);
}

}  // namespace tolvane
