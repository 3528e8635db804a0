#include "geometry/model/DwComplete.h"
#include "geometry/model/tests/TestServices.h"

#include <gtest/gtest.h>

TEST(DwMain, Placeholder) {
    TestEditor editor;
    TestHub hub;
    DwgComplete doc(&editor, &hub);
    EXPECT_TRUE(doc.IsEmpty());
}
