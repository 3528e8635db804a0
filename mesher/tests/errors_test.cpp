/*
 * Errors are built by hand and their printed text is compared character by character, including
 * the leading line break and the directory cut from the file name.
 */
#include "mesher/errors.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

std::string Printed(const trimora::gen_error &e) {
    std::ostringstream os;
    e.print(os);
    return os.str();
}

TEST(errors, PrintThemselves) {
    EXPECT_EQ(Printed(trimora::input_error("bad contour data - nothing read", " ")),
              "\nbad contour data - nothing read\n ");
    EXPECT_EQ(Printed(trimora::internal_error("impossible point reached", "/x/y/surface.cpp", 53)),
              "\nimpossible point reached\nfile: surface.cpp, line: 53");
    EXPECT_EQ(Printed(trimora::internal_error("assertion failed", "linear.cpp", 7, "interval_number > 0")),
              "\nassertion failed\ninterval_number > 0\nfile: linear.cpp, line: 7");
    trimora::bad_element_error bad("bad element found", "triangle.cpp", 9, "!is_deleted()", "DUMP");
    // The caller is added after the failing place and printed behind it on the same line; what()
    // still gives the short message alone.
    bad.add_caller("block_t.cpp", 12);
    EXPECT_EQ(Printed(bad), "\nbad element found\nDUMP\n!is_deleted()\nfile: triangle.cpp, line: 9 "
                            "called from file: block_t.cpp, line: 12");
    EXPECT_STREQ(bad.what(), "bad element found");
}

}  // namespace
