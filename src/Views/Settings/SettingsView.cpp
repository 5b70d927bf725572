/*
 * Puts a sidebar of tabs beside a titled detail area that holds one page at a time. The selection
 * drives it all: a row switched on writes its id there, the selection's signal calls
 * showSelectedPage, and that checks the matching row and replaces the page. Pages that are given
 * the selection can change tabs by the same route. Pages are built anew on each switch, so what a
 * page keeps in itself, such as the draft of a text replacement, goes with it.
 */
#include "Views/Settings/SettingsView.h"

#include "Views/Kit/ElidedLabel.h"
#include "Views/Kit/KitColors.h"
#include "Views/Kit/SettingsLabel.h"
#include "Views/Kit/SettingsScrollView.h"
#include "Views/Kit/SymbolView.h"
#include "Views/Settings/AboutView.h"
#include "Views/Settings/AudioView.h"
#include "Views/Settings/ConfigurationView.h"
#include "Views/Settings/ModelsTabPage.h"
#include "Views/Settings/ModesTabPage.h"
#include "Views/Settings/ReplacementsView.h"
#include "Views/Settings/VocabularyView.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int sidebarWidth = 250;

} // namespace

SettingsView::SettingsView(SettingsContext context, QWidget* parent)
    : QWidget(parent), context_(std::move(context)), pageButtons_(new QButtonGroup(this)),
      title_(new ElidedLabel), detail_(new QVBoxLayout) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Must come before showSelectedPage, which goes through the rows that sidebar() collects.
    layout->addWidget(sidebar());
    auto* separator = new QFrame;
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Plain);
    QPalette lineColors = separator->palette();
    lineColors.setColor(QPalette::WindowText, KitColors::textAt(lineColors, 0.15));
    separator->setPalette(lineColors);
    layout->addWidget(separator);

    QFont titleFont = title_->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.35);
    titleFont.setBold(true);
    title_->setFont(titleFont);
    // A long mode's name ends in "…" rather than widening the window; the whole of it is the tooltip.
    title_->setElideMode(Qt::ElideRight);
    title_->setContentsMargins(20, 14, 20, 6);
    detail_->setContentsMargins(0, 0, 0, 0);
    detail_->setSpacing(0);
    detail_->addWidget(title_);
    auto* detail = new QWidget;
    // The layout was created without a parent; from here the detail widget owns it.
    detail->setLayout(detail_);
    layout->addWidget(detail, 1);

    connect(&selection_, &SettingsSelection::selectedTabIDChanged, this, &SettingsView::showSelectedPage);
    // Nothing has changed yet to send the signal, so the first page is built by a direct call.
    showSelectedPage();
}

QWidget* SettingsView::sidebar() {
    auto* sidebar = new QWidget;
    sidebar->setFixedWidth(sidebarWidth);
    auto* layout = new QVBoxLayout(sidebar);
    layout->setContentsMargins(8, 24, 8, 0);
    layout->setSpacing(2);
    const auto addPage = [&](const SettingsViewTab& tab) {
        auto* row = new SettingsLabel(tab.name, tab.icon, false);
        // The id travels with the row as a property; sidebarRow and showSelectedPage find rows by
        // it, not by their position.
        row->setProperty("tabID", tab.id);
        // A button group is exclusive by default, so checking one row unchecks the one before.
        pageButtons_->addButton(row);
        rows_ << row;
        layout->addWidget(row);
        // Toggled, not clicked: assistive technologies switch a checkable row without a click.
        connect(row, &QAbstractButton::toggled, this, [this, id = tab.id](bool selected) {
            // The row being switched off emits toggled as well; acting on that would select the
            // tab just left.
            if (selected) {
                selection_.setSelectedTabID(id);
            }
        });
    };
    addPage(SettingsViewTab::modes());
    addPage(SettingsViewTab::models());
    addPage(SettingsViewTab::replacements());
    addPage(SettingsViewTab::vocabulary());
    layout->addSpacing(6);
    addPage(SettingsViewTab::configuration());
    addPage(SettingsViewTab::audio());
    layout->addSpacing(6);
    const SettingsViewTab& history = SettingsViewTab::history();
    // The history row stays out of the button group because it opens a window instead of a page: a
    // click on it leaves the current tab checked. It still joins rows_, so sidebarRow can find it.
    auto* historyRow = new SettingsLabel(history.name, history.icon, true);
    historyRow->setProperty("tabID", history.id);
    rows_ << historyRow;
    layout->addWidget(historyRow);
    connect(historyRow, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function throws, so without a callback the row does nothing.
        if (context_.openRecordingHistory) {
            context_.openRecordingHistory();
        }
    });
    addPage(SettingsViewTab::about());
    layout->addStretch(1);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(12, 12, 12, 12);
    footer->setSpacing(4);
    auto* icon = new SymbolView(QStringLiteral("ApplicationIcon"), 20);
    icon->setColorRole(QPalette::WindowText);
    footer->addStretch(1);
    footer->addWidget(icon);
    footer->addWidget(new QLabel(QStringLiteral("parlavinetto")));
    footer->addStretch(1);
    layout->addLayout(footer);
    return sidebar;
}

// Gives null for an id that no row carries.
SettingsLabel* SettingsView::sidebarRow(const QString& id) const {
    for (SettingsLabel* row : rows_) {
        if (row->property("tabID").toString() == id) {
            return row;
        }
    }
    return nullptr;
}

QSize SettingsView::minimumSizeHint() const {
    // The larger value counts in each direction: a layout asking for 600 by 300 gives 600 by 420.
    return QWidget::minimumSizeHint().expandedTo(QSize(560, 420));
}

QString SettingsView::title() const {
    return title_->fullText();
}

// Returns a new page without a parent; showSelectedPage hands it to the detail layout. The modes
// tab has no test of its own: its id, like an unknown one, falls through to the last line.
QWidget* SettingsView::makePage(const QString& id) {
    if (id == SettingsViewTab::models().id) {
        return makeModelsTabPage(context_, selection_);
    }
    if (id == SettingsViewTab::replacements().id) {
        return new ReplacementsView(context_.settingsManager);
    }
    if (id == SettingsViewTab::vocabulary().id) {
        return new VocabularyView(context_.settingsManager);
    }
    if (id == SettingsViewTab::configuration().id) {
        return new ConfigurationView(context_);
    }
    if (id == SettingsViewTab::audio().id) {
        return new AudioView(context_.audioManager);
    }
    if (id == SettingsViewTab::about().id) {
        return new SettingsScrollView(new AboutView(context_.desktop));
    }
    return makeModesTabPage(context_, selection_);
}

void SettingsView::showSelectedPage() {
    const SettingsViewTab& tab = selection_.selectedTab();
    title_->setFullText(tab.name);
    for (SettingsLabel* row : std::as_const(rows_)) {
        // Rows that open a window have no page and so are not given a checked state.
        if (!row->opensWindow()) {
            row->setChecked(row->property("tabID").toString() == tab.id);
        }
    }
    if (page_) {
        // Hidden at once so that old and new page do not show together, but deleted later: the
        // switch may come from a control on the old page, whose code is then still running.
        page_->hide();
        page_->deleteLater();
    }
    page_ = makePage(tab.id);
    // A page that names itself (the model library names the kind it lists) replaces the tab's name.
    if (!page_->windowTitle().isEmpty()) {
        title_->setFullText(page_->windowTitle());
    }
    // Later changes of the page's own title, as when a page switches what it lists, reach the
    // heading too.
    connect(page_, &QWidget::windowTitleChanged, title_, &ElidedLabel::setFullText);
    // The stretch gives the page the height left under the title.
    detail_->addWidget(page_, 1);
}
