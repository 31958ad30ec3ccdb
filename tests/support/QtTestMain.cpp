// Test entry: GoogleTest inside a QApplication, so widget tests can create windows and send
// real events (offscreen platform unless the caller chose another).
#include <QApplication>
#include <gtest/gtest.h>

// No leak report at exit: Qt keeps process-wide objects to the end, and the leak tracer cannot
// stop the threads some tests leave behind (it crashes at exit). Set here rather than through
// ctest, whose property lists would split a second variable off. Weak, so a test program that
// needs more options defines its own.
extern "C" __attribute__((weak)) const char *__asan_default_options() { return "detect_leaks=0"; }

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
