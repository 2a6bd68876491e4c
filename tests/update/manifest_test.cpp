/*
 * Checks how the text of an update manifest becomes an offer, and which message comes back when it
 * is refused. Accepted bodies go through read_update_manifest and the resulting UpdateInfo is
 * compared as a whole. Refused ones run inside update_error_message, whose text is compared in
 * full, except where a long version has to be quoted in shortened form. The address rule is also
 * tested directly through require_https_url, and addresses a request could not carry go through
 * both routes to show that they give the same message. The tests share one constant digest and
 * otherwise depend on no common state or order.
 */
#include "update/manifest.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "update/url.hpp"
#include "update_test_support.hpp"

namespace tolvane {
namespace {

using test::update_error_message;

// Sixty-four lower-case hex digits, the form in which an offer holds its digest. The length
// matters to the refusals built from it: substr(1) leaves 63 digits and adding "0" makes 65, both
// refused.
const std::string kDigest = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

TEST(ReadUpdateManifest, BuildsTheOfferFromAValidManifest) {
    const struct {
        const char* body;
        // Listed as version, address, digest and notes. The address is expected exactly as
        // written, with its query, fragment and upper-case scheme, while the other three are
        // normalised.
        UpdateInfo expected;
    } cases[] = {
        {R"({"version":"1.4.0","download_url":"https://h.example/Setup.exe","sha256":"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef","notes":"Faster"})",
         {"1.4.0", "https://h.example/Setup.exe", kDigest, "Faster"}},
        // a leading V is dropped, upper-case digits lowered, absent notes empty, other members ignored
        {R"({"version":" V2.0.1 ","download_url":"https://h.example/a/Setup.EXE?token=1#x","sha256":"0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF","size":12,"extra":null})",
         {"2.0.1", "https://h.example/a/Setup.EXE?token=1#x", kDigest, ""}},
        // notes trimmed of blank lines and spaces, Unicode ones included
        {R"({"version":"1.0.0","download_url":"HTTPS://H.example:8443/x.exe","sha256":"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef","notes":"\n\n  修复\n第二行 \u3000\n\n"})",
         {"1.0.0", "HTTPS://H.example:8443/x.exe", kDigest, "修复\n第二行"}},
    };
    for (const auto& c : cases) EXPECT_EQ(read_update_manifest(c.body), c.expected) << c.body;
}

// Body -> the message it must give; the first broken rule speaks.
TEST(ReadUpdateManifest, RefusesBadInputWithItsMessage) {
    const std::string good_url = "https://h.example/Setup.exe";
    // Starts from a valid body and applies the changes, so a case breaks just what it names.
    // manifest({}) passes a null value, which has no items, and so returns the valid body; the
    // cases that add a byte order mark, a trailing "x" or brackets rely on that.
    auto manifest = [&](nlohmann::json changes) {
        nlohmann::json body{{"version", "1.4.0"}, {"download_url", good_url}, {"sha256", kDigest}};
        for (auto& [key, value] : changes.items()) {
            // A discarded value asks for the member to be erased. Null cannot serve as that mark,
            // because a member that is present but null is a case of its own.
            if (value.is_discarded())
                body.erase(key);
            else
                body[key] = value;
        }
        // dump() throws on text that is not UTF-8, so the cases with invalid bytes are written as
        // literals instead of going through this helper.
        return body.dump();
    };
    // Parentheses pick the constructor that takes a value type; the result is a marker that no
    // parsed member can hold.
    const nlohmann::json removed(nlohmann::json::value_t::discarded);
    // One message covers a required member that is absent, is not text, or is blank once trimmed,
    // the ideographic space U+3000 included.
    const std::string missing = "更新清单缺少 version、download_url 或 sha256";
    // Cases that break two rules fix the order of the checks: a null "notes" with version "bad"
    // gives the notes message, and version "bad" with an http address gives the version message.
    // Spaces are treated differently by member: a version is trimmed before it is judged but
    // quoted as it was written, while a digest with a space at either end is refused. The "g" and
    // "sha256:" digests still have 64 characters, so their content is what fails, not their
    // length.
    const std::vector<std::pair<std::string, std::string>> cases = {
        // not UTF-8, not JSON
        {"\xEF\xBB\xBF" + manifest({}), "更新清单不是有效 JSON"},
        {"{\"version\":\"1.4.0\xFF\"}", "更新清单不是有效 JSON"},
        {"{\"notes\":\"\xC0\xAF\"}", "更新清单不是有效 JSON"},          // overlong form
        {"{\"notes\":\"\xED\xA0\x80\"}", "更新清单不是有效 JSON"},      // encoded surrogate
        {"{\"notes\":\"\xF4\x90\x80\x80\"}", "更新清单不是有效 JSON"},  // above U+10FFFF
        {"{\"notes\":\"\xE4\xBF\"}", "更新清单不是有效 JSON"},          // cut short
        {"", "更新清单不是有效 JSON"},
        {"{\"version\":", "更新清单不是有效 JSON"},
        {"<html>Not here</html>", "更新清单不是有效 JSON"},
        {manifest({}) + "x", "更新清单不是有效 JSON"},
        {R"({"version":)" + std::string(5000, '1') + "}", missing},  // JSON, but no text
        // not an object
        {"[" + manifest({}) + "]", "更新清单必须是 JSON 对象"},
        {"\"1.4.0\"", "更新清单必须是 JSON 对象"},
        {"null", "更新清单必须是 JSON 对象"},
        // required members
        {manifest({{"version", removed}}), missing},
        {manifest({{"download_url", removed}}), missing},
        {manifest({{"sha256", removed}}), missing},
        {manifest({{"version", 140}}), missing},
        {manifest({{"download_url", nullptr}}), missing},
        {manifest({{"sha256", {kDigest}}}), missing},
        {manifest({{"version", " \t\n"}}), missing},
        {manifest({{"sha256", ""}}), missing},
        {manifest({{"download_url", "\u3000"}}), missing},
        {manifest({{"version", 1}, {"notes", nullptr}}), missing},  // missing members come before notes
        // notes
        {manifest({{"notes", nullptr}}), "更新说明必须是文本"},
        {manifest({{"notes", {"a", "b"}}}), "更新说明必须是文本"},
        {manifest({{"notes", nullptr}, {"version", "bad"}}), "更新说明必须是文本"},
        // version
        {manifest({{"version", "1.4"}}), "无效版本号：1.4"},
        {manifest({{"version", "1.4.0-rc1"}}), "无效版本号：1.4.0-rc1"},
        {manifest({{"version", " 1.4.0.1 "}}), "无效版本号： 1.4.0.1 "},
        {manifest({{"version", "bad"}, {"download_url", "http://h.example/x.exe"}}), "无效版本号：bad"},
        // installer address
        {manifest({{"download_url", "http://h.example/Setup.exe"}}), "安装包地址 必须是 HTTPS 地址"},
        {manifest({{"download_url", "ftp://h.example/Setup.exe"}}), "安装包地址 必须是 HTTPS 地址"},
        {manifest({{"download_url", "https:///Setup.exe"}}), "安装包地址 必须是 HTTPS 地址"},
        {manifest({{"download_url", "https://user@:443/Setup.exe"}}), "安装包地址 必须是 HTTPS 地址"},
        {manifest({{"download_url", "Setup.exe"}}), "安装包地址 必须是 HTTPS 地址"},
        {manifest({{"download_url", "file:///C:/Setup.exe"}}), "安装包地址 必须是 HTTPS 地址"},
        {manifest({{"download_url", "https://h.example/Setup.msi"}}), "安装包必须是 .exe 文件"},
        {manifest({{"download_url", "https://h.example/Setup.exe/"}}), "安装包必须是 .exe 文件"},
        {manifest({{"download_url", "https://h.example/Setup?file=a.exe"}}), "安装包必须是 .exe 文件"},
        {manifest({{"download_url", "https://h.example/dl#Setup.exe"}}), "安装包必须是 .exe 文件"},
        {manifest({{"download_url", "https://h.example/.exe"}}), "安装包必须是 .exe 文件"},
        {manifest({{"download_url", "https://h.example"}}), "安装包必须是 .exe 文件"},
        {manifest({{"download_url", "https://h.example/Setup.exe"}, {"sha256", "xyz"}}), "安装包 SHA-256 格式无效"},
        // digest
        {manifest({{"sha256", kDigest.substr(1)}}), "安装包 SHA-256 格式无效"},
        {manifest({{"sha256", kDigest + "0"}}), "安装包 SHA-256 格式无效"},
        {manifest({{"sha256", kDigest + " "}}), "安装包 SHA-256 格式无效"},
        {manifest({{"sha256", " " + kDigest}}), "安装包 SHA-256 格式无效"},
        {manifest({{"sha256", "g" + kDigest.substr(1)}}), "安装包 SHA-256 格式无效"},
        {manifest({{"sha256", "sha256:" + kDigest.substr(7)}}), "安装包 SHA-256 格式无效"},
    };
    // The init-capture gives the structured binding a plain name, since some compilers refuse to
    // capture a binding directly.
    for (const auto& [body, message] : cases)
        EXPECT_EQ(update_error_message([&text = body] { read_update_manifest(text); }), message) << body;
}

// The JSON grammar decides what is JSON; only the members that are read must be valid.
TEST(ReadUpdateManifest, AcceptsWhatTheJsonGrammarAccepts) {
    // Has no braces, so that a case can put other members before or after these. The raw string
    // stops just after the digest's opening quote; the closing one is added at the end.
    const std::string members =
        R"("version":"1.4.0","download_url":"https://h.example/Setup.exe","sha256":")" + kDigest + "\"";
    const UpdateInfo offer{"1.4.0", "https://h.example/Setup.exe", kDigest, ""};
    // A plain nlohmann json::parse would refuse several of these bodies: 1e999 and the 5000-digit
    // integer overflow a double, and a lone surrogate is an error to it. The 20000 nested arrays
    // would exhaust the stack of a reader that recurses once per level.
    const struct {
        std::string body;
        std::string notes;
    } cases[] = {
        {"{" + members + R"(,"size":1e999})", ""},
        {"{" + members + R"(,"size":-1E+999,"tiny":1e-999})", ""},
        {"{" + members + ",\"size\":" + std::string(5000, '7') + "}", ""},
        {"{" + members + ",\"size\":-0." + std::string(5000, '3') + "e-5}", ""},
        {"{" + members + R"(,"\udc00":"\ud800x"})", ""},                        // lone surrogates where nothing reads
        {"{" + members + R"(,"notes":"a\ud800b\udc00c"})", "a\uFFFDb\uFFFDc"},  // read: each becomes U+FFFD
        {"{" + members + R"(,"notes":"\ud83d\ude00 \u00e9"})", "\U0001F600 \u00e9"},  // pairs stay one character
        {"{" + members + R"(,"deep":)" + std::string(20000, '[') + std::string(20000, ']') + "}", ""},
        {" \r\n\t{ " + members + R"( , "x" : [ 1 , { } , [ ] , true , false , null ] } )", ""},
        {R"({"version":"0.0.1",)" + members + "}", ""},  // a repeated member: the last one counts
    };
    for (const auto& c : cases) {
        UpdateInfo expected = offer;
        expected.notes = c.notes;
        // The body is cut to 200 characters in the failure output, as the nested case alone is
        // over 40000 long.
        EXPECT_EQ(read_update_manifest(c.body), expected) << c.body.substr(0, 200);
    }
    // and nothing the grammar refuses
    for (const std::string& body :
         {"{" + members + R"(,"n":01})", "{" + members + R"(,"n":1.})", "{" + members + R"(,"n":+1})",
          "{" + members + R"(,"n":.5})", "{" + members + R"(,"n":1e})", "{" + members + R"(,"n":NaN})",
          "{" + members + R"(,"n":-})", "{" + members + R"(,"n":'x'})", "{" + members + ",}",
          "{" + members + R"(,"n":[1,]})", "{" + members + R"(,"n":"\x41"})", "{" + members + R"(,"n":"\u12"})",
          "{" + members + ",\"n\":\"tab\there\"}", "{" + members + R"(,"n":tru})", "{" + members + R"(,n:1})",
          "{" + members + R"(,"n":[})", "{" + members + R"(,"n":{"a"}})", "{" + members + "} {}",
          "{" + members + R"(,"n":"open})"})
        EXPECT_EQ(update_error_message([&] { read_update_manifest(body); }), "更新清单不是有效 JSON") << body;
}

// The installer is saved as "Tolvane_CAN_Setup_<version>.exe" (first with ".<16 hex>.part"):
// a version too long for a file name could never install, so the check refuses it.
TEST(ReadUpdateManifest, RefusesAVersionWhoseInstallerCannotBeNamed) {
    // 255 = 18 for "Tolvane_CAN_Setup_", the version, 4 for ".exe" and 22 for the temporary suffix
    const std::string longest = "1.0." + std::string(207, '9');
    // One digit past the limit: 18 + 212 + 4 + 22 = 256, where the longest accepted version has
    // 211 characters and makes exactly 255.
    const std::string too_long = "1.0." + std::string(208, '9');
    auto manifest = [](const std::string& version) {
        return nlohmann::json{
            {"version", version}, {"download_url", "https://h.example/Setup.exe"}, {"sha256", kDigest}}
            .dump();
    };
    EXPECT_EQ(read_update_manifest(manifest(longest)).version, longest);
    // The "v" is dropped but the zeros stay in the returned version, which at 213 characters is
    // accepted although it is over 211.
    EXPECT_EQ(read_update_manifest(manifest("v00" + longest)).version, "00" + longest) << "leading zeros do not count";
    for (const std::string& version : {too_long, "1.0." + std::string(200000, '9')}) {
        const std::string message = update_error_message([&] { read_update_manifest(manifest(version)); });
        EXPECT_TRUE(message.starts_with("无效版本号：1.0.999")) << message.substr(0, 300);
        // size() counts bytes, and the Chinese characters take three each, so the bound leaves
        // room for the 120 quoted characters and the text around them.
        EXPECT_LT(message.size(), 400u) << "the quote is shortened";
        // The total is that of the whole version, 212 and then 200004; the versions are ASCII, so
        // size() is also their number of characters.
        EXPECT_NE(message.find("（已截断：仅显示前 120 个字符，共 " + std::to_string(version.size()) + " 个）"),
                  std::string::npos)
            << message;
    }
}

TEST(RequireHttpsUrl, NeedsTheHttpsSchemeAndAHost) {
    for (const char* url : {"https://h.example/latest.json", "HTTPS://h.example", "hTtPs://u:p@h.example:8443/x",
                            "https://[::1]:8443/latest.json", "https://127.0.0.1/x"})
        EXPECT_NO_THROW(require_https_url(url, "更新清单地址", "manifest_url_field")) << url;
    for (const char* url : {"http://h.example/latest.json", "https:/h.example/latest.json", "https://",
                            "https://:443/x", "https://u@/x", "https://[]/x", "//h.example/x", "h.example/latest.json",
                            "", "https", "httpss://h.example/", " https://h.example/"})
        EXPECT_EQ(update_error_message([&] { require_https_url(url, "更新清单地址", "manifest_url_field"); }),
                  "更新清单地址 必须是 HTTPS 地址")
            << url;
}

// Addresses that a request could not carry as written: refused at the check, not at the download.
TEST(RequireHttpsUrl, RefusesAddressesARequestCouldNotCarry) {
    using namespace std::string_literals;
    // The s suffix keeps the whole first address; as a plain C string it would end at the embedded
    // NUL.
    const std::string refused[] = {
        "https://h.example/file/inst\0aller.exe"s,
        "https://h.example/my setup.exe",
        "https:// /Setup.exe",
        "https://h.example\t/Setup.exe",
        "https://h.example/Setup.exe\r\nX-Injected: 1",
        "https://h.example/\x7f.exe",
        "https://h.example:65536/Setup.exe",
        "https://h.example:99999999999/Setup.exe",
        "https://h.example:0/Setup.exe",
        "https://h.example:44x/Setup.exe",
        "https://h.example:-1/Setup.exe",
        "https://[::1]x/Setup.exe",
    };
    for (const auto& url : refused) {
        EXPECT_EQ(update_error_message([&] { require_https_url(url, "安装包地址", "installer_url_field"); }),
                  "安装包地址 必须是 HTTPS 地址")
            << url;
        // dump() escapes the NUL, tab and line breaks, so the body is valid JSON and the refusal
        // comes from the address. The address with the extra header line does not end in .exe
        // either, yet it must give the HTTPS message, so that rule is checked first.
        const nlohmann::json manifest = {{"version", "1.4.0"}, {"download_url", url}, {"sha256", kDigest}};
        EXPECT_EQ(update_error_message([&] { read_update_manifest(manifest.dump()); }), "安装包地址 必须是 HTTPS 地址")
            << url;
    }
    // The counterparts that must pass: ports 1 and 65535 are the ends of the range, an empty port
    // after the colon is allowed, a space is fine as %20, and host and path may hold non-ASCII
    // characters.
    for (const char* url :
         {"https://h.example:65535/Setup.exe", "https://h.example:1/Setup.exe", "https://h.example:/Setup.exe",
          "https://[::1]:443/Setup.exe", "https://h.example/%20setup.exe", "https://例子.example/安装.exe"})
        EXPECT_NO_THROW(require_https_url(url, "安装包地址", "installer_url_field")) << url;
}

}  // namespace
}  // namespace tolvane
