// WinHTTP in its asynchronous mode: every operation is started and then waited for here,
// in pieces short enough that the transfer watch applies the time-out since the last
// byte, the deadline, the rate and the cancel while the server is silent. A broken rule
// closes the request, which ends the operation that waits; the synchronous mode offers no
// such end.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <vector>

#include "common/errors.hpp"
#include "common/platform/wide_text.hpp"
#include "update/platform/https_opener.hpp"
#include "update/transfer_watch.hpp"

namespace tolvane {
namespace {

using platform::utf8_from_wide;
using platform::wide_from_utf8;

// The most one read asks for.
constexpr DWORD kReadPiece = 65536;

// WinHTTP's time-outs are ints of milliseconds.
int timeout_value(std::chrono::milliseconds wait) {
    // WinHTTP takes 0 as no time-out at all, hence the lower bound of 1. At the other end,
    // 3000000000 ms becomes 2147483647 instead of overflowing.
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(wait.count(), 1, 0x7fffffff));
}

// What the status callback reports of the request's operations. It belongs to the
// request handle and is deleted by the callback once that handle is gone for good, since
// WinHTTP may report on it after the handle was closed; the read buffer lives here too,
// as a read may still write into it then.
struct RequestState {
    HANDLE completed = CreateEventW(nullptr, FALSE, FALSE, nullptr);  // set once per finished operation
    DWORD error = 0;                                                  // of the last operation; 0: it succeeded
    DWORD bytes_available = 0;
    DWORD bytes_read = 0;
    std::vector<char> buffer = std::vector<char>(kReadPiece);
    ~RequestState() {
        if (completed) CloseHandle(completed);
    }
};

void CALLBACK on_status(HINTERNET, DWORD_PTR context, DWORD status, LPVOID information, DWORD length) {
    // The context value is the request's state as set on its handle.
    auto* state = reinterpret_cast<RequestState*>(context);  // NOLINT(performance-no-int-to-ptr)
    if (!state) return;                                      // the session's and the connection's handles carry none
    switch (status) {
        case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
        case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
            state->error = 0;
            SetEvent(state->completed);
            break;
        case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
            state->error = 0;
            state->bytes_available = *static_cast<const DWORD*>(information);
            SetEvent(state->completed);
            break;
        case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
            state->error = 0;
            state->bytes_read = length;
            SetEvent(state->completed);
            break;
        case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
            state->error = static_cast<const WINHTTP_ASYNC_RESULT*>(information)->dwError;
            if (state->error == 0) state->error = ERROR_WINHTTP_INTERNAL_ERROR;
            SetEvent(state->completed);
            break;
        case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
            delete state;  // the last report for the request handle
            break;
        default: break;
    }
}

struct InternetHandle {
    HINTERNET handle = nullptr;
    InternetHandle() = default;
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;
    ~InternetHandle() { close(); }
    void close() {
        if (handle) WinHttpCloseHandle(handle);
        handle = nullptr;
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
        parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength =
            static_cast<DWORD>(-1);
        if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts) || parts.nScheme != INTERNET_SCHEME_HTTPS)
            fail("not an HTTPS address");
        const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
        std::wstring target(parts.lpszUrlPath, parts.dwUrlPathLength);
        target.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);

        // WinHTTP's own time-outs only back the watch up.
        const int timeout = timeout_value(watch_.longest_wait());
        DWORD redirects = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
        session_.handle = WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                      WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
        if (!session_.handle || !WinHttpSetTimeouts(session_.handle, timeout, timeout, timeout, timeout) ||
            !WinHttpSetOption(session_.handle, WINHTTP_OPTION_REDIRECT_POLICY, &redirects, sizeof redirects) ||
            WinHttpSetStatusCallback(session_.handle, on_status,
                                     WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES,
                                     0) == WINHTTP_INVALID_STATUS_CALLBACK)
            fail("cannot set up the HTTPS client");
        connection_.handle = WinHttpConnect(session_.handle, host.c_str(), parts.nPort, 0);
        if (!connection_.handle) fail("cannot connect");
        request_.handle = WinHttpOpenRequest(connection_.handle, L"GET", target.c_str(), nullptr, WINHTTP_NO_REFERER,
                                             WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE);
        if (!request_.handle) fail("cannot open the request");
        auto* state = new RequestState;
        DWORD_PTR context = reinterpret_cast<DWORD_PTR>(state);
        if (!state->completed ||
            !WinHttpSetOption(request_.handle, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context)) {
            const DWORD error = GetLastError();
            delete state;  // no report will ever name it
            fail("cannot set up the HTTPS client", error);
        }
        state_ = state;  // from here on the callback deletes it
        for (const auto& [name, value] : request.headers) {
            if ((name + value).find_first_of("\r\n") != std::string::npos) fail("a request header holds a line break");
            const std::wstring line = wide_from_utf8(name + ": " + value);
            if (!WinHttpAddRequestHeaders(request_.handle, line.c_str(), static_cast<DWORD>(-1),
                                          WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE))
                fail("cannot set a request header");
        }
        watch_.arrived(0);
        if (!WinHttpSendRequest(request_.handle, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0,
                                context))
            fail("request failed");
        await("request failed");
        if (!WinHttpReceiveResponse(request_.handle, nullptr)) fail("request failed");
        await("request failed");
        watch_.arrived(0);
        DWORD status = 0;
        DWORD size = sizeof status;
        if (!WinHttpQueryHeaders(request_.handle, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                 WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
            fail("no status");
        if (status < 200 || status > 299) fail("HTTP status " + std::to_string(status), 0);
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

    std::string read(std::size_t max_bytes) override {
        std::string body;
        watch_.arrived(0);  // the time-out counts from the start of each read
        while (body.size() < max_bytes && !ended_) {
            if (!request_.handle) fail("read after a failure", 0);
            // Asked first how much has come, so that the read takes only that: a read of
            // more may wait for the rest where it cannot be ended.
            if (!WinHttpQueryDataAvailable(request_.handle, nullptr)) fail("read failed");
            await("read failed");
            if (state_->bytes_available == 0) {
                ended_ = true;
                break;
            }
            const DWORD want = static_cast<DWORD>(
                std::min<std::size_t>({max_bytes - body.size(), std::size_t{kReadPiece}, state_->bytes_available}));
            if (!WinHttpReadData(request_.handle, state_->buffer.data(), want, nullptr)) fail("read failed");
            await("read failed");
            const DWORD got = state_->bytes_read;
            if (got == 0) {
                ended_ = true;
                break;
            }
            watch_.arrived(got);
            body.append(state_->buffer.data(), got);
        }
        return body;
    }

private:
    // Waits for the operation just started; a broken rule or a cancel closes the request,
    // which the operation cannot outlast, and raises.
    void await(const char* what) {
        for (;;) {
            std::chrono::milliseconds wait{};
            try {
                wait = watch_.check();
            } catch (const IoError&) {
                abandon();
                throw;
            }
            if (WaitForSingleObject(state_->completed, static_cast<DWORD>(timeout_value(wait))) == WAIT_OBJECT_0) break;
        }
        if (state_->error != 0) fail(what, state_->error);
    }

    // Closes the request while an operation may still run; its state goes with the handle.
    void abandon() {
        state_ = nullptr;
        request_.close();
    }

    [[noreturn]] void fail(const std::string& what, DWORD code) {
        abandon();
        const std::string prefix = code ? "[WinError " + std::to_string(code) + "] " : "";
        throw IoError(prefix + what + ": " + url_);
    }
    [[noreturn]] void fail(const std::string& what) { fail(what, GetLastError()); }

    std::string url_;
    TransferWatch watch_;
    InternetHandle session_;
    InternetHandle connection_;
    InternetHandle request_;         // closed first, before its parents
    RequestState* state_ = nullptr;  // owned by the request handle, see RequestState
    bool ended_ = false;
};

}  // namespace

std::unique_ptr<HttpResponse> HttpsOpener::open(const HttpRequest& request) {
    return std::make_unique<WinHttpResponse>(request, options_);
}

}  // namespace tolvane
