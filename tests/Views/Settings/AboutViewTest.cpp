// The about page's rows: the version of the build, and the makers' links, which are settings and
// left out when empty or not web addresses.

#include "Views/Settings/AboutView.h"

#include "support/TestEnvironment.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

// Joins each row into one "label: value" string, so a single list comparison checks the texts, the
// order and the absence of further rows.
QStringList labels(const std::vector<AboutView::Row>& rows) {
    QStringList texts;
    for (const auto& row : rows) {
        texts << row.label + QStringLiteral(": ") + row.value;
    }
    return texts;
}

TEST(AboutView, TheVersionIsTheBuildsAndTheLinksAreThereOnlyWithAnAddress) {
    // This has to come before the addresses are written below, since it checks the rows without
    // them.
    EXPECT_EQ(labels(AboutView::rows(QStringLiteral("1.2.3"))),
              (QStringList{"Version: v1.2.3", "Company: The parlavinetto authors"}))
        << "by default no link is shown";
    // The "v" is put in front without a look at the text, so a version that already has one shows
    // two.
    EXPECT_EQ(labels(AboutView::rows(QStringLiteral("v2"))).first(), QStringLiteral("Version: vv2"));

    // The website row shows just the host, while the path and query stay in the address behind it.
    // The profile row shows the last part of the path, without its closing slash.
    AboutView::websiteAddress.write(QStringLiteral("https://example.org/home?lang=en"));
    AboutView::communityAddress.write(QStringLiteral("javascript:alert(1)"));
    AboutView::socialProfileAddress.write(QStringLiteral("https://social.example/@makers/"));
    AboutView::roadmapAddress.write(QStringLiteral("not an address"));
    const auto rows = AboutView::rows(QStringLiteral("1.0"));
    EXPECT_EQ(labels(rows), (QStringList{"Version: v1.0", "Company: The parlavinetto authors",
                                         "Website: example.org", "Twitter / X: @makers"}));
    // Index 2 is the website, the first row after version and company. Its address gains a
    // utm_source parameter, and the lang parameter already there must survive.
    const QUrlQuery query(rows[2].address);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("utm_source")), QStringLiteral("linux-app"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("lang")), QStringLiteral("en"));
}

TEST(AboutView, ALinkOpensItsAddressInTheBrowser) {
    AboutView::roadmapAddress.write(QStringLiteral("https://roadmap.example/board"));
    // The page's callback writes to this list by reference, so the list is declared first and
    // outlives the page.
    QList<QUrl> opened;
    // The first callback stands in for a chooser that returns nothing; the second records the
    // address, so no browser starts.
    AboutView page({[](QWidget*, const QString&) { return std::optional<QString>(); },
                    [&](const QUrl& address) { opened << address; }},
                   QStringLiteral("1.0"));
    page.show();
    QPushButton* link = nullptr;
    for (QPushButton* button : page.findChildren<QPushButton*>()) {
        if (button->accessibleName() == QStringLiteral("Roadmap & Feature Requests")) {
            link = button;
        }
    }
    ASSERT_NE(link, nullptr);
    QTest::mouseClick(link, Qt::LeftButton);
    // The roadmap address arrives exactly as stored, and the one click opens it once.
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://roadmap.example/board"))});
}

} // namespace
