// Test entry point. Every test process gets a home of its own (HOME and the XDG folders under a
// temporary folder), so that user defaults, the Documents folder and the support folder of one
// test never leak into another, and no address in it reaches the network. The application object
// exists for the whole run.

#include "support/TestEnvironment.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// Under AddressSanitizer, one allocation larger than any test needs is an error at once: a test
// of input whose header announces gigabytes fails there instead of filling the machine's memory.
extern "C" const char* __asan_default_options() {
    return "max_allocation_size_mb=2048";
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();
    }
    QTemporaryDir home;
    if (!home.isValid()) {
        return 2;
    }
    TestEnvironment::useHome(home.path());
    TestEnvironment::keepAddressesLocal();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("parlavinetto"));
    QApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
