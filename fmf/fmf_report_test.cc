// The diagnostic line: its two prefixes and the message table.
#include "fmf/fmf.h"

#include <gtest/gtest.h>

#include "tests/capture.h"

namespace {

// Sets the global program_name before the line is built and does not restore it, so the name stays
// in force after the call. Only the pointer is kept, so name must outlive later reports, as the
// string literals passed here do.
std::string reported(const char* name, std::int32_t rc, const char* operation, const char* what) {
    program_name = name;
    return capture_error([&] { report_error(rc, operation, what); });
}

struct ReportCase {
    std::int32_t rc;
    // The whole line, prefix and line end included, so a change in spacing also fails the
    // comparison.
    const char* expected;
};

// The last three codes have no entry in the message table and take its fallback text; -2 also
// shows that the code prints signed.
const ReportCase REPORT_CASES[] = {
    {2, "vorn (fmf_next) rc=2 (DosFindFirst): File not found\n"},
    {3, "vorn (fmf_next) rc=3 (DosFindFirst): Path not found \n"},
    {5, "vorn (fmf_next) rc=5 (DosFindFirst): Access denied\n"},
    {6, "vorn (fmf_next) rc=6 (DosFindFirst): Bad search handle\n"},
    {8, "vorn (fmf_next) rc=8 (DosFindFirst): Not enough memory for malloc\n"},
    {15, "vorn (fmf_next) rc=15 (DosFindFirst): Invalid drive specified\n"},
    {16, "vorn (fmf_next) rc=16 (DosFindFirst): Can't delete current directory\n"},
    {18, "vorn (fmf_next) rc=18 (DosFindFirst): File not found\n"},
    {26, "vorn (fmf_next) rc=26 (DosFindFirst): Invalid disk format\n"},
    {32, "vorn (fmf_next) rc=32 (DosFindFirst): Sharing violation\n"},
    {87, "vorn (fmf_next) rc=87 (DosFindFirst): Pgm error - parm\n"},
    {108, "vorn (fmf_next) rc=108 (DosFindFirst): Cannot access disk\n"},
    {111, "vorn (fmf_next) rc=111 (DosFindFirst): Pgm error - buffer size\n"},
    {113, "vorn (fmf_next) rc=113 (DosFindFirst): Out of search handles\n"},
    {206, "vorn (fmf_next) rc=206 (DosFindFirst): File name too big\n"},
    {95, "vorn (fmf_next) rc=95 (DosFindFirst): Unexpected error\n"},
    {112, "vorn (fmf_next) rc=112 (DosFindFirst): Unexpected error\n"},
    {-2, "vorn (fmf_next) rc=-2 (DosFindFirst): Unexpected error\n"},
};

TEST(ReportError, MessageTable) {
    for (const ReportCase& c : REPORT_CASES) {
        // Names the failing code, since every row is checked by the same statement.
        SCOPED_TRACE(c.rc);
        EXPECT_EQ(reported("vorn", c.rc, "fmf_next", "DosFindFirst"), c.expected);
    }
}

// With a null name the line starts at the parenthesis, without a leading space.
TEST(ReportError, WithoutProgramName) {
    EXPECT_EQ(reported(nullptr, 8, "fmf_init", "malloc of context"),
              "(fmf_init) rc=8 (malloc of context): Not enough memory for malloc\n");
    // The helper left the global null, which would otherwise carry over into tests run later in
    // this process.
    program_name = "vorn";
}

} // namespace
