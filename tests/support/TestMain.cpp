// The main() of every test binary: one application object, the offscreen platform when none is set,
// and a fresh temporary HOME and XDG folders around each test.
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#ifdef ZUVO_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#include <clocale>
#include <cstdlib>

namespace zuvo::test {
void resetEnvironment();
void dropEnvironment();
}

namespace {

class FreshEnvironmentPerTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { zuvo::test::resetEnvironment(); }
    void OnTestEnd(const ::testing::TestInfo&) override { zuvo::test::dropEnvironment(); }
};

} // namespace

int main(int argc, char** argv)
{
    // CTest's discovery runs the binary without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    zuvo::test::resetEnvironment();
    TestApplication app(argc, argv);
    // The application object sets the user's locale; numbers in files never follow it.
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshEnvironmentPerTest);
    const int rc = RUN_ALL_TESTS();
    zuvo::test::dropEnvironment();
    return rc;
}
