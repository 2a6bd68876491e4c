#pragma once
// What every part of the window's model shares: the view, the window's language, the
// status line, the controls and the one way a failure reaches the user. UI thread only.
#include <exception>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "app/core/main_window_view.hpp"
#include "i18n/language.hpp"
#include "i18n/text_template.hpp"

namespace tolvane::app {

// How one failure is logged and worded (see ModelContext::show_failure).
struct FailureNote {
    std::string log_line;          // empty: the title and the failure's text
    std::string_view message_key;  // empty: the failure's text itself; else this text with its words as {error}
    // The sentence that carries a failure known only by its own text (a system or
    // library error) in the window's language; unused with `message_key`.
    std::string_view frame_key = "window_action_failure";
};

class ModelContext {
public:
    ModelContext(MainWindowView& view, Language language);

    MainWindowView& view() const { return view_; }

    // The window's texts in its language.
    Language language() const { return language_; }
    std::string_view language_code() const { return tolvane::language_code(language_); }
    void set_language(Language language) { language_ = language; }
    std::string text(std::string_view key, std::initializer_list<NamedValue> values = {}) const;

    const std::string& status() const { return status_; }
    void set_status(std::string text);
    void set_status_details(const std::string& text);

    // Which buttons may be pressed now, as the composition root works them out.
    const ControlState& controls() const { return controls_; }
    void set_controls_source(std::function<ControlState()> source) { controls_source_ = std::move(source); }
    void refresh_controls();

    // Runs a widget's handler: a failure is logged with its cause and shown, never lost.
    void run_handler(const std::function<void()>& handler) noexcept;
    // Logged with its details, then an error box titled `title_key` with the failure's text.
    void show_failure(std::string_view title_key, const std::exception& failure, const FailureNote& note = {});
    void show_failure(std::string_view title_key, const std::exception_ptr& failure, const FailureNote& note = {});
    // How a failure reads for the user in the window's language.
    std::string failure_message(const std::exception& failure, std::string_view frame_key) const;

private:
    void present_failure(const std::string& title, const std::exception& failure, const FailureNote& note);

    MainWindowView& view_;
    Language language_;
    std::string status_;
    ControlState controls_;
    std::function<ControlState()> controls_source_;
};

}  // namespace tolvane::app
