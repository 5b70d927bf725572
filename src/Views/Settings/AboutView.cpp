/*
 * Builds the About page in two stages: a static method turns the version and the link settings
 * into a list of plain rows, and the constructor makes a widget of each. An empty address is what
 * marks a row as plain text; the others become flat buttons that open their address through the
 * desktop actions. The settings are read once, while the page is built, so a later change does not
 * reach a page that already exists.
 */
#include "Views/Settings/AboutView.h"

#include "App/BundleInfo.h"
#include "Views/Kit/SettingsGroup.h"
#include "Views/Kit/SettingsRow.h"
#include "Views/Kit/SymbolView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {

// Strict parsing refuses malformed text instead of repairing it. A bare host name without a scheme
// is parsed as a path, so it has no host and is refused too. The scheme may be typed in capitals,
// because QUrl lowers it.
std::optional<QUrl> webAddress(const QString& text) {
    const QUrl address(text, QUrl::StrictMode);
    if (text.isEmpty() || !address.isValid() || address.host().isEmpty() ||
        (address.scheme() != u"http" && address.scheme() != u"https")) {
        return std::nullopt;
    }
    return address;
}

// Works on its own copy of the address. Other query items are kept, and a source that is already
// there is not replaced.
QUrl withSource(QUrl address) {
    QUrlQuery query(address);
    if (!query.hasQueryItem(QStringLiteral("utm_source"))) {
        query.addQueryItem(QStringLiteral("utm_source"), QStringLiteral("linux-app"));
        address.setQuery(query);
    }
    return address;
}

// Takes the last non-empty part of the path: "/name/" and "/@name" both give "@name". With no path
// to speak of, the host stands in.
QString accountName(const QUrl& profile) {
    const QString last = profile.path().section(u'/', -1, -1, QString::SectionSkipEmpty);
    if (last.isEmpty()) {
        return profile.host();
    }
    return last.startsWith(u'@') ? last : QStringLiteral("@") + last;
}

} // namespace

std::vector<AboutView::Row> AboutView::rows(const QString& version) {
    std::vector<Row> rows{{QStringLiteral("Version"), QStringLiteral("v") + version, {}},
                          {QStringLiteral("Company"), QStringLiteral("The parlavinetto authors"), {}}};
    if (const auto site = webAddress(websiteAddress.read())) {
        // The text is the bare host; the added query item is only in the address that is opened.
        rows.push_back({QStringLiteral("Website"), site->host(), withSource(*site)});
    }
    if (const auto community = webAddress(communityAddress.read())) {
        rows.push_back({QStringLiteral("Discord"), QStringLiteral("Join now"), *community});
    }
    if (const auto profile = webAddress(socialProfileAddress.read())) {
        rows.push_back({QStringLiteral("Twitter / X"), accountName(*profile), *profile});
    }
    if (const auto roadmap = webAddress(roadmapAddress.read())) {
        rows.push_back({QStringLiteral("Roadmap"), QStringLiteral("Roadmap & Feature Requests"), *roadmap});
    }
    return rows;
}

AboutView::AboutView(DesktopActions desktop, const QString& version, QWidget* parent)
    : QWidget(parent), desktop_(std::move(desktop)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* icon = new SymbolView(QStringLiteral("ApplicationIcon"), 64);
    icon->setColorRole(QPalette::WindowText);
    icon->setAccessibleName(QStringLiteral("parlavinetto"));
    auto* header = new QHBoxLayout;
    header->addStretch(1);
    header->addWidget(icon);
    header->addStretch(1);
    layout->addLayout(header);

    auto* group = new SettingsGroup(QString());
    const std::vector<Row> shown =
        rows(version.isEmpty() ? BundleInfo::main().releaseVersionNumber() : version);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const Row& row = shown[i];
        if (i > 0) {
            group->addDivider();
        }
        QWidget* value = nullptr;
        if (row.address.isEmpty()) {
            value = SettingsRow::label(row.value);
        } else {
            // An "&" in a button's text would be a mnemonic.
            auto* link = new QPushButton(QString(row.value).replace(u'&', QStringLiteral("&&")));
            // Uses the undoubled text, so that assistive tools do not read out "&&".
            link->setAccessibleName(row.value);
            link->setFlat(true);
            // Without the style's minimum button width and padding, so a short link ends where
            // the plain values end.
            link->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; }"));
            link->setCursor(Qt::PointingHandCursor);
            link->setToolTip(row.address.toString());
            QPalette colors = link->palette();
            // The link colour is taken from the page's palette once, at construction.
            colors.setColor(QPalette::ButtonText, palette().color(QPalette::Link));
            link->setPalette(colors);
            connect(link, &QPushButton::clicked, this,
                    [this, address = row.address] { desktop_.openUrl(address); });
            value = link;
        }
        group->addRow(SettingsRow::make({SettingsRow::label(row.label), SettingsRow::flexibleSpace, value}));
    }
    layout->addWidget(group);
}
