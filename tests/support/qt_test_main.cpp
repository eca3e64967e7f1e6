// GoogleTest main for tests that need the window library's Qt side:
// Qt's offscreen platform unless another is asked for. Built also with the
// program's settings, for the tests of the program's window.
#include "Forms.h"
#ifdef PORTLOTSE_PROGRAM_SETTINGS
#include "ProgramSettings.h"
#endif

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
#ifdef PORTLOTSE_PROGRAM_SETTINGS
    ApplyProgramSettings();
#endif
    WidgetSet();
    int result = RUN_ALL_TESTS();
    Application->Finalize();
    return result;
}
