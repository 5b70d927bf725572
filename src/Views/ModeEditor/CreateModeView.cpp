/*
 * Shows the templates as tiles and keeps the selection as a key rather than as a pointer to a tile
 * or template. A tile's click goes to select, which updates the key and then every tile; "Create"
 * goes to submit, which looks the key up again. The mode manager is read when the dialog is built
 * and at each submit, so it must outlive the dialog.
 */
#include "Views/ModeEditor/CreateModeView.h"

#include "Modes/ModeManager.h"
#include "Views/Kit/ButtonStyles.h"
#include "Views/Kit/WindowFit.h"
#include "Views/ModeEditor/CreateModeRules.h"
#include "Views/ModeEditor/ModeTemplateButton.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CreateModeView::CreateModeView(ModeManager& modeManager, QWidget* parent)
    : QDialog(parent), modeManager_(modeManager), selectedModeKey_(CreateModeRules::initialTemplateKey()),
      cancel_(new QPushButton(QStringLiteral("Cancel"))), create_(new QPushButton(QStringLiteral("Create"))) {
    setObjectName(QStringLiteral("CreateMode"));
    setWindowTitle(QStringLiteral("Create a Mode"));
    setWindowModality(Qt::WindowModal);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->addStretch();

    auto* title = new QLabel(QStringLiteral("Create a Mode"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(22);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    title->setContentsMargins(0, 8, 0, 8);
    column->addWidget(title);

    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    int index = 0;
    for (const Mode& templateMode : modeManager_.templateModes()) {
        auto* tile = new ModeTemplateButton(templateMode, templateMode.key == selectedModeKey_);
        connect(tile, &ModeTemplateButton::templateClicked, this, &CreateModeView::select);
        // Fills the grid row by row: the third tile, index 2, lands in row 1, column 0.
        grid->addWidget(tile, index / 2, index % 2);
        tiles_.push_back(tile);
        ++index;
    }
    column->addLayout(grid);
    column->addStretch();

    ButtonStyles::apply(cancel_, ButtonStyle::secondaryLarge);
    ButtonStyles::apply(create_, ButtonStyle::primaryLarge);
    // Push buttons in a QDialog are auto-default from the start, and Return would press one of
    // them. With both properties off, Return neither creates a mode nor cancels.
    for (QPushButton* button : {cancel_, create_}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 8, 0, 8);
    buttons->addStretch();
    buttons->addWidget(cancel_);
    buttons->addWidget(create_);
    buttons->addStretch();
    column->addLayout(buttons);

    connect(cancel_, &QPushButton::clicked, this, &CreateModeView::hideRequested);
    connect(create_, &QPushButton::clicked, this, &CreateModeView::submit);
    WindowFit::resizeToFit(this, QSize(600, 350));
}

void CreateModeView::select(const Mode& templateMode) {
    selectedModeKey_ = templateMode.key;
    // Each tile is set anew from the key, so the previous one is deselected without being
    // remembered.
    for (ModeTemplateButton* tile : tiles_) {
        tile->setSelected(tile->mode().key == selectedModeKey_);
    }
}

void CreateModeView::submit() {
    // Searches the manager's current templates, not the tiles, so a template that has gone since
    // the dialog was built is not submitted.
    if (const auto chosen =
            CreateModeRules::templateToSubmit(modeManager_.templateModes(), selectedModeKey_)) {
        Q_EMIT submitted(*chosen);
    }
}

void CreateModeView::keyPressEvent(QKeyEvent* event) {
    // QDialog would answer Escape with reject() and hide the dialog itself, taking the decision
    // from the owner.
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT hideRequested();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The window's close button asks like "Cancel"; a close by the owner goes through.
void CreateModeView::closeEvent(QCloseEvent* event) {
    // An event is spontaneous when it comes from the window system, as with the title bar's
    // button. Calling close() from code gives one that is not, which is how the owner gets past
    // this check.
    if (event->spontaneous()) {
        event->ignore();
        Q_EMIT hideRequested();
        return;
    }
    QDialog::closeEvent(event);
}
