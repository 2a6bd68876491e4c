// The system's error numbers read as the causes the window has words for, and a failing call
// carries its cause beside the command line's text.
#include "common/system_cause.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>
#include <string_view>

#include "common/errors.hpp"
#include "common/file_io.hpp"
#include "common/platform/system_cause_of.hpp"
#include "temp_dir.hpp"

#ifdef _WIN32
#include <windows.h>

#include "common/platform/system_error_text.hpp"
#endif

namespace tolvane {
namespace {

// Several errno values may share one cause: EACCES and EPERM both give permission_denied, EMFILE
// and ENFILE both give too_many_open_files. EINVAL and 0 pin the fallback, so a number without a
// specific cause yields other rather than failing. The EDQUOT row is guarded because a platform
// need not define that macro.
TEST(SystemCause, CommonErrnoValuesHaveTheirOwnCause) {
    const struct {
        int error_number;
        SystemCause cause;
    } cases[] = {
        {ENOSPC, SystemCause::no_space},
#ifdef EDQUOT
        {EDQUOT, SystemCause::quota_exceeded},
#endif
        {EACCES, SystemCause::permission_denied},
        {EPERM, SystemCause::permission_denied},
        {EROFS, SystemCause::read_only},
        {EISDIR, SystemCause::is_a_folder},
        {ENOTDIR, SystemCause::not_a_folder},
        {ENOENT, SystemCause::not_found},
        {EEXIST, SystemCause::already_exists},
        {EBUSY, SystemCause::in_use},
        {EMFILE, SystemCause::too_many_open_files},
        {ENFILE, SystemCause::too_many_open_files},
        {EFBIG, SystemCause::file_too_large},
        {ENAMETOOLONG, SystemCause::name_too_long},
        {ESPIPE, SystemCause::not_seekable},
        {EIO, SystemCause::device_error},
        {ENOMEM, SystemCause::out_of_memory},
        {EINVAL, SystemCause::other},
        {0, SystemCause::other},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so the streamed number is what tells the
    // failing row apart.
    for (const auto& c : cases) EXPECT_EQ(platform::cause_of_errno(c.error_number), c.cause) << c.error_number;
}

TEST(SystemCause, EveryCauseHasAKeyOfItsOwn) {
    std::set<std::string_view> keys;
    for (const SystemCause cause : kSystemCauses) {
        // The set stores views, not copies, so the text behind each key has to outlive the loop.
        const std::string_view key = system_cause_key(cause);
        EXPECT_TRUE(key.starts_with("cause_")) << key;
        // insert reports false in second when the key is already present, so two causes sharing a
        // key fail at the later one.
        EXPECT_TRUE(keys.insert(key).second) << key;
    }
}

// The message stays the command line's; the meaning holds the cause, the path and the system's text.
TEST(SystemCause, AFailedOpenCarriesItsCauseBesideTheMessage) {
    test::TempDir dir;
    const std::string missing = dir.file("gone.dbc");
    try {
        open_file(missing, "rb");
        // FAIL returns from the test; without it, an open that succeeds would skip the handler and
        // pass with nothing checked.
        FAIL() << "a missing file was opened";
    } catch (const FileNotFoundError& error) {
        EXPECT_EQ(std::string(error.what()), errno_text(ENOENT) + ": '" + missing + "'");
        const KeyedText* meaning = error.meaning();
        // The ASSERT forms stop the test here, before a null meaning or a short argument list is
        // dereferenced below.
        ASSERT_NE(meaning, nullptr);
        EXPECT_EQ(meaning->key, kSystemFailureKey);
        ASSERT_EQ(meaning->arguments.size(), 3u);
        // Argument 0 is a nested phrase with its own key, while arguments 1 and 2 carry plain
        // text: the path, then the system's wording.
        ASSERT_NE(meaning->arguments[0].phrase, nullptr);
        EXPECT_EQ(meaning->arguments[0].phrase->key, "cause_not_found");
        EXPECT_EQ(meaning->arguments[1].text, missing);
        EXPECT_EQ(meaning->arguments[2].text, errno_text(ENOENT));
    }
}

#ifdef _WIN32
TEST(SystemCause, CommonWindowsErrorsHaveTheirOwnCause) {
    const struct {
        unsigned long code;
        SystemCause cause;
    } cases[] = {
        {ERROR_DISK_FULL, SystemCause::no_space},
        {ERROR_HANDLE_DISK_FULL, SystemCause::no_space},
        {1295, SystemCause::quota_exceeded},  // ERROR_DISK_QUOTA_EXCEEDED
        {ERROR_ACCESS_DENIED, SystemCause::permission_denied},
        {ERROR_WRITE_PROTECT, SystemCause::read_only},
        {ERROR_FILE_NOT_FOUND, SystemCause::not_found},
        {ERROR_PATH_NOT_FOUND, SystemCause::not_found},
        {ERROR_SHARING_VIOLATION, SystemCause::in_use},
        {ERROR_TOO_MANY_OPEN_FILES, SystemCause::too_many_open_files},
        {ERROR_FILENAME_EXCED_RANGE, SystemCause::name_too_long},
        {ERROR_IO_DEVICE, SystemCause::device_error},
        {ERROR_BAD_EXE_FORMAT, SystemCause::other},
    };
    for (const auto& c : cases) {
        // Each code is checked twice: by the direct mapping here, then through the exception
        // thrown for the same code, so the two must agree.
        EXPECT_EQ(platform::cause_of_windows_error(c.code), c.cause) << c.code;
        try {
            platform::throw_windows_error(c.code, "C:\\r.html");
        } catch (const IoError& error) {
            ASSERT_NE(error.meaning(), nullptr);
            EXPECT_EQ(error.meaning()->arguments[0].phrase->key, system_cause_key(c.cause)) << c.code;
            // Only the prefix is compared, since the wording after it comes from the system.
            // ERROR_ACCESS_DENIED is 5, so its text must begin with "Windows 5: ".
            EXPECT_TRUE(error.meaning()->arguments[2].text.starts_with("Windows " + std::to_string(c.code) + ": "));
        }
    }
}
#endif

}  // namespace
}  // namespace tolvane
