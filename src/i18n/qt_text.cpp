#include "i18n/qt_text.hpp"

namespace tolvane {

namespace {

// The file dialog's Type column (QAbstractFileIconProvider::type): Qt 6 moved these texts to a
// context that its zh-CN, ja and ko translations do not have yet.
constexpr std::array kQtTextRows{
    QtTextRow{"QAbstractFileIconProvider", "Folder", {"文件夹", "Folder", "フォルダー", "폴더"}},
    QtTextRow{"QAbstractFileIconProvider", "File Folder", {"文件夹", "File Folder", "フォルダー", "폴더"}},
    QtTextRow{"QAbstractFileIconProvider", "File", {"文件", "File", "ファイル", "파일"}},
    QtTextRow{"QAbstractFileIconProvider", "Drive", {"驱动器", "Drive", "ドライブ", "드라이브"}},
    QtTextRow{"QAbstractFileIconProvider", "Shortcut", {"快捷方式", "Shortcut", "ショートカット", "바로 가기"}},
    QtTextRow{"QAbstractFileIconProvider", "Alias", {"替身", "Alias", "エイリアス", "별칭"}},
    QtTextRow{"QAbstractFileIconProvider", "Unknown", {"未知", "Unknown", "不明", "알 수 없음"}},
};

}  // namespace

constinit const std::span<const QtTextRow> kQtText = kQtTextRows;

std::optional<std::string_view> find_qt_text(Language language, std::string_view context, std::string_view source) {
    for (const QtTextRow& row : kQtText)
        if (row.context == context && row.source == source) return row.texts[static_cast<std::size_t>(language)];
    return std::nullopt;
}

}  // namespace tolvane
