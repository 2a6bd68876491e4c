#include "app/core/model_context.hpp"

#include "app/core/app_log.hpp"
#include "common/errors.hpp"
#include "i18n/app_text.hpp"
#include "i18n/failure_messages.hpp"
#include "i18n/language.hpp"

namespace tolvane::app {

ModelContext::ModelContext(MainWindowView& view, Language language)
    : view_(view), language_(language), status_(text("ready")) {}

std::string ModelContext::text(std::string_view key, std::initializer_list<NamedValue> values) const {
    return translate(language_code(), key, values);
}

void ModelContext::set_status(std::string text) {
    status_ = std::move(text);
    view_.show_status(status_);
}

void ModelContext::set_status_details(const std::string& text) { view_.show_status_details(text); }

void ModelContext::refresh_controls() {
    if (controls_source_) controls_ = controls_source_();
    view_.show_controls(controls_);
}

void ModelContext::run_handler(const std::function<void()>& handler) noexcept {
    try {
        try {
            handler();
        } catch (const std::exception& error) {
            present_failure(text("action_failed"), error, {"窗口操作失败", {}});
        } catch (...) {
            log_error("窗口操作失败", translate(kLogLanguage, "unknown_failure"));
            view_.show_message(MessageKind::error, text("action_failed"), text("unknown_failure"));
        }
    } catch (...) {
        log_error("无法显示错误对话框");  // the box itself failed; the log still has the cause
    }
}

std::string ModelContext::failure_message(const std::exception& failure, std::string_view frame_key) const {
    return render_failure(language_code(), failure, frame_key);
}

void ModelContext::present_failure(const std::string& title, const std::exception& failure, const FailureNote& note) {
    // A sentence of the window's own wraps the failure's words, which need no frame of their own.
    const std::string shown = note.message_key.empty() ? failure_message(failure, note.frame_key)
                                                       : render_failure_words(language_code(), failure);
    log_error(note.log_line.empty() ? title + "：" + failure_text(failure) : note.log_line, failure);
    view_.show_message(MessageKind::error, title,
                       note.message_key.empty() ? shown : text(note.message_key, {{"error", shown}}));
}

void ModelContext::show_failure(std::string_view title_key, const std::exception& failure, const FailureNote& note) {
    present_failure(text(title_key), failure, note);
}

void ModelContext::show_failure(std::string_view title_key, const std::exception_ptr& failure,
                                const FailureNote& note) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        show_failure(title_key, error, note);
    } catch (...) {
        log_error(note.log_line.empty() ? text(title_key) : note.log_line, translate(kLogLanguage, "unknown_failure"));
        view_.show_message(MessageKind::error, text(title_key), text("unknown_failure"));
    }
}

}  // namespace tolvane::app
