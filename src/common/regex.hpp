#pragma once
// Perl-compatible regular expressions (PCRE2, UTF-8 mode, JIT when available).
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

class Regex {
public:
    enum Flags : unsigned { none = 0, caseless = 1 };
    explicit Regex(std::string_view pattern, unsigned flags = none);
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    // Result of one match; reuse one per thread to avoid allocating per call.
    class Match {
    public:
        explicit Match(const Regex& regex);
        ~Match();
        Match(const Match&) = delete;
        Match& operator=(const Match&) = delete;
        // Text of group `index` (0 is the whole match); empty when the group did not take part.
        std::string_view group(int index) const;
        bool matched(int index) const;
        std::string_view group(std::string_view name) const;

    private:
        friend class Regex;
        const Regex* regex_;
        void* data_;
        std::string_view subject_;
    };

    // Anchored at the start of `subject` only when the pattern itself says so ("^").
    bool search(std::string_view subject, Match& match) const;
    bool search(std::string_view subject) const;
    int group_number(std::string_view name) const;

private:
    void* code_;
};

}  // namespace tolvane
