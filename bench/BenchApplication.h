#pragma once

// The Qt application object of the benchmark process, made by the first benchmark that needs
// one and kept for the whole run.

#include <QCoreApplication>

inline QCoreApplication& benchApplication() {
    static int argc = 1;
    static char name[] = "parlavinetto_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* application = QCoreApplication::instance() != nullptr
                                               ? QCoreApplication::instance()
                                               : new QCoreApplication(argc, argv);
    return *application;
}
