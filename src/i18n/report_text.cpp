/*
 * Holds the report page's texts as one constant table with a row per key, and turns it into one
 * key-to-text list per language. The first call of report_translations builds these lists, and
 * later calls share the same result. report_language picks one list by language code, and
 * ReportLanguage::text then searches it by key. Table columns, built lists and language_index all
 * follow the order of kLanguageOptions, so a single index serves for all three.
 */
#include "i18n/report_text.hpp"

#include <array>

#include "i18n/language.hpp"

namespace tolvane {

namespace {

// One key with its text in zh-CN, en, ja and ko; the order of the rows is the order
// the page receives.
struct ReportRow {
    std::string_view key;
    // Columns are matched to languages by position alone, so reordering kLanguageOptions means
    // reordering the texts in every row too. A row given fewer than four texts still compiles and
    // leaves the rest empty.
    std::array<std::string_view, kLanguageOptions.size()> texts;
};

// The count must follow the rows: one row too many fails to compile, while a count set too high
// adds rows with an empty key at the end.
constexpr std::array<ReportRow, 46> kReportRows{{
    {"locale", {"zh-CN", "en-US", "ja-JP", "ko-KR"}},
    {"hint",
     {"滚轮缩放 · 拖动查看 · 双击复位", "Scroll to zoom · Drag to inspect · Double-click to reset",
      "スクロールで拡大 · ドラッグで確認 · ダブルクリックでリセット",
      "스크롤하여 확대 · 드래그하여 확인 · 두 번 클릭하여 초기화"}},
    {"panel",
     {"实时十字线 · 统一数值读数", "LIVE CROSSHAIR · UNIFIED VALUE READOUT", "ライブ十字カーソル · 統合値表示",
      "실시간 십자선 · 통합 값 표시"}},
    {"start", {"开始两点测量", "Start two-point measurement", "2 点測定を開始", "2점 측정 시작"}},
    {"cancel", {"取消测量", "Cancel measurement", "測定をキャンセル", "측정 취소"}},
    {"show", {"显示采样点", "Show sample points", "サンプル点を表示", "샘플 포인트 표시"}},
    {"hide", {"隐藏采样点", "Hide sample points", "サンプル点を隠す", "샘플 포인트 숨기기"}},
    {"compress", {"Y 压缩", "Compress Y", "Y 軸を縮小", "Y축 축소"}},
    {"expand", {"Y 展开", "Expand Y", "Y 軸を拡大", "Y축 확장"}},
    {"auto", {"Y 自动", "Auto Y", "Y 軸を自動", "Y축 자동"}},
    {"ready", {"● 就绪", "● READY", "● 準備完了", "● 준비됨"}},
    {"remarks_title", {"分析备注", "Analysis notes", "分析メモ", "분석 메모"}},
    {"remarks_hint",
     {"每次保存形成独立记录；转发前请导出协作报告，使备注随 HTML 文件一同传递。",
      "Each save creates a separate record. Export the collaboration report before sharing so the notes travel with "
      "the HTML file.",
      "保存するたびに独立した記録になります。共有前に協業レポートをエクスポートすると、メモを HTML と一緒に渡せます。",
      "저장할 때마다 독립된 기록이 생성됩니다. 공유 전 협업 보고서를 내보내면 메모가 HTML 파일과 함께 전달됩니다."}},
    {"remarks_collaboration_hint",
     {"这是协作报告的只读快照；备注已随该 HTML 文件固化，供接收方查看。",
      "This is a read-only collaboration snapshot. Notes are embedded in this HTML file for recipients to view.",
      "これは読み取り専用の協業レポートです。メモはこの HTML に固定され、受信者は閲覧できます。",
      "이 협업 보고서는 읽기 전용 스냅샷입니다. 메모는 이 HTML에 고정되어 수신자가 볼 수 있습니다."}},
    {"remarks_placeholder",
     {"填写一条新的分析备注…", "Enter a new analysis note…", "新しい分析メモを入力…", "새 분석 메모 입력…"}},
    {"remarks_save", {"保存新备注", "Save new note", "新しいメモを保存", "새 메모 저장"}},
    {"remarks_edit", {"编辑", "Edit", "編集", "편집"}},
    {"remarks_delete", {"删除", "Delete", "削除", "삭제"}},
    {"remarks_save_edit", {"保存修改", "Save changes", "変更を保存", "변경 저장"}},
    {"remarks_cancel_edit", {"取消", "Cancel", "キャンセル", "취소"}},
    {"remarks_export",
     {"导出协作报告", "Export collaboration report", "協業レポートをエクスポート", "협업 보고서 내보내기"}},
    {"remarks_saved", {"新备注已保存", "New note saved", "新しいメモを保存しました", "새 메모가 저장되었습니다"}},
    {"remarks_updated", {"备注已更新", "Note updated", "メモを更新しました", "메모가 업데이트되었습니다"}},
    {"remarks_deleted", {"备注已删除", "Note deleted", "メモを削除しました", "메모가 삭제되었습니다"}},
    {"remarks_empty",
     {"请先输入备注内容", "Enter a note before saving", "保存するメモを入力してください", "저장할 메모를 입력하세요"}},
    {"remarks_export_pending",
     {"请先保存或取消未完成的备注后再导出", "Save or cancel unfinished notes before exporting",
      "未完了のメモを保存またはキャンセルしてからエクスポートしてください",
      "완료되지 않은 메모를 저장하거나 취소한 후 내보내세요"}},
    {"remarks_export_failed",
     {"导出失败，请在本地 HTML 文件中重试", "Export failed. Retry from the local HTML file.",
      "エクスポートに失敗しました。ローカル HTML ファイルから再試行してください。",
      "내보내기에 실패했습니다. 로컬 HTML 파일에서 다시 시도하세요."}},
    {"remarks_delete_confirm",
     {"确定删除这条备注吗？", "Delete this note?", "このメモを削除しますか？", "이 메모를 삭제할까요?"}},
    {"remarks_time", {"保存于", "Saved", "保存時刻", "저장 시간"}},
    {"time", {"时间", "Time", "時刻", "시간"}},
    {"value", {"数值", "Value", "値", "값"}},
    {"actual_time", {"实际时间", "Actual time", "実時間", "실제 시간"}},
    {"relative_time", {"相对时间 (s)", "Relative time (s)", "相対時間 (s)", "상대 시간 (s)"}},
    {"first", {"蓝线", "Blue", "青線", "파란선"}},
    {"second", {"橙线", "Orange", "橙線", "주황선"}},
    {"time_difference", {"时间差", "Time difference", "時間差", "시간 차이"}},
    {"value_difference", {"数值差", "Value difference", "値の差", "값 차이"}},
    {"choose_second",
     {"请点击第二个采样点标记橙线。", "Click a second sample point to mark the orange line.",
      "2 つ目のサンプル点をクリックして橙線を表示してください。",
      "두 번째 샘플 포인트를 클릭하여 주황선을 표시하세요."}},
    {"measurement_hint",
     {"已显示采样点：直接点击目标曲线的两个点，无需 Ctrl 键。",
      "Sample points are visible: click any two points on the target trace. No Ctrl key is required.",
      "サンプル点を表示しています。対象の曲線上で 2 点を直接クリックしてください。Ctrl キーは不要です。",
      "샘플 포인트가 표시됩니다. 대상 곡선에서 두 점을 직접 클릭하세요. Ctrl 키는 필요하지 않습니다."}},
    {"signal", {"信号", "Signal", "信号", "신호"}},
    {"ready_without_webgl",
     {"● 就绪 · 未使用 WebGL 绘制", "● READY · DRAWN WITHOUT WEBGL", "● 準備完了 · WebGL なしで描画",
      "● 준비됨 · WebGL 없이 그림"}},
    {"chart_unpack_failed",
     {"此浏览器无法解压报告中的采样数据。请使用最新版的 Chrome、Edge、Firefox 或 Safari 打开本报告。",
      "This browser cannot unpack the samples of this report. Open it in a current Chrome, Edge, Firefox or Safari.",
      "このブラウザーではレポートのサンプルを展開できません。最新の Chrome、Edge、Firefox、Safari で開いてください。",
      "이 브라우저에서는 보고서의 샘플을 풀 수 없습니다. 최신 Chrome, Edge, Firefox 또는 Safari에서 여세요."}},
    {"short_frames_left_out",
     {"已略去长度不足的报文：",
      "Frames too short, left out:", "短すぎて除外したフレーム:", "길이가 부족해 제외한 프레임:"}},
    {"layout_overlay", {"叠加", "Overlay", "重ねて表示", "겹쳐 보기"}},
    {"layout_lanes", {"分道", "Lanes", "レーン", "레인"}},
    {"unpacking", {"● 解压采样中", "● UNPACKING SAMPLES", "● サンプルを展開中", "● 샘플 푸는 중"}},
}};

// Turns the table from rows per key into lists per language. Index 2, for example, takes the code
// "ja" from kLanguageOptions and the third text of each row, so "time" becomes "時刻".
std::vector<ReportLanguage> build_catalogue() {
    std::vector<ReportLanguage> catalogue;
    for (std::size_t language = 0; language < kLanguageOptions.size(); ++language) {
        // The reference stays valid because the catalogue does not grow again until the next pass,
        // which takes a new one.
        ReportLanguage& entry = catalogue.emplace_back();
        entry.code = kLanguageOptions[language].code;
        // Constructs both strings in place from the views. Row order is kept, so each language
        // lists the same keys in the same order.
        for (const auto& row : kReportRows) entry.texts.emplace_back(row.key, row.texts[language]);
    }
    return catalogue;
}

}  // namespace

// The static local is initialised once, even when several threads make the first call together.
// The returned reference, and those to its entries and texts, can be kept while the program runs,
// since the catalogue is const.
const std::vector<ReportLanguage>& report_translations() {
    static const std::vector<ReportLanguage> catalogue = build_catalogue();
    return catalogue;
}

// The index needs no range check: language_index returns 0 for an unknown code, so "fr" gives the
// zh-CN entry, and the catalogue has an entry for every position it can return.
const ReportLanguage& report_language(std::string_view code) { return report_translations()[language_index(code)]; }

// Compares keys exactly, one after another, and returns the first match as a reference into this
// object's own table, so the result must not outlive the object.
const std::string& ReportLanguage::text(std::string_view key) const {
    for (const auto& [k, v] : texts)
        if (k == key) return v;
    // A missing key gives an empty text rather than an exception. The string is static because the
    // function returns a reference, which would dangle if it named a local or a temporary.
    static const std::string empty;
    return empty;
}

}  // namespace tolvane
