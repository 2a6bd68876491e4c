// Conversion in the window: the button's command and the handlers of the two result
// events that conversion workers put on the analysis event queue.
#include <QPushButton>

#include "app/window/ruzede_app.hpp"
#include "common/file_io.hpp"
#include "i18n/text_template.hpp"

namespace tolvane::app {

void RuzedeApp::_convert_log() {
    // The conversion dialogue is not part of this build yet.
}

void RuzedeApp::_conversion_failed(const std::string& failure) {
    if (convert_button) convert_button->setEnabled(true);
    _set_processing_state(false);
    _set_progress(0);
    status_text.set(_t("conversion_failed"));
    dialogs.show_error(root, _t("conversion_failed"), failure);
}

void RuzedeApp::_conversion_complete(const std::string& output_path, std::int64_t count) {
    if (convert_button) convert_button->setEnabled(true);
    _set_processing_state(false);
    _set_progress(100, true);
    log_path.set(output_path);
    _save_current_state();
    const std::string name = file_name(output_path);
    status_text.set(_t("conversion_complete") + " · " + name + " · " + TextValue(count).text(true));
    dialogs.show_info(root, _t("conversion_complete"), _t("conversion_result", {{"name", name}, {"count", count}}));
}

}  // namespace tolvane::app
