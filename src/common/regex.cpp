// Wraps a PCRE2 pattern compiled once in the constructor and then run by search(), which writes
// the group offsets into a Match. The Match sizes its offset table from the pattern it is built
// with, so use it with that Regex only and let the Regex outlive it. Groups are views into the
// subject passed to the last search, so that text must stay alive while they are read.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "common/regex.hpp"

#include <pcre2.h>

#include "common/errors.hpp"

namespace tolvane {

Regex::Regex(std::string_view pattern, unsigned flags) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    // The pattern's UTF-8 is taken unchecked, so callers must pass well-formed text.
    uint32_t options = PCRE2_UTF | PCRE2_NO_UTF_CHECK;
    if (flags & caseless) options |= PCRE2_CASELESS;
    auto* code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &error, &offset, nullptr);
    if (!code) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(error, message, sizeof message);
        throw RuntimeError("invalid regular expression: " + std::string(reinterpret_cast<char*>(message)));
    }
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);  // falls back to the interpreter when JIT is missing
    code_ = code;
}

Regex::~Regex() { pcre2_code_free(static_cast<pcre2_code*>(code_)); }

Regex::Match::Match(const Regex& regex)
    : regex_(&regex), data_(pcre2_match_data_create_from_pattern(static_cast<pcre2_code*>(regex.code_), nullptr)) {}

Regex::Match::~Match() { pcre2_match_data_free(static_cast<pcre2_match_data*>(data_)); }

bool Regex::Match::matched(int index) const {
    auto* data = static_cast<pcre2_match_data*>(data_);
    // Offsets come in pairs, so group 2 starts at entry 4. The range check also turns the negative
    // number of an unknown name into "not matched".
    if (index < 0 || static_cast<uint32_t>(index) >= pcre2_get_ovector_count(data)) return false;
    return pcre2_get_ovector_pointer(data)[2 * index] != PCRE2_UNSET;
}

std::string_view Regex::Match::group(int index) const {
    if (!matched(index)) return {};
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(static_cast<pcre2_match_data*>(data_));
    return subject_.substr(ovector[2 * index], ovector[2 * index + 1] - ovector[2 * index]);
}

std::string_view Regex::Match::group(std::string_view name) const { return group(regex_->group_number(name)); }

int Regex::group_number(std::string_view name) const {
    // PCRE2 wants a zero-terminated name, which a view does not promise.
    const std::string text(name);
    return pcre2_substring_number_from_name(static_cast<pcre2_code*>(code_),
                                            reinterpret_cast<PCRE2_SPTR>(text.c_str()));
}

bool Regex::search(std::string_view subject, Match& match) const {
    match.subject_ = subject;
    const int rc = pcre2_match(static_cast<pcre2_code*>(code_), reinterpret_cast<PCRE2_SPTR>(subject.data()),
                               subject.size(), 0, 0, static_cast<pcre2_match_data*>(match.data_), nullptr);
    // Errors are negative too, so a subject with ill-formed UTF-8 counts as no match.
    return rc >= 0;
}

bool Regex::search(std::string_view subject) const {
    Match match(*this);
    return search(subject, match);
}

}  // namespace tolvane
