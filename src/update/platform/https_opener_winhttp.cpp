/*
 * Carries out a request with blocking WinHTTP calls on the caller's thread. Opening splits the
 * address, creates the session, connection and request handles in that order, sends the request
 * and accepts only a 2xx status; read() then fetches the body in pieces. A blocking call cannot
 * look at the clock, so its time-out is set beforehand from the transfer watch, which is consulted
 * again between the pieces.
 */
#include <windows.h>
#include <winhttp.h>

#include <algorithm>

#include "common/errors.hpp"
#include "common/platform/wide_text.hpp"
#include "update/platform/https_opener.hpp"
#include "update/transfer_watch.hpp"

namespace tolvane {
namespace {

using platform::utf8_from_wide;
using platform::wide_from_utf8;

// The most one blocking read asks for, so that the rate and the cancel are looked at often.
constexpr DWORD kReadPiece = 65536;

// WinHTTP's time-outs are ints of milliseconds.
int timeout_value(std::chrono::milliseconds wait) {
    // WinHTTP takes 0 as no time-out at all, hence the lower bound of 1. At the other end,
    // 3000000000 ms becomes 2147483647 instead of overflowing.
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(wait.count(), 1, 0x7fffffff));
}

// Owns one WinHTTP handle and closes it once, which is why it cannot be copied. A null handle,
// left by a step that failed or was not reached, is skipped.
struct InternetHandle {
    HINTERNET handle = nullptr;
    InternetHandle() = default;
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;
    ~InternetHandle() {
        if (handle) WinHttpCloseHandle(handle);
    }
};

class WinHttpResponse : public HttpResponse {
public:
    WinHttpResponse(const HttpRequest& request, const HttpsOptions& options)
        : url_(request.url), watch_(with_test_limits(request, options), options.timeout.value_or(request.timeout)) {
        // A private trust store is a test setting that the system client does not offer.
        if (!options.trusted_ca_file.empty()) fail("a private trusted certificate is not supported");
        const std::wstring url = wide_from_utf8(request.url);
        URL_COMPONENTS parts{};
        parts.dwStructSize = sizeof parts;
        // A length of -1 with a null pointer asks for pointers into `url` instead of copies. `url`
        // must therefore outlive `parts`, and the pieces are read by length because no terminator
        // follows each of them.
        parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength =
            static_cast<DWORD>(-1);
        if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts) || parts.nScheme != INTERNET_SCHEME_HTTPS)
            fail("not an HTTPS address");
        const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
        std::wstring target(parts.lpszUrlPath, parts.dwUrlPathLength);
        target.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);

        // The smaller of the idle time-out and the time left to the deadline: with 30 s and 10 s,
        // about 10 s. It is applied to resolving, connecting, sending and receiving alike.
        const int timeout = timeout_value(watch_.longest_wait());
        // WinHTTP follows redirects by itself; this policy refuses those that lead from HTTPS to
        // HTTP.
        DWORD redirects = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
        session_.handle =
            WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
        if (!session_.handle || !WinHttpSetTimeouts(session_.handle, timeout, timeout, timeout, timeout) ||
            !WinHttpSetOption(session_.handle, WINHTTP_OPTION_REDIRECT_POLICY, &redirects, sizeof redirects))
            fail("cannot set up the HTTPS client");
        connection_.handle = WinHttpConnect(session_.handle, host.c_str(), parts.nPort, 0);
        if (!connection_.handle) fail("cannot connect");
        request_.handle = WinHttpOpenRequest(connection_.handle, L"GET", target.c_str(), nullptr, WINHTTP_NO_REFERER,
                                             WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE);
        if (!request_.handle) fail("cannot open the request");
        // The headers as a whole must come within the deadline, however slowly they drip.
        DWORD headers_timeout = static_cast<DWORD>(timeout);
        if (!WinHttpSetOption(request_.handle, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &headers_timeout,
                              sizeof headers_timeout))
            fail("cannot set up the HTTPS client");
        for (const auto& [name, value] : request.headers) {
            if ((name + value).find_first_of("\r\n") != std::string::npos) fail("a request header holds a line break");
            const std::wstring line = wide_from_utf8(name + ": " + value);
            // The two flags together add a header that is absent and replace one that is present,
            // so of two with the same name the later stays. The length -1 lets WinHTTP measure the
            // line.
            if (!WinHttpAddRequestHeaders(request_.handle, line.c_str(), static_cast<DWORD>(-1),
                                          WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE))
                fail("cannot set a request header");
        }
        // Sending does not wait for the answer; the second call does, and returns once the headers
        // are in.
        if (!WinHttpSendRequest(request_.handle, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
            !WinHttpReceiveResponse(request_.handle, nullptr))
            fail("request failed");
        // The wait for the head must not count against the idle time-out of the body.
        watch_.arrived(0);
        DWORD status = 0;
        DWORD size = sizeof status;
        if (!WinHttpQueryHeaders(request_.handle, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                 WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
            fail("no status");
        if (status < 200 || status > 299) fail("HTTP status " + std::to_string(status));
    }

    std::optional<std::string> header(std::string_view name) const override {
        const std::wstring wide_name = wide_from_utf8(name);
        DWORD size = 0;
        // The first query only asks for the size: without a buffer it fails and leaves the number
        // of bytes needed, terminator included. A missing header gives a different error and so
        // yields none.
        WinHttpQueryHeaders(request_.handle, WINHTTP_QUERY_CUSTOM, wide_name.c_str(), WINHTTP_NO_OUTPUT_BUFFER, &size,
                            WINHTTP_NO_HEADER_INDEX);
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::nullopt;
        // Sizes are in bytes, characters are two bytes wide. For "abc" the first query gives 8, so
        // 5 characters are allotted; the second gives 6, without the terminator, and the value is
        // cut to 3.
        std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
        if (!WinHttpQueryHeaders(request_.handle, WINHTTP_QUERY_CUSTOM, wide_name.c_str(), value.data(), &size,
                                 WINHTTP_NO_HEADER_INDEX))
            return std::nullopt;
        value.resize(size / sizeof(wchar_t));
        return utf8_from_wide(value);
    }

    // Repeats smaller reads until the buffer is full, so that a short result means the end of the
    // body. For 100000 bytes the first read asks for 65536 and, if that is filled, the next for
    // 34464.
    std::string read(std::size_t max_bytes) override {
        std::string body(max_bytes, '\0');
        std::size_t filled = 0;
        watch_.arrived(0);  // the time-out counts from the start of each read
        while (filled < max_bytes) {
            watch_.check();
            // Worked out anew for each piece because the time left to the deadline shrinks.
            DWORD wait = static_cast<DWORD>(timeout_value(watch_.longest_wait()));
            if (!WinHttpSetOption(request_.handle, WINHTTP_OPTION_RECEIVE_TIMEOUT, &wait, sizeof wait))
                fail("cannot set the time-out");
            const DWORD want = static_cast<DWORD>(std::min<std::size_t>(max_bytes - filled, kReadPiece));
            DWORD got = 0;
            if (!WinHttpReadData(request_.handle, body.data() + filled, want, &got)) fail("read failed");
            // A successful read of 0 bytes is WinHTTP's sign that the body is over.
            if (got == 0) break;
            watch_.arrived(got);
            filled += got;
        }
        body.resize(filled);
        return body;
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw IoError("[WinError " + std::to_string(GetLastError()) + "] " + what + ": " + url_);
    }

    std::string url_;
    TransferWatch watch_;
    // Members are destroyed in reverse order, so the request closes before its connection, and
    // that before the session.
    InternetHandle session_;
    InternetHandle connection_;
    InternetHandle request_;
};

}  // namespace

std::unique_ptr<HttpResponse> HttpsOpener::open(const HttpRequest& request) {
    return std::make_unique<WinHttpResponse>(request, options_);
}

}  // namespace tolvane
