/*
 * Switches between the list of modes and the editor of a single mode, and creates new modes. The
 * list page is built once and then hidden or shown; editors are built by select() for each visit
 * and deleted afterwards. New modes start from a template, either chosen in the sheet or the
 * meeting one, and both ways meet in createModeFromTemplate(), which saves the mode before opening
 * its editor. Leaving an editor is select() with no mode.
 */
#include "Views/ModeEditor/ModesListView.h"

#include "Foundation/Logging.h"
#include "Models/ModelManager.h"
#include "Modes/ModeManager.h"
#include "Views/Kit/ButtonStyles.h"
#include "Views/Kit/HeaderPanel.h"
#include "Views/Kit/InfoButtonView.h"
#include "Views/Kit/KitColors.h"
#include "Views/Kit/SymbolButton.h"
#include "Views/Kit/SymbolView.h"
#include "Views/Kit/WindowAlert.h"
#include "Views/ModeEditor/CreateModeView.h"
#include "Views/ModeEditor/ModeEditView.h"
#include "Views/ModeEditor/ModeList.h"
#include "Views/ModeEditor/ModePageScrollView.h"
#include "Views/ModeEditor/ParlaModeEditView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString modesTitle = QStringLiteral("Modes");

} // namespace

// The list page is added first and stays in the layout for good; select() adds an editor after it.
ModesListView::ModesListView(ModeEditorContext context, QWidget* parent)
    : QWidget(parent), context_(context) {
    listPage_ = makeListPage();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(listPage_);
    setWindowTitle(modesTitle);
}

ModeEditView* ModesListView::modeEditor() const {
    return editor_;
}

ParlaModeEditView* ModesListView::parlaModeEditor() const {
    return parlaEditor_;
}

CreateModeView* ModesListView::createSheet() const {
    return sheet_;
}

QMessageBox* ModesListView::failureAlert() const {
    return failure_;
}

QWidget* ModesListView::makeListPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(14, 0, 14, 0);
    toolbar->addWidget(new InfoButtonView(
        QStringLiteral(
            "Modes can be used to quickly change the configuration of Parlavinetto between different "
            "voice models, languages, and language model prompts.\n\nYou can switch between modes "
            "from the tray icon by right clicking and finding the select mode drop down."),
        page));
    toolbar->addStretch(1);
    auto* newMode = new SymbolButton(QStringLiteral("plus"), QStringLiteral("Create a new mode"), 16, page);
    newMode->setColor(page->palette().color(QPalette::WindowText));
    newMode_ = newMode;
    toolbar->addWidget(newMode);
    layout->addLayout(toolbar);

    // Made without a parent, as it is handed to the scroll view below; the toolbar stays outside
    // and does not scroll.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(makeMeetingCard(content));
    list_ = new ModeList(context_.modeManager, context_.modelManager, content);
    column->addWidget(list_);
    column->addStretch(1);
    layout->addWidget(new ModePageScrollView(content, page), 1);

    connect(newMode_, &QAbstractButton::clicked, this, &ModesListView::openCreateSheet);
    connect(list_, &ModeList::selected, this, [this](const Mode& mode) { select(mode); });
    return page;
}

// The first button opens the sheet of templates, the second skips it and takes the meeting
// template. The parent must not be null, since the dimmed text colour comes from its palette.
QWidget* ModesListView::makeMeetingCard(QWidget* parent) {
    auto* card = new HeaderPanel(parent);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    auto* symbol = new SymbolView(QStringLiteral("person.2.fill"), 30, card);
    symbol->setColorRole(QPalette::WindowText);
    symbol->setContentsMargins(0, 6, 0, 6);
    layout->addWidget(symbol, 0, Qt::AlignHCenter);
    auto* title = new QLabel(QStringLiteral("Record Meetings"), card);
    QFont font = title->font();
    font.setPixelSize(17);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    auto* text =
        new QLabel(QStringLiteral("Get a transcript and summarize your meetings. Even if you're not the "
                                  "host. Meeting Notetaker bot not needed."),
                   card);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignHCenter);
    QFont textFont = text->font();
    textFont.setPixelSize(14);
    text->setFont(textFont);
    QPalette dimmed = text->palette();
    dimmed.setColor(QPalette::WindowText, KitColors::secondary(parent->palette()));
    text->setPalette(dimmed);
    layout->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* createMode = new QPushButton(QStringLiteral("Create Mode"), card);
    ButtonStyles::apply(createMode, ButtonStyle::secondary);
    auto* createMeeting = new QPushButton(QStringLiteral("Create Meeting Mode"), card);
    ButtonStyles::apply(createMeeting, ButtonStyle::primary);
    buttons->addWidget(createMode);
    buttons->addWidget(createMeeting);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    createMode_ = createMode;
    createMeeting_ = createMeeting;
    connect(createMode, &QPushButton::clicked, this, &ModesListView::openCreateSheet);
    connect(createMeeting, &QPushButton::clicked, this, &ModesListView::createMeetingMode);
    return card;
}

// The order matters: the mode is saved, then select() builds its editor, and only then can that
// editor switch the language model on. If the save fails, no editor opens and the page shown stays
// as it was.
void ModesListView::createModeFromTemplate(const Mode& templateMode) {
    Mode mode = context_.modeManager.createMode(templateMode);
    const std::vector<Model> models = context_.modelManager.getAvailableLanguageModels(true);
    // The first available model is preset; with none the mode keeps the model id createMode() gave
    // it and the switch is left alone.
    if (!models.empty()) {
        mode.languageModelID = models.front().id;
    }
    const auto saved = context_.modeManager.saveMode(mode);
    if (!saved) {
        failure_ = makeWindowAlert(QMessageBox::Warning, QStringLiteral("Could not create the mode"),
                                   saved.error(), this, QMessageBox::Ok);
        // open() returns at once, so the alert does not hold up the caller, which may still have
        // the sheet to close.
        failure_->open();
        return;
    }
    select(mode);
    // Switched on as the editor's own switch does it: a cloud model only once the user agrees.
    if (!models.empty()) {
        editor_->choose(editor_->rules().setLanguageModelEnabled(editor_->mode(), true));
    }
}

// Looks for the key "meeting" and falls back to the first template when none has it; with no
// templates at all there is only a log entry.
void ModesListView::createMeetingMode() {
    const std::vector<Mode>& templates = context_.modeManager.templateModes();
    if (templates.empty()) {
        Logging::error({QStringLiteral("Could not find meeting mode template")});
        return;
    }
    const auto meeting = std::find_if(templates.begin(), templates.end(),
                                      [](const Mode& t) { return t.key == QStringLiteral("meeting"); });
    createModeFromTemplate(meeting != templates.end() ? *meeting : templates.front());
}

void ModesListView::openCreateSheet() {
    // One sheet at a time: a second request while it is open does nothing.
    if (sheet_) {
        return;
    }
    sheet_ = new CreateModeView(context_.modeManager, this);
    // Closing is enough to get rid of the sheet: Qt deletes it then.
    sheet_->setAttribute(Qt::WA_DeleteOnClose);
    sheet_->setWindowModality(Qt::WindowModal);
    connect(sheet_, &CreateModeView::submitted, this, [this](const Mode& templateMode) {
        // Created first, while the sheet that sent the template is still open; the sheet closes
        // whether or not the save succeeded.
        createModeFromTemplate(templateMode);
        closeCreateSheet();
    });
    connect(sheet_, &CreateModeView::hideRequested, this, &ModesListView::closeCreateSheet);
    sheet_->open();
}

void ModesListView::closeCreateSheet() {
    if (sheet_) {
        sheet_->close();
    }
}

// Replaces whatever is shown by the mode's editor, or by the list for no mode. The list is rebuilt
// before it appears and keeps its cards if nothing differs.
void ModesListView::select(const std::optional<Mode>& mode) {
    // Deleted later: the click or alert that leaves an editor may come from inside it.
    for (QWidget* shown : {static_cast<QWidget*>(editor_), static_cast<QWidget*>(parlaEditor_)}) {
        if (shown) {
            // Deletion waits for the event loop, so without hiding it the old editor would stand
            // beside the new page until then.
            shown->hide();
            shown->deleteLater();
        }
    }
    // Cleared at once although the objects still exist, so that the getters do not hand out an
    // editor that is going away.
    editor_ = nullptr;
    parlaEditor_ = nullptr;
    selected_ = mode;
    if (!mode) {
        list_->rebuild();
        listPage_->show();
        setWindowTitle(modesTitle);
        return;
    }
    listPage_->hide();
    setWindowTitle(mode->name);
    QWidget* editor = nullptr;
    if (mode->key == context_.modeManager.parlaModeKey()) {
        // The Parla mode's editor is given the context alone and leads back by one signal; the
        // ordinary one also returns to the list after a deletion.
        parlaEditor_ = new ParlaModeEditView(context_, this);
        connect(parlaEditor_, &ParlaModeEditView::navigateBack, this, [this] { select(std::nullopt); });
        editor = parlaEditor_;
    } else {
        editor_ = new ModeEditView(context_, *mode, this);
        connect(editor_, &ModeEditView::navigateBack, this, [this] { select(std::nullopt); });
        connect(editor_, &ModeEditView::deleted, this, [this] { select(std::nullopt); });
        editor = editor_;
    }
    // The hidden list page is still in the layout but takes no room, so the editor fills the whole
    // area.
    layout()->addWidget(editor);
    editor->show();
}
