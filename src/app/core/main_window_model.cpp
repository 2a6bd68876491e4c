/*
 * Builds the window's parts around one shared context and one job runner, and handles what
 * concerns several of them. The saved state is read before the parts are built, and start() then
 * shows it in the view. Worker events arrive through the runner, which keeps its own and passes
 * the others to the visitor here.
 */
#include "app/core/main_window_model.hpp"

#include "app/core/app_data.hpp"
#include "app/core/resources.hpp"
#include "app/core/saved_state.hpp"
#include "i18n/language.hpp"

namespace tolvane::app {
namespace {

Language saved_language(const SavedState& state, const ModelSettings& settings) {
    return state.language.value_or(settings.first_start_language);
}

// Merges lambdas into one visitor for std::visit. For an OpenFailed event both its own lambda and
// the generic one match, and the non-template one wins.
template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace

// Loads the state once, so the language and the analysis start from the same one.
MainWindowModel::MainWindowModel(MainWindowView& view, const ModelSettings& settings)
    : MainWindowModel(view, settings, load_state()) {}

// Members are built in the order the class declares them: the context before the runner that
// refers to it, and both before the models.
MainWindowModel::MainWindowModel(MainWindowView& view, const ModelSettings& settings, const SavedState& state)
    : context_(view, saved_language(state, settings)),
      jobs_(context_, [&view] { view.wake_ui_thread(); }),
      analysis_(context_, state),
      report_(context_, jobs_, analysis_),
      conversion_(context_, jobs_, analysis_),
      updates_(context_, jobs_, settings) {
    // Set last, since controls() asks parts that must exist by then.
    context_.set_controls_source([this] { return controls(); });
}

// Joins the workers while all parts are alive. The runner's own destructor would come too late,
// after the models declared below it are gone.
MainWindowModel::~MainWindowModel() { shutdown(); }

void MainWindowModel::start() {
    MainWindowView& view = context_.view();
    view.show_language();
    view.show_status(context_.status());
    view.show_progress(jobs_.progress(), jobs_.progress_completed());
    context_.refresh_controls();
    analysis_.start();
}

void MainWindowModel::shutdown() {
    updates_.window_closing();  // a running download stops and leaves no temporary file
    jobs_.shutdown();
}

std::string MainWindowModel::window_title() const {
    return "Tolvane CAN v" + app_version + " · " + context_.text("window_title");
}

void MainWindowModel::choose_language(const std::string& name) {
    const std::optional<Language> chosen = language_of_display_name(name);
    // An unknown name and the current language both change nothing.
    if (!chosen || *chosen == context_.language()) return;
    context_.set_language(*chosen);
    context_.view().show_language();
    // A running job keeps its line; otherwise the window is ready, in its new language.
    context_.set_status(jobs_.busy() ? jobs_.status_line() : context_.text("ready"));
    analysis_.show_counts();
    analysis_.save_state();
}

// The values are matched by position to ControlState's fields. All are bool, so a swapped pair
// would compile unnoticed.
ControlState MainWindowModel::controls() const {
    const bool idle = !jobs_.busy();
    return {idle,
            idle,
            updates_.button_enabled(),
            report_.latest_report().has_value(),
            updates_.download_cancel_shown(),
            !idle,
            updates_.check_running()};
}

void MainWindowModel::deliver_events() {
    jobs_.deliver_events([this](const WindowEvent& event) {
        // std::visit needs a match for each event type, and a new type without its own lambda
        // would be dropped by the last one.
        std::visit(Overloaded{
                       [this](const OpenFailed& failed) { report_.open_failed(failed); },
                       [this](const UpdateEvent& update) { updates_.handle(update); },
                       [](const auto&) {},  // the job runner's own
                   },
                   event);
    });
}

}  // namespace tolvane::app
