#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStringList>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/core/platform/close_request.hpp"
#include "app/window/window_dialogs.hpp"
#include "common/platform/default_application.hpp"

namespace tolvane::app {
namespace {

// Texts longer than this go into a scrolling box instead of a message box that outgrows the screen.
constexpr int kLongTextCharacters = 800;
constexpr int kLongTextLines = 16;

QString q(const std::string& text) { return QString::fromStdString(text); }

// Qt's file list writes its dates in the system's format; this writes them in the window's
// language, which install_qt_translations made Qt's default locale.
class DatesInTheWindowsLanguage : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        constexpr int kDateColumn = 3;  // QFileSystemModel's "Date Modified"
        if (role == Qt::DisplayRole && index.column() == kDateColumn)
            if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel()))
                return QLocale().toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
        return QIdentityProxyModel::data(index, role);
    }
};

// Qt's own dialog (the native ones ignore the model) with its dates in the window's language,
// the size, type and date columns as wide as their texts: Qt's widths are those of English.
void use_window_dates(QFileDialog& dialog) {
    dialog.setProxyModel(new DatesInTheWindowsLanguage(&dialog));
    if (auto* list = dialog.findChild<QTreeView*>("treeView"))
        for (const int column : {1, 2, 3}) list->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

// Qt's filter list: "CAN log (*.asc *.blf);;Vector ASC (*.asc)".
QString filter_text(const std::vector<FileType>& file_types) {
    // An empty list gives an empty filter, with which Qt shows all files.
    QStringList filters;
    for (const auto& type : file_types) filters << q(type.label + " (" + type.patterns + ")");
    return filters.join(";;");
}

// Qt reports a cancelled choice as an empty path. It also writes paths with "/", which become
// backslashes on Windows here.
std::optional<std::string> answer(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    return QDir::toNativeSeparators(path).toStdString();
}

QMessageBox::Icon icon_of(MessageKind kind) {
    switch (kind) {
        case MessageKind::info: return QMessageBox::Information;
        case MessageKind::warning: return QMessageBox::Warning;
        // Leaves the switch for the return below, which also covers a value outside the enum. With
        // no default label, the compiler can still warn when a new kind is not handled.
        case MessageKind::error: break;
    }
    return QMessageBox::Critical;
}

// A message box whose title is never cut off by a box narrower than it.
void fit_title(QDialog& box, const QString& title) {
    // The width is measured in the box's own font, which may differ from that of the title bar. A
    // title 300 wide asks for 460; on a screen 400 wide the room is 360, and that wins. Without
    // any screen the wish is used uncapped.
    const int wanted = QFontMetrics(box.font()).horizontalAdvance(title) + 160;
    const QScreen* screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
    const int room = screen ? screen->availableGeometry().width() - 40 : wanted;
    box.setMinimumWidth(std::min(wanted, room));
}

void show_scrolling_text(QWidget* parent, const QString& title, const QString& text) {
    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dialog);
    // A plain text view, so markup in the message is shown as typed, as in the message boxes.
    auto* view = new QPlainTextEdit(text, &dialog);
    view->setReadOnly(true);
    layout->addWidget(view);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    const QScreen* screen = dialog.screen() ? dialog.screen() : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 640);
    // At most 720 by 480, less on a small screen: 480 of available width gives 440.
    dialog.resize(std::min(720, room.width() - 40), std::min(480, room.height() - 80));
    dialog.exec();
}

}  // namespace

std::optional<std::string> QtDialogs::open_file(QWidget* parent, const OpenRequest& request) {
    if (cancelled_) return std::nullopt;
    QFileDialog dialog(parent, q(request.title), {}, filter_text(request.file_types));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    use_window_dates(dialog);
    if (dialog.exec() != QDialog::Accepted || cancelled_ || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return answer(dialog.selectedFiles().front());
}

std::vector<std::string> QtDialogs::open_files(QWidget* parent, const OpenRequest& request) {
    if (cancelled_) return {};
    const QStringList paths =
        QFileDialog::getOpenFileNames(parent, q(request.title), {}, filter_text(request.file_types));
    if (cancelled_) return {};
    std::vector<std::string> chosen;
    for (const QString& path : paths)
        if (auto file = answer(path)) chosen.push_back(std::move(*file));
    return chosen;
}

std::optional<std::string> QtDialogs::save_file(QWidget* parent, const SaveRequest& request) {
    if (cancelled_) return std::nullopt;
    QFileDialog dialog(parent, q(request.title), q(request.initial_directory), filter_text(request.file_types));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The window asks about the file it will really write, once its extension is set.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.selectFile(q(request.initial_name));
    use_window_dates(dialog);
    if (dialog.exec() != QDialog::Accepted || cancelled_ || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return answer(dialog.selectedFiles().front());
}

bool QtDialogs::ask_overwrite(QWidget* parent, const std::string& path) {
    if (cancelled_) return false;
    // Qt's own question, in the language of Qt's loaded translation.
    const QString text =
        QFileDialog::tr("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(q(path)).fileName());
    QMessageBox box(QMessageBox::Warning, QFileDialog::tr("Save As"), text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    fit_title(box, box.windowTitle());
    return box.exec() == QMessageBox::Yes && !cancelled_;
}

std::optional<std::string> QtDialogs::ask_text(QWidget* parent, const std::string& title, const std::string& label) {
    bool accepted = false;
    const QString typed = QInputDialog::getText(parent, q(title), q(label), QLineEdit::Normal, {}, &accepted);
    if (!accepted) return std::nullopt;
    return typed.toStdString();
}

bool QtDialogs::ask_yes_no(QWidget* parent, const std::string& title, const std::string& text) {
    if (cancelled_) return false;
    QMessageBox box(QMessageBox::Question, q(title), q(text), QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);  // an update's notes come from outside
    fit_title(box, box.windowTitle());
    return box.exec() == QMessageBox::Yes && !cancelled_;
}

void QtDialogs::show_message(QWidget* parent, MessageKind kind, const std::string& title, const std::string& text) {
    if (cancelled_) return;
    const QString shown = q(text);
    if (shown.size() > kLongTextCharacters || shown.count('\n') >= kLongTextLines)
        return show_scrolling_text(parent, q(title), shown);
    QMessageBox box(icon_of(kind), q(title), shown, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    fit_title(box, box.windowTitle());
    box.exec();
}

void QtDialogs::open_with_default_application(const std::string& path, const std::stop_token& stop) {
    platform::open_with_default_application_and_wait(path, stop);
}

void QtDialogs::cancel_all() {
    cancelled_ = true;
    // Qt's dialogs end their own loops; a native file dialog is told to close by Qt, and the
    // system's own boxes are cancelled too, so that no loop of a dialog is left running.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) dialog->reject();
    }
    platform::cancel_system_dialogs();
}

}  // namespace tolvane::app
