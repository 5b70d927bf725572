#include "App/InstanceChannel.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

QString socketPath() {
    return QDir(TestEnvironment::home()).filePath(QStringLiteral("instance.socket"));
}

TEST(InstanceChannel, ArgumentsBecomeURLs) {
    const QStringList urls = InstanceChannel::argumentsAsURLs(
        {QStringLiteral("parlavinetto://record"), QStringLiteral("talk.wav"), QStringLiteral("/tmp/a b.wav"),
         QStringLiteral("../up/x.wav"), QString()},
        QStringLiteral("/home/user/work"));
    EXPECT_EQ(urls, (QStringList{QStringLiteral("parlavinetto://record"),
                                 QStringLiteral("file:///home/user/work/talk.wav"),
                                 QStringLiteral("file:///tmp/a%20b.wav"),
                                 QStringLiteral("file:///home/user/up/x.wav")}));
}

TEST(InstanceChannel, ASecondStartHandsItsArgumentsToTheFirst) {
    InstanceChannel running(socketPath());
    EXPECT_FALSE(running.sendToRunningInstance({QStringLiteral("x")}, 200)) << "nobody listens yet";
    ASSERT_TRUE(running.listen());
    EXPECT_EQ(QFileInfo(socketPath()).permissions() &
                  (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
              QFileDevice::Permissions());

    QStringList received;
    QObject::connect(&running, &InstanceChannel::received,
                     [&](const QStringList& arguments) { received = arguments; });
    // The second start blocks while it sends; the first answers from its event loop.
    std::thread second([] {
        InstanceChannel channel(socketPath());
        EXPECT_TRUE(channel.sendToRunningInstance(
            {QStringLiteral("parlavinetto://settings"), QStringLiteral("file:///tmp/x\ny.wav")}));
    });
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return !received.isEmpty(); }));
    second.join();
    EXPECT_EQ(received,
              (QStringList{QStringLiteral("parlavinetto://settings"), QStringLiteral("file:///tmp/xy.wav")}));
}

TEST(InstanceChannel, ASocketLeftBehindIsReplaced) {
    {
        QFile stale(socketPath());
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    InstanceChannel channel(socketPath());
    EXPECT_TRUE(channel.listen());
    InstanceChannel another(socketPath());
    EXPECT_FALSE(another.listen()) << "a live instance is never replaced";
}

} // namespace
