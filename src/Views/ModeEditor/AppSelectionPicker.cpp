/*
 * Fills a pop-up once from the workspace's applications and turns each choice into an addition to
 * the mode. Rows of the pop-up and elements of choices_ share one order, which is how choose finds
 * the name for an index.
 */
#include "Views/ModeEditor/AppSelectionPicker.h"

#include "Views/Kit/WheelNeedsFocus.h"
#include "Views/ModeEditor/ActivationEntries.h"
#include "Views/ModeEditor/ApplicationChoices.h"
#include "Views/ModeEditor/ModeWorkingCopy.h"

#include <QComboBox>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

constexpr QSize iconSize(16, 16);

// A name without an icon gets an empty one of the same size, so that every name starts in one
// column.
QIcon iconOrBlank(const QIcon& icon) {
    // An icon that is not null can still have nothing to draw at this size, so both are checked.
    if (!icon.isNull() && !icon.actualSize(iconSize).isEmpty()) {
        return icon;
    }
    QPixmap blank(iconSize);
    blank.fill(Qt::transparent);
    return QIcon(blank);
}

} // namespace

AppSelectionPicker::AppSelectionPicker(ModeWorkingCopy& mode, const std::shared_ptr<Workspace>& workspace,
                                       QWidget* parent)
    : QWidget(parent), mode_(mode),
      choices_(workspace ? applicationChoices(workspace->installedApplications())
                         : std::vector<InstalledApplication>()),
      popUp_(new QComboBox(this)) {
    WheelNeedsFocus::apply(popUp_);
    popUp_->setAccessibleName(tr("Application"));
    popUp_->setIconSize(iconSize);
    for (const InstalledApplication& application : choices_) {
        // A null workspace is not dereferenced here, because choices_ is then empty and the loop
        // does not run.
        popUp_->addItem(iconOrBlank(workspace->iconForFile(application.bundleURL)), application.name);
    }
    popUp_->setPlaceholderText(choices_.empty() ? tr("No applications found") : tr("Choose an application"));
    // Adding the first item to a combo box selects it; without this reset the placeholder would
    // not show and an application would seem chosen.
    popUp_->setCurrentIndex(-1);
    popUp_->setEnabled(!choices_.empty());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(popUp_);
    connect(popUp_, &QComboBox::activated, this, &AppSelectionPicker::choose);
}

void AppSelectionPicker::choose(int index) {
    // Back to the placeholder before anything else, so refused choices reset the pop-up too.
    // Setting the index from code does not emit activated, so this does not call choose again.
    popUp_->setCurrentIndex(-1);
    if (index < 0 || index >= static_cast<int>(choices_.size())) {
        return;
    }
    const QString name = choices_[static_cast<std::size_t>(index)].name;
    if (ActivationEntries::addsApplication(mode_.mode().activationApps, name)) {
        mode_.change([&name](Mode& m) { m.activationApps.append(name); });
    }
}
