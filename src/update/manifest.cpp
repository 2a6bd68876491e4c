/*
 * Turns the bytes of an update manifest into a checked UpdateInfo. The bytes pass a UTF-8 check,
 * are rewritten so that the JSON library accepts them, and are then parsed; failure at any of
 * these steps ends in the same "not JSON" error. The parsed value goes on to the member checks,
 * which throw at the first broken rule, so a caller gets either a complete result or an
 * UpdateError.
 */
#include "update/manifest.hpp"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <string>

#include "common/ascii.hpp"
#include "common/errors.hpp"
#include "common/file_io.hpp"
#include "common/white_space.hpp"
#include "update/installer_name.hpp"
#include "update/manifest_json.hpp"
#include "update/url.hpp"
#include "update/version.hpp"

namespace tolvane {
namespace {

// The last segment of a URL path: only "/" separates there.
std::string_view url_file_name(std::string_view path) { return path.substr(path.rfind('/') + 1); }

constexpr std::string_view kMissingMember = "更新清单缺少 version、download_url 或 sha256";

// Well-formed UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool is_utf8(std::string_view text) {
    // Read as unsigned, since bytes from 0x80 up would compare as negative where char is signed.
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char lead = *p++;
        if (lead < 0x80) continue;
        int tail;
        unsigned char low = 0x80, high = 0xBF;  // bounds of the first continuation byte
        // 0xC0 and 0xC1 could only begin overlong forms of ASCII, so they fall through to the
        // refusal.
        if (lead >= 0xC2 && lead <= 0xDF) {
            tail = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            tail = 2;
            // The narrowed bounds refuse overlong forms and surrogates: ED A0 80 would be U+D800,
            // and its 0xA0 exceeds the 0x9F allowed after ED.
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            tail = 3;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        // The length is tested first, so a sequence cut off at the end is never read past it.
        if (end - p < tail || *p < low || *p > high) return false;
        for (++p, --tail; tail > 0; ++p, --tail)
            if ((*p & 0xC0) != 0x80) return false;
    }
    return true;
}

// A required text member: present, a string and not blank.
std::string required_text(const nlohmann::json& manifest, const char* name) {
    // Absent, wrongly typed and blank members all raise the same error.
    const auto member = manifest.find(name);
    if (member == manifest.end() || !member->is_string() || is_blank(member->get_ref<const std::string&>()))
        throw UpdateError(std::string(kMissingMember), {"manifest_missing_member"});
    return member->get<std::string>();
}

bool is_sha256_hex(std::string_view digest) {
    return digest.size() == 64 &&
           std::ranges::all_of(digest, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

UpdateInfo read_update_manifest(std::string_view body) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    nlohmann::json manifest;
    std::optional<std::string> readable;
    // A byte-order mark is itself well-formed UTF-8, so it needs its own test.
    if (!body.starts_with(kByteOrderMark) && is_utf8(body)) readable = library_readable_json(body);
    if (readable)
        manifest = nlohmann::json::parse(*readable, nullptr, false);
    else
        manifest = nlohmann::json(nlohmann::json::value_t::discarded);
    // With exceptions turned off, the parser reports failure as a discarded value, the same state
    // set above for unreadable input.
    if (manifest.is_discarded()) throw UpdateError("更新清单不是有效 JSON", {"manifest_not_json"});
    return parse_update_manifest(manifest);
}

UpdateInfo parse_update_manifest(const nlohmann::json& manifest) {
    if (!manifest.is_object()) throw UpdateError("更新清单必须是 JSON 对象", {"manifest_not_object"});
    const std::string version = required_text(manifest, "version");
    const std::string download_url = required_text(manifest, "download_url");
    const std::string sha256 = required_text(manifest, "sha256");
    std::string notes;
    // Notes may be absent, which leaves them empty, but a null is refused as not being text.
    if (const auto member = manifest.find("notes"); member != manifest.end()) {
        if (!member->is_string()) throw UpdateError("更新说明必须是文本", {"manifest_notes_not_text"});
        notes = trim_white_space(member->get_ref<const std::string&>());
    }

    // Called only for its check, and before the length test, which needs a valid version.
    parse_version(version);
    // A version so long that its installer could not be saved would fail every download.
    if (!installer_name_fits(version)) throw invalid_version_error(version);
    require_https_url(download_url, "安装包地址", "installer_url_field");
    if (lower_extension(url_file_name(split_url(download_url).path)) != ".exe")
        throw UpdateError("安装包必须是 .exe 文件", {"installer_not_exe"});
    // Lowered before the check, so a digest in capitals is accepted and the result always holds
    // small letters.
    const std::string digest = ascii_lower(sha256);
    if (!is_sha256_hex(digest)) throw UpdateError("安装包 SHA-256 格式无效", {"installer_digest_format"});

    std::string_view offered = trim_white_space(version);
    // "v1.2.3" becomes "1.2.3". The minimum covers a search that finds nothing, where npos would
    // otherwise be the count.
    offered.remove_prefix(std::min(offered.find_first_not_of("vV"), offered.size()));
    return UpdateInfo{std::string(offered), download_url, digest, std::move(notes)};
}

}  // namespace tolvane
