/*
 * Runs the sound server script with one action and reports success only for a normal exit with
 * code 0 within 30 seconds.
 */
#include "support/TestSoundServer.h"

#include <QProcess>
#include <QString>

namespace {
bool run(const char* action) {
    QProcess script;
    script.start(QStringLiteral("bash"),
                 {QStringLiteral(PARLAVINETTO_SOURCE_DIR "/scripts/test-sound-server.sh"),
                  QString::fromLatin1(action)});
    // The wait comes first, because the exit status means something only once the script has
    // ended.
    return script.waitForFinished(30000) && script.exitStatus() == QProcess::NormalExit &&
           script.exitCode() == 0;
}
} // namespace

namespace TestSoundServer {

bool stop() {
    return run("stop");
}

bool start() {
    return run("start");
}

} // namespace TestSoundServer
