#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

#include "app/window/dialogs.hpp"
#include "common/platform/default_application.hpp"

namespace tolvane::app {
namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// Qt's filter list: "CAN log (*.asc *.blf);;Vector ASC (*.asc)".
QString filter_text(const std::vector<FileType>& file_types) {
    QStringList filters;
    for (const auto& type : file_types) filters << q(type.label + " (" + type.patterns + ")");
    return filters.join(";;");
}

// A message box that shows its text as written: messages quote file contents and
// manifest texts, which must never be taken for markup (links, images, styles).
int show_message(QWidget* parent, QMessageBox::Icon icon, const std::string& title, const std::string& text,
                 QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, q(title), q(text), buttons, parent);
    box.setTextFormat(Qt::PlainText);
    return box.exec();
}

std::optional<std::string> answer(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    return QDir::toNativeSeparators(path).toStdString();
}

}  // namespace

std::optional<std::string> QtDialogs::open_file(QWidget* parent, const std::string& title,
                                                const std::string& initial_directory,
                                                const std::vector<FileType>& file_types) {
    return answer(QFileDialog::getOpenFileName(parent, q(title), q(initial_directory), filter_text(file_types)));
}

std::optional<std::string> QtDialogs::save_file(QWidget* parent, const SaveRequest& request) {
    QFileDialog dialog(parent, q(request.title), q(request.initial_directory), filter_text(request.file_types));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(q(request.default_extension).mid(request.default_extension.starts_with('.') ? 1 : 0));
    dialog.selectFile(q(request.initial_name));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return answer(dialog.selectedFiles().front());
}

bool QtDialogs::ask_yes_no(QWidget* parent, const std::string& title, const std::string& text) {
    return show_message(parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void QtDialogs::show_info(QWidget* parent, const std::string& title, const std::string& text) {
    show_message(parent, QMessageBox::Information, title, text, QMessageBox::Ok);
}

void QtDialogs::show_warning(QWidget* parent, const std::string& title, const std::string& text) {
    show_message(parent, QMessageBox::Warning, title, text, QMessageBox::Ok);
}

void QtDialogs::show_error(QWidget* parent, const std::string& title, const std::string& text) {
    show_message(parent, QMessageBox::Critical, title, text, QMessageBox::Ok);
}

void QtDialogs::open_with_default_application(const std::string& path) {
    platform::open_with_default_application(path);
}

}  // namespace tolvane::app
