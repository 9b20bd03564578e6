// main() of every test program: GoogleTest's, except that a run in which
// no test passed, none failed and some skipped (a test suite whose every
// test needs what is not installed) exits with 77, which ctest counts as
// skipped: ctest runs each suite in a process of its own
// (tests/GTestSuites.cmake).
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
    if (result == 0 && run.successful_test_count() == 0 && run.skipped_test_count() > 0)
        return 77;
    return result;
}
