// The names a download makes in the updates folder, and the only ones it removes there.
#include "update/installer_name.hpp"

#include <gtest/gtest.h>

#include "common/errors.hpp"

namespace tolvane {
namespace {

// The name is built from the parsed numbers, not from the text given: outer spaces and a leading
// "v" go, and each number loses its leading zeros but keeps a lone 0, so "09.00.001" becomes
// 9.0.1. Two numbers are not enough and raise an UpdateError.
TEST(InstallerName, IsTheVersionsNumbersWithoutLeadingZeros) {
    const struct {
        const char* version;
        const char* name;
    } cases[] = {
        {"1.4.0", "Tolvane_CAN_Setup_1.4.0.exe"},
        {"09.00.001", "Tolvane_CAN_Setup_9.0.1.exe"},
        {"000.010.0", "Tolvane_CAN_Setup_0.10.0.exe"},
        {" v2.0.10 ", "Tolvane_CAN_Setup_2.0.10.exe"},
    };
    for (const auto& c : cases) EXPECT_EQ(installer_file_name(c.version), c.name) << c.version;
    EXPECT_THROW(installer_file_name("1.4"), UpdateError);
}

TEST(InstallerName, FitsAFileNameWithItsTemporarySuffix) {
    // "Tolvane_CAN_Setup_" (18) + version + ".exe" (4) + ".<16 hex>.part" (22) <= 255
    EXPECT_TRUE(installer_name_fits("1.0." + std::string(207, '9')));
    EXPECT_FALSE(installer_name_fits("1.0." + std::string(208, '9')));
    // The 5000 zeros vanish before the length is taken, leaving "1.0.9".
    EXPECT_TRUE(installer_name_fits("1.0." + std::string(5000, '0') + "9")) << "leading zeros are not in the name";
}

TEST(InstallerName, OnlyTheDownloadsOwnTemporaryNamesAreRecognised) {
    // Accepted are three numbers, zeros in front allowed, with either 16 lowercase hex digits
    // before ".part" or none.
    for (const char* name : {
             "Tolvane_CAN_Setup_1.4.0.exe.0123456789abcdef.part", "Tolvane_CAN_Setup_9.0.1.exe.ffffffffffffffff.part",
             "Tolvane_CAN_Setup_09.00.001.exe.0000000000000000.part",  // an older download's
             "Tolvane_CAN_Setup_1.4.0.exe.part",                       // the older name
         })
        EXPECT_TRUE(is_download_temporary_name(name)) << name;
    // Near misses, all to be left alone: a foreign or differently cased prefix, two or four
    // numbers, a "v" or "-beta", capital hex digits, 15 or 17 of them, and a missing or doubled
    // ".part".
    for (const char* name : {
             "firefox_setup.exe.part",
             "Setup.exe.0123456789abcdef.part",
             "Other_Setup_1.4.0.exe.part",
             "tolvane_can_setup_1.4.0.exe.part",
             "Tolvane_CAN_Setup_.exe.part",
             "Tolvane_CAN_Setup_1.4.exe.part",
             "Tolvane_CAN_Setup_1.4.0.1.exe.part",
             "Tolvane_CAN_Setup_1.4.0-beta.exe.part",
             "Tolvane_CAN_Setup_v1.4.0.exe.part",
             "Tolvane_CAN_Setup_1.4.0.exe",
             "Tolvane_CAN_Setup_1.4.0.msi.part",
             "Tolvane_CAN_Setup_1.4.0.exe.0123456789ABCDEF.part",
             "Tolvane_CAN_Setup_1.4.0.exe.0123456789abcde.part",
             "Tolvane_CAN_Setup_1.4.0.exe.0123456789abcdef0.part",
             "Tolvane_CAN_Setup_1.4.0.exe.0123456789abcdef.part.part",
             "Tolvane_CAN_Setup_1.4.0.exe.0123456789abcdef",
             "Tolvane_CAN_Setup_1.4.0.exe0123456789abcdef.part",
             "Tolvane_CAN_Setup_1.4.0.0123456789abcdef.part",
             "Tolvane_CAN_Setup_1..4.0.exe.part",
             "Tolvane_CAN_Setup_1.4.0 .exe.part",
         })
        EXPECT_FALSE(is_download_temporary_name(name)) << name;
}

}  // namespace
}  // namespace tolvane
