// Paths in the file system: the temporary path's directory, GUID and extension.
#include <gtest/gtest.h>

#include "frame/paths.h"
#include "sys.h"
#include "sys_plain.h"

using namespace ov;

TEST(TempFilePath, DirectoryGuidAndExtension) {
    sys::plain_set_temp_path("C:\\Temp\\");
    std::string blank = temp_file_path("  ");
    EXPECT_EQ(blank.rfind("C:\\Temp\\{", 0), 0u);
    EXPECT_EQ(blank.size(), 8u + 38u);
    EXPECT_EQ(blank.back(), '}');
    std::string log = temp_file_path(".log");
    EXPECT_EQ(log.substr(8 + 38), "..log");
    EXPECT_EQ(temp_file_path(" txt").substr(8 + 38), ". txt");  // not trimmed
    // Only the directory part of the answer is kept.
    sys::plain_set_temp_path("C:\\Temp\\junk");
    EXPECT_EQ(temp_file_path("").rfind("C:\\Temp\\{", 0), 0u);
    sys::plain_set_temp_path("/tmp/");
}
