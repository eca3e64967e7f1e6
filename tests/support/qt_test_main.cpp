// GoogleTest main for tests that need the window library's Qt side:
// Qt's offscreen platform unless another is asked for.
#include "Forms.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    Application->WidgetSet();
    int result = RUN_ALL_TESTS();
    Application->Finalize();
    return result;
}
