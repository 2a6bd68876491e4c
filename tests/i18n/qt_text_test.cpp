#include "i18n/qt_text.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tolvane {
namespace {

// The English column is Qt's own text, so an English window reads what Qt itself would say.
TEST(QtText, EveryRowHasFourTextsAndItsEnglishIsQtsOwn) {
    std::set<std::pair<std::string_view, std::string_view>> keys;
    for (const QtTextRow& row : kQtText) {
        EXPECT_TRUE(keys.insert({row.context, row.source}).second) << row.source;
        EXPECT_EQ(row.texts[static_cast<std::size_t>(Language::en)], row.source);
        for (const std::string_view text : row.texts) EXPECT_FALSE(text.empty()) << row.source;
    }
}

TEST(QtText, LooksUpByContextAndSource) {
    EXPECT_EQ(find_qt_text(Language::ja, "QAbstractFileIconProvider", "Folder"), "フォルダー");
    EXPECT_EQ(find_qt_text(Language::ko, "QAbstractFileIconProvider", "Drive"), "드라이브");
    EXPECT_EQ(find_qt_text(Language::ja, "QFileDialog", "Folder"), std::nullopt);
    EXPECT_EQ(find_qt_text(Language::ja, "QAbstractFileIconProvider", "folder"), std::nullopt);
}

}  // namespace
}  // namespace tolvane
