/*
 * Lays out the strip at the top of the window as two grid cells, texts at the left and controls at
 * the right. The constructor only builds and connects; the translated texts, the language shown
 * and the full-screen button's text come with the first retranslate. Language choices and update
 * checks go to the model through guarded, while the full-screen button only emits a signal and
 * changes its text when show_fullscreen is called.
 */
#include "app/window/header_card.hpp"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>

#include "app/core/resources.hpp"
#include "app/window/palette.hpp"
#include "app/window/style_sheet.hpp"
#include "i18n/language.hpp"

namespace tolvane::app {
namespace {

// Works byte by byte; the unsigned char parameter matters because std::toupper is undefined for
// negative values.
std::string upper(std::string_view text) {
    std::string result(text);
    std::ranges::transform(result, result.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return result;
}

}  // namespace

HeaderCard::HeaderCard(MainWindowModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    // A QWidget subclass does not paint its style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    set_look(this, "Header");
    auto* row = bare_layout<QGridLayout>(this);
    row->setHorizontalSpacing(16);
    row->setColumnStretch(0, 1);

    auto* left = new QVBoxLayout;
    left->setSpacing(0);
    left->addWidget(make_label(this, q(upper(kAppDisplayName) + " v" + app_version + " / SIGNAL WORKSPACE"), "Brand"));
    left->addSpacing(1);
    auto* title = make_label(this, {}, "Hero");
    texts_.bind(title, "workspace");
    left->addWidget(title);
    auto* hint = make_label(this, {}, "HeaderHint");
    hint->setWordWrap(true);  // a long hint takes a second line instead of crowding the controls
    texts_.bind(hint, "local_hint");
    left->addWidget(hint);
    row->addLayout(left, 0, 0, Qt::AlignVCenter);

    auto* right = new QHBoxLayout;
    right->setSpacing(0);
    right->addWidget(make_label(this, q("●  LOCAL  /  v" + app_version), "Offline"));
    right->addSpacing(8);
    auto* language = make_label(this, {}, "HeaderHint");
    texts_.bind(language, "language");
    right->addWidget(language);
    right->addSpacing(5);
    languages_ = new QComboBox(this);
    languages_->setObjectName("language_combo");
    for (const auto& option : kLanguageOptions) languages_->addItem(q(std::string(option.display_name)));
    languages_->setMinimumContentsLength(10);
    // The width follows the minimum length of 10 characters, not the longest item.
    languages_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ignore_wheel_without_focus(languages_);
    // activated fires for a user's choice only, so setCurrentText in retranslate does not call
    // back into the model.
    connect(languages_, &QComboBox::activated, this,
            guarded(model_, [this] { model_.choose_language(languages_->currentText().toStdString()); }));
    right->addWidget(languages_);
    right->addSpacing(8);
    update_button_ = make_button(this, "Quiet", "update_button");
    texts_.bind(update_button_, "check_updates");
    connect(update_button_, &QPushButton::clicked, this,
            guarded(model_, [this] { model_.updates().check_for_updates(true); }));
    right->addWidget(update_button_);
    right->addSpacing(8);
    fullscreen_button_ = make_button(this, "Quiet", "fullscreen_button");
    connect(fullscreen_button_, &QPushButton::clicked, this, &HeaderCard::fullscreen_toggled);
    right->addWidget(fullscreen_button_);
    row->addLayout(right, 0, 1, Qt::AlignRight | Qt::AlignVCenter);
}

void HeaderCard::retranslate() {
    texts_.apply(model_.context());
    // The language's numeric value is the index, so kLanguageOptions must keep the order of the
    // enum.
    const auto& language = kLanguageOptions[static_cast<std::size_t>(model_.language())];
    languages_->setCurrentText(q(std::string(language.display_name)));
    // This button is not bound in texts_, because its key depends on full_; the remembered state
    // picks the text again in the new language.
    show_fullscreen(full_);
}

void HeaderCard::show_fullscreen(bool full) {
    full_ = full;
    fullscreen_button_->setText(q(model_.context().text(full ? "exit_fullscreen" : "fullscreen")));
}

void HeaderCard::show_update_enabled(bool enabled) { update_button_->setEnabled(enabled); }

}  // namespace tolvane::app
