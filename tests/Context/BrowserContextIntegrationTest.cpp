// The address of the page a real browser shows, read from its accessibility tree. Skips when
// Chromium is not installed.

#include "Context/AxManager.h"
#include "Context/ContextServices.h"
#include "Platform/linux/AccessibilityBrowserUrlSource.h"
#include "Platform/linux/AtspiAxBackend.h"
#include "Platform/linux/X11WindowList.h"
#include "Platform/linux/X11Workspace.h"
#include "support/TestEnvironment.h"

#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Serves one small page to every request.
class PageServer {
public:
    PageServer() {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    const QByteArray body =
                        "<!doctype html><html><head><title>Meeting notes</title></head>"
                        "<body><h1>Meeting notes</h1><p>Ada and Grace met.</p></body></html>";
                    socket->write(
                        "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                        QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    quint16 port() const { return server_.serverPort(); }

private:
    QTcpServer server_;
};

QString chromiumPath() {
    for (const char* candidate : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
        if (QFileInfo(QLatin1String(candidate)).isExecutable()) {
            return QLatin1String(candidate);
        }
    }
    return {};
}

TEST(BrowserAddressIntegrationTest, ChromiumGivesThePageAddressAndDomain) {
    const QString chromium = chromiumPath();
    if (chromium.isEmpty() || qEnvironmentVariableIsEmpty("DISPLAY")) {
        GTEST_SKIP() << "needs Chromium and the X display of the test session";
    }
    auto backend = std::make_shared<AtspiAxBackend>();
    setContextServices({std::make_shared<X11Workspace>(), backend, std::make_shared<X11WindowList>(),
                        std::make_shared<AccessibilityBrowserUrlSource>(backend)});
    PageServer server;
    const QString address = QStringLiteral("http://127.0.0.1:%1/notes/page.html?week=12").arg(server.port());

    QTemporaryDir profile;
    QProcess browser;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ACCESSIBILITY_ENABLED"), QStringLiteral("1"));
    browser.setProcessEnvironment(environment);
    browser.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    browser.start(chromium,
                  {QStringLiteral("--no-sandbox"), QStringLiteral("--user-data-dir=") + profile.path(),
                   QStringLiteral("--no-first-run"), QStringLiteral("--no-default-browser-check"),
                   QStringLiteral("--disable-gpu"), QStringLiteral("--password-store=basic"),
                   QStringLiteral("--force-renderer-accessibility"), QStringLiteral("--new-window"),
                   address});
    ASSERT_TRUE(browser.waitForStarted(10000));

    AxManager manager;
    std::optional<WorkspaceApplication> application;
    const bool found = TestEnvironment::waitUntil(
        [&] {
            application = manager.getWorkspaceApplication();
            // A window manager may keep a new window from taking the focus: hand it over.
            const auto front = sharedWorkspace()->frontmostApplication();
            if (!front || front->processIdentifier != browser.processId()) {
                QProcess::execute(QStringLiteral("xdotool"),
                                  {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                   QStringLiteral("--pid"), QString::number(browser.processId()),
                                   QStringLiteral("windowactivate")});
            }
            return application && application->url == address;
        },
        60s);

    browser.terminate();
    if (!browser.waitForFinished(10000)) {
        browser.kill();
        browser.waitForFinished(5000);
    }
    setContextServices({});

    ASSERT_TRUE(found) << "last seen: " << (application ? application->name.toStdString() : "nothing") << " "
                       << (application && application->url ? application->url->toStdString() : "no address");
    EXPECT_EQ(application->domain, QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(application->name.isEmpty());
}

} // namespace
