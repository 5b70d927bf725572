#pragma once

// The content of the settings window: a sidebar of tabs (Modes, AI Models, Text Replacements,
// Vocabulary, Configuration, Audio, Recording History, About) and the page of the selected tab
// under its title. A page is made when its tab is selected and gives way to the next one, so
// what is typed on a page lasts while the page is shown. "Recording History" opens the history
// window and changes neither the selection nor the page. Main thread.

#include "Views/Kit/SettingsSelection.h"
#include "Views/Settings/SettingsContext.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class ElidedLabel;
class QButtonGroup;
class QVBoxLayout;
class SettingsLabel;

class SettingsView : public QWidget {
    Q_OBJECT
public:
    explicit SettingsView(SettingsContext context, QWidget* parent = nullptr);

    SettingsSelection& selection() { return selection_; }
    // The title over the page: the selected tab's name.
    QString title() const;
    // 560 by 420 at least, and wider where the page shown needs it (its controls stay in reach).
    QSize minimumSizeHint() const override;
    QWidget* page() const { return page_; }
    // The sidebar's rows, top to bottom, by tab id ("history" included).
    QList<SettingsLabel*> sidebarRows() const { return rows_; }
    SettingsLabel* sidebarRow(const QString& id) const;

private:
    QWidget* sidebar();
    QWidget* makePage(const QString& id);
    void showSelectedPage();

    SettingsContext context_;
    SettingsSelection selection_;
    QList<SettingsLabel*> rows_;
    QButtonGroup* pageButtons_;
    ElidedLabel* title_;
    QVBoxLayout* detail_;
    QPointer<QWidget> page_;
};
