#pragma once

// The "About" page: the application's icon, then the version of this build, the makers' name and
// the links to their pages. The links are settings (empty by default: a link without an address,
// or with one that is not a web address, is left out) and open in the browser.

#include "Platform/UserDefaults.h"
#include "Views/Kit/DesktopActions.h"

#include <QUrl>
#include <QWidget>

class AboutView : public QWidget {
    Q_OBJECT
public:
    inline static const DefaultsKey<QString> websiteAddress{"aboutWebsiteAddress", QString()};
    inline static const DefaultsKey<QString> communityAddress{"aboutCommunityAddress", QString()};
    inline static const DefaultsKey<QString> socialProfileAddress{"aboutSocialProfileAddress", QString()};
    inline static const DefaultsKey<QString> roadmapAddress{"aboutRoadmapAddress", QString()};

    struct Row {
        QString label;
        QString value;
        QUrl address; // empty for a plain text
    };

    // `version` is the build's when none is given.
    explicit AboutView(DesktopActions desktop, const QString& version = {}, QWidget* parent = nullptr);

    // The rows shown, top to bottom.
    static std::vector<Row> rows(const QString& version);

private:
    DesktopActions desktop_;
};
