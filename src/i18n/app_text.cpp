/*
 * Holds the window texts in four languages and turns a key plus named values into finished text.
 * Two constant tables, a large general one and a fixed-size one for the update dialogue, are built
 * at compile time and checked together for repeated keys. A lookup walks the general table, then
 * the update table, and picks the template for the language; translate goes on to fill in the
 * caller's values. Nothing here changes at run time, so calls share no mutable state and need no
 * set-up order.
 */
#include "i18n/app_text.hpp"

#include <stdexcept>

namespace tolvane {

namespace {

// Each row is a key followed by its templates in Chinese, English, Japanese and Korean, in that
// order, because find_template picks one by position. Placeholders go by name, so a translation
// may move them but must keep their spelling: "left_out" has {channel} before the words for "no
// samples" in Chinese and after them in English. Neighbouring string literals join in C++, so a
// forgotten comma between two languages merges them, shifts the later ones and leaves the last
// slot empty, yet still compiles. The array takes its size from the rows, so a new row needs no
// count changed.
constexpr TextRow kAppTextRows[]{
    // Window chrome and header
    {"window_title", {"本地 CAN 信号分析", "Local CAN Signal Analysis", "ローカル CAN 信号分析", "로컬 CAN 신호 분석"}},
    {"workspace", {"CAN 信号分析工作台", "CAN Signal Workspace", "CAN 信号ワークスペース", "CAN 신호 작업 공간"}},
    {"local_hint",
     {"协议检索、日志解码与报告输出均在本机完成",
      "Protocol search, log decoding, and report output stay on this computer.",
      "プロトコル検索、ログのデコード、レポート出力はすべてこのコンピューター上で行われます。",
      "프로토콜 검색, 로그 디코딩, 보고서 출력은 모두 이 컴퓨터에서 처리됩니다."}},
    {"fullscreen", {"全屏  F11", "Full screen  F11", "全画面  F11", "전체 화면  F11"}},
    {"exit_fullscreen", {"退出全屏  Esc", "Exit full screen  Esc", "全画面を終了  Esc", "전체 화면 종료  Esc"}},
    {"language", {"语言", "Language", "言語", "언어"}},
    // Source cards
    {"protocol_title",
     {"导入协议定义", "Import protocol definition", "プロトコル定義をインポート", "프로토콜 정의 가져오기"}},
    {"protocol_hint",
     {"选择 DBC 或 XLSX，自动建立可检索的信号索引。", "Choose a DBC or XLSX file to build a searchable signal index.",
      "DBC または XLSX ファイルを選択すると、検索可能な信号インデックスを作成します。",
      "DBC 또는 XLSX 파일을 선택하면 검색 가능한 신호 인덱스를 만듭니다."}},
    {"import_protocol", {"导入协议", "Import protocol", "プロトコルをインポート", "프로토콜 가져오기"}},
    {"log_title", {"选择采集日志", "Choose acquisition log", "収集ログを選択", "수집 로그 선택"}},
    {"log_hint",
     {"支持 ASC / BLF / MF4，可在本地转换为 ASC 或 BLF。",
      "Supports ASC / BLF / MF4 with local conversion to ASC or BLF.",
      "ASC / BLF / MF4 に対応し、ASC または BLF にローカルで変換できます。",
      "ASC / BLF / MF4를 지원하며 ASC 또는 BLF로 로컬 변환할 수 있습니다."}},
    {"browse_log", {"浏览日志", "Browse log", "ログを参照", "로그 찾아보기"}},
    {"convert_log", {"格式转换", "Convert format", "形式を変換", "형식 변환"}},
    {"channel", {"回放通道", "Replay channel", "再生チャンネル", "재생 채널"}},
    // Signal index and analysis set
    {"signal_index", {"检索信号", "Search signals", "信号を検索", "신호 검색"}},
    {"signal_hint",
     {"按信号名、报文名或 CAN ID 搜索；双击即可加入。",
      "Search by signal name, message name, or CAN ID; double-click to add.",
      "信号名、メッセージ名、CAN ID で検索し、ダブルクリックで追加します。",
      "신호 이름, 메시지 이름 또는 CAN ID로 검색하고 두 번 클릭하여 추가하세요."}},
    {"add_analysis", {"加入分析", "Add to analysis", "分析に追加", "분석에 추가"}},
    {"signal_count", {"{visible} / {total} 条", "{visible} / {total}", "{visible} / {total}", "{visible} / {total}"}},
    {"analysis_set", {"分析工作区", "Analysis set", "分析セット", "분석 세트"}},
    {"analysis_hint",
     {"已选信号共用时间轴，便于同一时刻交叉判断。",
      "Selected signals share one timeline for cross-checking at the same moment.",
      "選択した信号は 1 本のタイムラインを共有し、同じ時刻で照合できます。",
      "선택한 신호는 하나의 타임라인을 공유하여 같은 시점에서 교차 확인할 수 있습니다."}},
    {"selected_count", {"{count} 已选", "{count} selected", "{count} 件を選択", "{count}개 선택됨"}},
    {"remove_selected", {"移除所选", "Remove selected", "選択項目を削除", "선택 항목 제거"}},
    {"generate_report",
     {"选择位置并生成报告", "Choose location and generate report", "保存先を選択してレポートを生成",
      "위치 선택 후 보고서 생성"}},
    {"open_report", {"打开最新报告", "Open latest report", "最新のレポートを開く", "최신 보고서 열기"}},
    {"signal", {"信号", "Signal", "信号", "신호"}},
    {"message", {"报文", "Message", "メッセージ", "메시지"}},
    // Status line
    {"ready",
     {"准备就绪 · 导入协议和 RUZede 后开始检索", "Ready · import a protocol and CAN log to begin",
      "準備完了 · プロトコルと CAN ログをインポートして開始", "준비 완료 · 프로토콜과 CAN 로그를 가져와 시작하세요"}},
    {"all_local",
     {"所有解析均在本地完成", "All analysis is performed locally", "すべての分析はローカルで実行されます",
      "모든 분석은 로컬에서 수행됩니다"}},
    {"log_ready",
     {"日志已就绪 · {name}", "Log ready · {name}", "ログを準備しました · {name}", "로그 준비 완료 · {name}"}},
    {"definition_indexed",
     {"协议已索引 · {name} · {count} 条信号", "Protocol indexed · {name} · {count} signals",
      "プロトコルを索引化しました · {name} · {count} 信号", "프로토콜 인덱싱 완료 · {name} · 신호 {count}개"}},
    {"generating",
     {"正在解码 CAN {channel} 并生成交互报告…", "Decoding CAN {channel} and generating interactive report…",
      "CAN {channel} をデコードし、対話型レポートを生成中…", "CAN {channel}을 디코딩하고 대화형 보고서를 생성 중…"}},
    {"cancel_report",
     {"已取消报告保存", "Report save cancelled", "レポートの保存をキャンセルしました", "보고서 저장 취소됨"}},
    {"report_failed", {"报告生成失败", "Report generation failed", "レポートの生成に失敗しました", "보고서 생성 실패"}},
    {"short_frames_question",
     {"{error}\n\n略去长度不足的报文，重新生成报告？", "{error}\n\nLeave such frames out and make the report again?",
      "{error}\n\n長さが足りないフレームを除外して、レポートを作り直しますか？",
      "{error}\n\n길이가 부족한 프레임을 제외하고 보고서를 다시 만들까요?"}},
    {"frames_left_out",
     {"已略去 {count} 个长度不足的报文", "{count} frames too short were left out",
      "長さが足りないフレームを {count} 個除外しました", "길이가 부족한 프레임 {count}개를 제외했습니다"}},
    {"report_ready",
     {"报告已生成 · {name}", "Report generated · {name}", "レポートを生成しました · {name}",
      "보고서 생성 완료 · {name}"}},
    {"converting",
     {"正在转换 {source} → {target} …", "Converting {source} → {target} …", "{source} → {target} を変換中…",
      "{source} → {target} 변환 중…"}},
    {"cancel_conversion",
     {"已取消日志转换", "Log conversion cancelled", "ログの変換をキャンセルしました", "로그 변환 취소됨"}},
    {"conversion_failed", {"日志转换失败", "Log conversion failed", "ログの変換に失敗しました", "로그 변환 실패"}},
    {"conversion_complete", {"日志转换完成", "Log conversion complete", "ログの変換が完了しました", "로그 변환 완료"}},
    // Message boxes
    {"missing_log", {"缺少日志", "Log required", "ログが必要です", "로그 필요"}},
    {"missing_log_message",
     {"请先选择有效的 ASC、BLF 或 MF4 RUZede 文件。", "Select a valid ASC, BLF or MF4 CAN log first.",
      "有効な ASC、BLF、MF4 の CAN ログを先に選択してください。",
      "먼저 유효한 ASC, BLF 또는 MF4 CAN 로그를 선택하세요."}},
    {"missing_definition", {"缺少协议", "Protocol required", "プロトコルが必要です", "프로토콜 필요"}},
    {"missing_definition_message",
     {"请先导入有效的 DBC 或 XLSX 协议文件。", "Import a valid DBC or XLSX protocol definition first.",
      "有効な DBC または XLSX のプロトコル定義を先にインポートしてください。",
      "먼저 유효한 DBC 또는 XLSX 프로토콜 정의를 가져오세요."}},
    {"missing_signal", {"未选择信号", "No signals selected", "信号が選択されていません", "선택된 신호 없음"}},
    {"missing_signal_message",
     {"请从信号索引中加入至少一个信号。", "Add at least one signal from the signal index.",
      "信号インデックスから 1 つ以上の信号を追加してください。", "신호 인덱스에서 신호를 하나 이상 추가하세요."}},
    {"analysis_failed", {"分析失败", "Analysis failed", "分析に失敗しました", "분석 실패"}},
    {"definition_error",
     {"协议解析失败", "Protocol parsing failed", "プロトコルの解析に失敗しました", "프로토콜 구문 분석 실패"}},
    {"open_error", {"无法打开报告", "Unable to open report", "レポートを開けません", "보고서를 열 수 없음"}},
    {"open_error_message",
     {"无法使用默认应用打开报告：\n{error}", "Unable to open the report with the default application:\n{error}",
      "既定のアプリケーションでレポートを開けません：\n{error}",
      "기본 응용 프로그램으로 보고서를 열 수 없습니다:\n{error}"}},
    {"conversion_result",
     {"已生成 {name}\n共转换 {count:,} 帧", "Created {name}\nConverted {count:,} frames",
      "{name} を生成しました\n{count:,} フレームを変換しました", "{name} 생성 완료\n{count:,}개 프레임 변환"}},
    // File dialogs
    {"choose_log", {"选择 RUZede", "Choose CAN log", "CAN ログを選択", "CAN 로그 선택"}},
    {"choose_definition", {"选择协议文件", "Choose protocol definition", "プロトコル定義を選択", "프로토콜 정의 선택"}},
    {"save_report", {"保存交互报告", "Save interactive report", "対話型レポートを保存", "대화형 보고서 저장"}},
    {"report_file",
     {"{name}_CAN报告.html", "{name}_CAN_report.html", "{name}_CANレポート.html", "{name}_CAN_보고서.html"}},
    {"choose_conversion_log",
     {"选择待转换 RUZede", "Choose CAN log to convert", "変換する CAN ログを選択", "변환할 CAN 로그 선택"}},
    {"save_conversion",
     {"保存转换后的 {format} 日志", "Save converted {format} log", "変換後の {format} ログを保存",
      "변환된 {format} 로그 저장"}},
    {"ruzede", {"RUZede", "CAN log", "CAN ログ", "CAN 로그"}},
    {"definition_file", {"协议文件", "Protocol definition", "プロトコル定義", "프로토콜 정의"}},
    {"interactive_report", {"交互报告", "Interactive report", "対話型レポート", "대화형 보고서"}},
    {"all_files", {"所有文件", "All files", "すべてのファイル", "모든 파일"}},
    {"output_is_folder",
     {"无法保存到文件夹", "Cannot save over a folder", "フォルダーには保存できません", "폴더에는 저장할 수 없음"}},
    {"output_is_folder_message",
     {"{name} 是一个文件夹，请选择一个文件名。", "{name} is a folder. Choose a file name instead.",
      "{name} はフォルダーです。ファイル名を選択してください。", "{name}은(는) 폴더입니다. 파일 이름을 선택하세요."}},
    {"output_is_input_title",
     {"输出文件就是输入文件", "The output is the input", "出力ファイルが入力ファイルです",
      "출력 파일이 입력 파일입니다"}},
    {"output_is_input_message",
     {"{name} 就是要转换的日志，请选择另一个文件名。", "{name} is the log being converted. Choose another file name.",
      "{name} は変換するログそのものです。別のファイル名を選択してください。",
      "{name}은(는) 변환할 로그 자체입니다. 다른 파일 이름을 선택하세요."}},
    // The running job's control beside the progress bar
    {"cancel_job", {"取消", "Cancel", "キャンセル", "취소"}},
    // Files dropped on the window
    {"drop_refused_many",
     {"一次最多拖入一个协议文件", "Drop at most one protocol file at a time",
      "一度にドロップできるプロトコルファイルは 1 つまでです", "한 번에 프로토콜 파일은 하나만 놓을 수 있습니다"}},
    {"drop_refused_kind",
     {"不支持的文件 · {name} · 请拖入 .dbc、.xlsx、.asc、.blf 或 .mf4 文件",
      "Unsupported file · {name} · drop a .dbc, .xlsx, .asc, .blf or .mf4 file",
      "対応していないファイル · {name} · .dbc、.xlsx、.asc、.blf、.mf4 ファイルをドロップしてください",
      "지원하지 않는 파일 · {name} · .dbc, .xlsx, .asc, .blf 또는 .mf4 파일을 놓으세요"}},
    // Failures: the box of a window action, and the one text of a failure of no known kind
    {"action_failed", {"操作失败", "Action failed", "操作に失敗しました", "작업 실패"}},
    {"unknown_failure",
     {"发生未知错误", "An unknown error occurred", "不明なエラーが発生しました", "알 수 없는 오류가 발생했습니다"}},
    // The report's note on chosen signals without samples
    {"left_out",
     {"CAN {channel} 中没有样本，未写入报告：{names}", "No samples on CAN {channel}, left out of the report: {names}",
      "CAN {channel} にサンプルがないためレポートから除外：{names}",
      "CAN {channel}에 샘플이 없어 보고서에서 제외됨: {names}"}},
    {"left_out_more", {"等 {count} 个", "and {count} more", "ほか {count} 件", "외 {count}개"}},
    {"left_out_all",
     {"日志中没有样本，未写入报告：{names}", "No samples in the log, left out of the report: {names}",
      "ログにサンプルがないためレポートから除外：{names}", "로그에 샘플이 없어 보고서에서 제외됨: {names}"}},
    // Named signal sets
    {"signal_sets", {"信号组", "Signal sets", "信号セット", "신호 세트"}},
    {"save_signal_set", {"保存为信号组…", "Save as signal set…", "信号セットとして保存…", "신호 세트로 저장…"}},
    {"signal_set_name", {"信号组名称：", "Signal set name:", "信号セットの名前:", "신호 세트 이름:"}},
    {"signal_set_saved",
     {"信号组已保存 · {name} · {count} 个信号", "Signal set saved · {name} · {count} signals",
      "信号セットを保存しました · {name} · {count} 件", "신호 세트 저장됨 · {name} · 신호 {count}개"}},
    {"signal_set_loaded",
     {"已加入信号组 · {name} · {count} 个信号", "Signal set added · {name} · {count} signals",
      "信号セットを追加しました · {name} · {count} 件", "신호 세트 추가됨 · {name} · 신호 {count}개"}},
    {"signal_set_partly_loaded",
     {"已加入信号组 · {name} · {count} 个信号，{missing} 个不在当前协议中",
      "Signal set added · {name} · {count} signals, {missing} not in this protocol",
      "信号セットを追加しました · {name} · {count} 件（{missing} 件はこのプロトコルにありません）",
      "신호 세트 추가됨 · {name} · 신호 {count}개, {missing}개는 이 프로토콜에 없음"}},
    // The report's time range
    {"time_range", {"时间范围 (s)", "Time range (s)", "時間範囲 (s)", "시간 범위 (s)"}},
    {"time_start", {"起始", "Start", "開始", "시작"}},
    {"time_end", {"结束", "End", "終了", "끝"}},
    {"invalid_time_range", {"时间范围无效", "Invalid time range", "無効な時間範囲", "잘못된 시간 범위"}},
    {"invalid_time_range_message",
     {"请以秒为单位输入起止时间（留空表示整个日志），且起始不晚于结束。",
      "Enter the start and end in seconds (leave them empty for the whole log), the start no later than the end.",
      "開始と終了を秒単位で入力してください（空欄はログ全体）。開始は終了より後にできません。",
      "시작과 끝을 초 단위로 입력하세요(비워 두면 로그 전체). 시작은 끝보다 늦을 수 없습니다."}},
    // Every channel at once, beside CAN 1 to 8
    {"all_channels", {"全部", "All", "すべて", "전체"}},
    {"definition_channel", {"导入到", "Import for", "読み込み先", "가져올 대상"}},
    {"definition_all_channels", {"全部通道", "All channels", "全チャンネル", "모든 채널"}},
    {"generating_all",
     {"正在解码全部通道并生成交互报告…", "Decoding all channels and generating interactive report…",
      "全チャンネルをデコードし、対話型レポートを生成中…", "전체 채널을 디코딩하고 대화형 보고서를 생성 중…"}},
    // Stopping an update download, and another window's download into the same folder
    {"cancel_update_download", {"取消下载", "Cancel download", "ダウンロードを中止", "다운로드 취소"}},
    {"update_download_cancelled",
     {"已取消下载更新。", "The update download was cancelled.", "更新のダウンロードを中止しました。",
      "업데이트 다운로드를 취소했습니다."}},
    {"update_download_in_progress",
     {"另一个窗口正在下载更新，请等待其完成。",
      "Another window is downloading the update. Please wait until it has finished.",
      "別のウィンドウで更新をダウンロードしています。完了するまでお待ちください。",
      "다른 창에서 업데이트를 다운로드하고 있습니다. 끝날 때까지 기다려 주세요."}},
    // A log in several files, the parts of one recording
    {"log_parts_ready",
     {"日志已就绪 · {name} · 共 {count} 个部分", "Log ready · {name} · {count} parts",
      "ログを準備しました · {name} · {count} 個のパート", "로그 준비 완료 · {name} · {count}개 파트"}},
    {"log_more_parts", {"另 {count} 个", "+{count} more", "他 {count} 件", "외 {count}개"}},
    {"log_parts_list",
     {"同一记录的 {count} 个部分，按开始时间合并为一个日志读取：",
      "{count} parts of one recording, read as one log in order of their start times:",
      "1 つの記録の {count} 個のパート。開始時刻の順に 1 つのログとして読み込みます：",
      "한 기록의 {count}개 파트. 시작 시각 순으로 하나의 로그로 읽습니다:"}},
};

// Same row layout as above, but the length is part of the type and is repeated where kUpdateText
// is defined. A twelfth row needs both numbers raised, or the build stops. Removing a row without
// lowering them does compile and leaves a blank row at the end. In "update_available_message" the
// Japanese text is two adjacent literals forming one string; a comma between them would turn it
// into two entries.
constexpr std::array<TextRow, 11> kUpdateTextRows{{
    {"check_updates", {"检查更新", "Check updates", "更新を確認", "업데이트 확인"}},
    {"checking_updates",
     {"正在检查更新…", "Checking for updates…", "更新を確認しています…", "업데이트를 확인하는 중…"}},
    {"already_latest",
     {"当前已是最新版本（V{version}）。", "You already have the latest version (V{version}).",
      "最新バージョン（V{version}）を使用しています。", "최신 버전(V{version})을 사용 중입니다."}},
    {"update_available", {"发现新版本", "Update available", "新しいバージョンがあります", "새 버전 사용 가능"}},
    {"update_available_message",
     {"当前版本：V{current}\n最新版本：V{latest}\n\n更新说明：\n{notes}\n\n是否立即下载并安装？",
      "Current version: V{current}\nLatest version: V{latest}\n\nWhat's new:\n{notes}\n\nDownload and install now?",
      "現在のバージョン: V{current}\n最新バージョン: "
      "V{latest}\n\n更新内容:\n{notes}\n\n今すぐダウンロードしてインストールしますか？",
      "현재 버전: V{current}\n최신 버전: V{latest}\n\n업데이트 내용:\n{notes}\n\n지금 다운로드하여 설치할까요?"}},
    {"update_notes_unavailable",
     {"暂无更新说明。", "No release notes are available.", "更新内容はありません。", "업데이트 안내가 없습니다."}},
    {"downloading_update",
     {"正在下载 V{version}：{progress}", "Downloading V{version}: {progress}",
      "V{version} をダウンロード中: {progress}", "V{version} 다운로드 중: {progress}"}},
    {"update_check_failed",
     {"检查更新失败", "Unable to check for updates", "更新を確認できませんでした", "업데이트를 확인할 수 없습니다"}},
    {"update_download_failed",
     {"下载安装包失败", "Unable to download the installer", "インストーラーをダウンロードできませんでした",
      "설치 프로그램을 다운로드할 수 없습니다"}},
    {"update_install_failed",
     {"无法启动安装程序", "Unable to start the installer", "インストーラーを開始できませんでした",
      "설치 프로그램을 시작할 수 없습니다"}},
    {"starting_update_installer",
     {"安装程序即将启动，应用将关闭。", "Starting the installer. The app will close.",
      "インストーラーを開始します。アプリは終了します。", "설치 프로그램을 시작합니다. 앱이 종료됩니다."}},
}};

// Compares each pair of keys once, treating the two tables as one list, and never a key with
// itself because `j` stays below `i`. The work grows with the square of the row count, 100 rows
// making 4950 comparisons, but the compiler does it: the only call is in the static_assert below.
constexpr bool keys_distinct() {
    for (std::size_t i = 0; i < std::size(kAppTextRows) + kUpdateTextRows.size(); ++i)
        for (std::size_t j = 0; j < i; ++j) {
            // Maps a position in the joined list to its key: if the general table had 100 rows,
            // position 99 would be its last row and position 100 the first update row.
            auto key = [](std::size_t n) {
                // The subtraction is reached only when `n` is at least the general table's size.
                // For a smaller `n` the unsigned result would wrap to a huge index.
                return n < std::size(kAppTextRows) ? kAppTextRows[n].key
                                                   : kUpdateTextRows[n - std::size(kAppTextRows)].key;
            };
            if (key(i) == key(j)) return false;
        }
    return true;
}
// find_template stops at the first match, so a repeated key would leave the later row unreachable,
// and a repeat across the tables would hide the update text behind the general one. The message
// does not say which key it is; look at the rows added last.
static_assert(keys_distinct(), "a key is listed twice");

// Linear search for an exact, case-sensitive match. The pointer refers into the caller's table,
// not to a copy, so it is valid as long as that table is. Null means not found and must be tested
// before use.
const TextRow* find_row(std::span<const TextRow> rows, std::string_view key) {
    // The loop variable must stay a reference: with a copy, the returned address would point at a
    // local that is gone after the return.
    for (const auto& row : rows)
        if (row.key == key) return &row;
    return nullptr;
}

}  // namespace

// A view of the general table, so the row count can change without changing this type. The span
// does not own the rows, which have static storage. constinit makes the compiler refuse an
// initializer that would need code at start-up, so the texts are readable even while other static
// objects are being constructed.
constinit const std::span<const TextRow> kAppText = kAppTextRows;
// A copy of the whole array rather than a view. find_template searches this copy while
// keys_distinct reads the table above, and both hold the same rows.
constinit const std::array<TextRow, 11> kUpdateText = kUpdateTextRows;

// Returns the raw template with its placeholders still in it. An unknown key gives nullopt here,
// while translate raises for it. The view refers to constant table text, so it may be kept after
// the call.
std::optional<std::string_view> find_template(std::optional<std::string_view> language, std::string_view key) {
    const TextRow* row = find_row(kAppText, key);
    // Since keys are distinct across both tables, the search order affects only the speed, not the
    // result.
    if (!row) row = find_row(kUpdateText, key);
    // Must come before the access below, as a miss in both tables leaves `row` null.
    if (!row) return std::nullopt;
    // The numbering of language_index and the order of the texts in the rows have to agree:
    // position 1 of "analysis_failed" is "Analysis failed". A further language needs a text in
    // each row of both tables, since a row left without one would still compile and give an empty
    // text.
    return row->templates[language_index(language)];
}

// The returned string owns its characters. With English chosen, the key "left_out_more" and a
// count of 3, the template "and {count} more" becomes "and 3 more".
std::string translate(std::optional<std::string_view> language, std::string_view key,
                      std::span<const NamedValue> values) {
    const auto text_template = find_template(language, key);
    // Raising makes a misspelled key show up at once instead of as blank text in the window, and
    // the message quotes it. The test also guards the dereference that follows.
    if (!text_template) throw std::out_of_range("unknown window text key: " + std::string(key));
    // fill_template is not told the language, so whatever differs between languages has to be in
    // the template itself.
    return fill_template(*text_template, values);
}

// Lets a call list its values in braces. The list's backing array lives until the end of the
// calling expression, long enough for the span made from it.
std::string translate(std::optional<std::string_view> language, std::string_view key,
                      std::initializer_list<NamedValue> values) {
    // Building the span explicitly selects the overload above; passing `values` on unchanged would
    // call this one again without end. An empty list gives an empty span, which suits texts
    // without placeholders such as "all_local".
    return translate(language, key, std::span<const NamedValue>(values.begin(), values.size()));
}

}  // namespace tolvane
