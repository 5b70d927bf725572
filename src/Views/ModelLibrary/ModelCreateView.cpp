/*
 * Shows the form for adding a cloud model and drives it through `state_`. Edits go from the
 * widgets into the state, and render() copies the state back into the widgets, so the rules stay
 * out of the signal handlers. The primary button has two stages: submit() starts a connection test
 * until one has passed for the current inputs, then saves and emits completed(). Network answers
 * arrive through callbacks that first check that the dialog still exists.
 */
#include "Views/ModelLibrary/ModelCreateView.h"

#include "Models/ModelManager.h"
#include "Views/Kit/ButtonStyles.h"
#include "Views/Kit/KitColors.h"
#include "Views/Kit/WheelNeedsFocus.h"
#include "Views/Kit/WindowFit.h"
#include "Views/ModelLibrary/ModelCardElements.h"
#include "Views/ModelLibrary/ModelLibraryRules.h"
#include "Views/ModelLibrary/ProviderConnection.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

namespace {

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(11);
    label->setFont(font);
    return label;
}

// Stacks the items in a column 300 wide. They may be created without a parent, as the captions
// are: the block adopts them and deletes them with itself.
QWidget* block(QWidget* parent, std::initializer_list<QWidget*> items) {
    auto* widget = new QWidget(parent);
    widget->setFixedWidth(300);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(1);
    for (QWidget* item : items) {
        item->setParent(widget);
        layout->addWidget(item);
    }
    return widget;
}

void setDimmed(QLabel* label) {
    // Changes a copy of the label's own palette, so only this label is dimmed.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, KitColors::secondary(palette));
    label->setPalette(palette);
}

} // namespace

ModelCreateView::ModelCreateView(ModelManager& modelManager, HttpClient* httpClient, QWidget* parent)
    : QDialog(parent), modelManager_(modelManager), httpClient_(httpClient),
      state_([&modelManager](const QString& providerID) { return modelManager.getAPIKey(providerID); }),
      timeout_(ProviderConnection::defaultTimeout) {
    setWindowTitle(QStringLiteral("Add Model"));
    // Closing destroys the dialog, so a request still running can outlast it. That is why the
    // callbacks below hold a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setMinimumHeight(350);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    // Anchored at the top: the result line and its reason grow downwards without moving the rest.
    logo_ = new ModelImageView(ModelLibraryRules::providerLogoName(state_.providerID()), this);
    column->addSpacing(8);
    column->addWidget(logo_, 0, Qt::AlignHCenter);
    column->addSpacing(8);

    providers_ = new QComboBox;
    WheelNeedsFocus::apply(providers_);
    providers_->setAccessibleName(QStringLiteral("Provider"));
    for (const IntelligenceProvider& provider : ModelCreateState::availableProviders()) {
        // The id travels as item data: the change handler reads it from the chosen row, and
        // render() finds the row by it.
        providers_->addItem(provider.name, provider.id);
    }
    column->addWidget(block(this, {caption(QStringLiteral("Provider"), nullptr), providers_}), 0,
                      Qt::AlignHCenter);

    models_ = new QComboBox;
    WheelNeedsFocus::apply(models_);
    models_->setAccessibleName(QStringLiteral("Model"));
    note_ = new QLabel;
    note_->setTextFormat(Qt::PlainText);
    note_->setWordWrap(true);
    setDimmed(note_);
    column->addWidget(block(this, {caption(QStringLiteral("Model"), nullptr), models_, note_}), 0,
                      Qt::AlignHCenter);

    key_ = new QLineEdit;
    key_->setAccessibleName(QStringLiteral("API Key"));
    key_->setPlaceholderText(QStringLiteral("sk_xxxxxxxxxxxxxxxxxxxxxxxxxxxxx"));
    key_->setEchoMode(QLineEdit::Password);
    reveal_ = new QToolButton;
    reveal_->setText(QStringLiteral("Show"));
    reveal_->setAccessibleName(QStringLiteral("Show API key"));
    reveal_->setCheckable(true);
    auto* keyRow = new QWidget;
    auto* keyRowLayout = new QHBoxLayout(keyRow);
    keyRowLayout->setContentsMargins(0, 0, 0, 0);
    keyRowLayout->setSpacing(4);
    key_->setParent(keyRow);
    reveal_->setParent(keyRow);
    keyRowLayout->addWidget(key_, 1);
    keyRowLayout->addWidget(reveal_);
    // Caption, field and button share one block, so render() can hide them together for a provider
    // without a key.
    keyBlock_ = block(this, {caption(QStringLiteral("API Key"), nullptr), keyRow});
    column->addWidget(keyBlock_, 0, Qt::AlignHCenter);

    name_ = new QLineEdit;
    name_->setAccessibleName(QStringLiteral("Name (optional)"));
    column->addWidget(block(this, {caption(QStringLiteral("Name (optional)"), nullptr), name_}), 0,
                      Qt::AlignHCenter);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    ButtonStyles::apply(cancel_, ButtonStyle::secondary);
    primary_ = new QPushButton(this);
    ButtonStyles::apply(primary_, ButtonStyle::primary);
    // Enter in a field presses this button, so it tests or saves just as a click does.
    primary_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(primary_);
    buttons->addStretch();
    column->addSpacing(8);
    column->addLayout(buttons);
    result_ = caption(QString(), this);
    // The line keeps its height while empty, so the reason below does not jump when a result
    // appears.
    result_->setMinimumHeight(20);
    result_->setAlignment(Qt::AlignCenter);
    column->addWidget(result_);
    reason_ = caption(QString(), this);
    // A QLabel guesses the format by default; as plain text, markup inside a reason is shown
    // literally.
    reason_->setTextFormat(Qt::PlainText);
    reason_->setWordWrap(true);
    reason_->setAlignment(Qt::AlignCenter);
    reason_->setFixedWidth(300);
    setDimmed(reason_);
    column->addWidget(reason_, 0, Qt::AlignHCenter);
    column->addStretch();

    // Connected after the items were added, because adding the first one already changes the
    // current index. Index -1 means no selection and leaves the state alone.
    connect(providers_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && state_.setProvider(providers_->itemData(index).toString())) {
            // A key filled in from a stored model is never shown unmasked.
            reveal_->setChecked(false);
        }
        render();
    });
    // activated is emitted for a choice by the user and not for changes made in code, so refilling
    // the menu in render() does not count as a choice.
    connect(models_, &QComboBox::activated, this, [this](int index) {
        state_.setModelID(models_->itemData(index).toString());
        render();
    });
    // textChanged, not textEdited: a screen reader sets the text as a whole.
    connect(key_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // When render() itself writes the key, the state already holds that text, so setAPIKey
        // returns false and render() is not entered again.
        if (state_.setAPIKey(text)) {
            render();
        }
    });
    connect(reveal_, &QToolButton::toggled, this, [this](bool shown) {
        key_->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        reveal_->setText(shown ? QStringLiteral("Hide") : QStringLiteral("Show"));
        reveal_->setAccessibleName(shown ? QStringLiteral("Hide API key") : QStringLiteral("Show API key"));
    });
    // No render() here: the name is not part of a test, so typing it changes neither the result
    // nor the buttons.
    connect(name_, &QLineEdit::textChanged, this, [this](const QString& text) { state_.setModelName(text); });
    connect(cancel_, &QPushButton::clicked, this, &ModelCreateView::cancelled);
    connect(primary_, &QPushButton::clicked, this, &ModelCreateView::submit);
    render();
}

void ModelCreateView::present() {
    // Turns null when the dialog is destroyed, so a model list that arrives after closing is
    // ignored.
    QPointer<ModelCreateView> guard(this);
    ProviderConnection::fetchOllamaModels(httpClient_, timeout_, [guard](const std::vector<ModelID>& models) {
        if (guard) {
            guard->state_.setOllamaModels(models);
            guard->render();
        }
    });
    WindowFit::resizeToFit(this, QSize(420, 520));
    show();
    raise();
    activateWindow();
}

// Runs one stage per press. An untested or failed form starts a test and returns; the press after
// a passed test saves.
void ModelCreateView::submit() {
    if (!state_.canSubmit()) {
        return;
    }
    if (state_.testPassed() != true) {
        // A copy taken at the start goes with the request and comes back with its outcome, so the
        // state can tell whether the form has changed since.
        const ModelCreateState::TestInputs inputs = state_.currentInputs();
        QPointer<ModelCreateView> guard(this);
        ProviderConnection::testConnection(
            httpClient_, inputs.providerID, inputs.key, timeout_,
            [guard, inputs](const ProviderConnection::Outcome& outcome) {
                if (guard && guard->state_.applyTestResult(inputs, outcome.passed, outcome.reason)) {
                    guard->render();
                }
            });
        // Written straight to the label because the state has no "running" value. The next
        // render() replaces it, be it from an edit or from the outcome.
        result_->setText(QStringLiteral("Testing…"));
        reason_->clear();
        return;
    }
    const ModelConfiguration configuration =
        state_.makeConfiguration(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    // makeConfiguration() may have filled in an empty name; showing it keeps field and state
    // equal. The signal this causes stores the same name again and leaves the passed test in
    // place.
    name_->setText(state_.modelName());
    // A failed save leaves the dialog open and the test passed, so the next press tries to save
    // again without a new test.
    if (const auto saved = modelManager_.saveModelConfiguration(configuration); !saved) {
        result_->setText(QStringLiteral("Could not save the model"));
        reason_->setText(saved.error());
        return;
    }
    Q_EMIT completed();
}

void ModelCreateView::fillModelMenu() {
    const QSignalBlocker blocker(models_);
    models_->clear();
    for (const ModelID& entry : state_.availableModelIDs()) {
        models_->addItem(entry.name, entry.id);
    }
    // The first item added to an empty menu becomes current by itself, so the selection is set
    // explicitly. findData gives -1 for an id that is not in the list, which leaves nothing
    // selected rather than showing a model that was not chosen.
    models_->setCurrentIndex(models_->findData(state_.modelID()));
}

void ModelCreateView::render() {
    logo_->setLogoName(ModelLibraryRules::providerLogoName(state_.providerID()));
    {
        // Without the blocker, a changed index would run the provider handler, which calls
        // render() again from inside this one.
        const QSignalBlocker blocker(providers_);
        providers_->setCurrentIndex(providers_->findData(state_.providerID()));
    }
    fillModelMenu();
    note_->setText(state_.note());
    note_->setVisible(!state_.note().isEmpty());
    keyBlock_->setVisible(state_.needsAPIKey());
    // Setting the text moves the cursor to the end, so an equal text is left alone; otherwise
    // typing in the middle of the key would lose its place after each character.
    if (key_->text() != state_.apiKey()) {
        key_->setText(state_.apiKey());
    }
    // Previews the name that an empty field gets on saving when the chosen id is in the list.
    name_->setPlaceholderText(state_.selectedModel().name);
    primary_->setText(state_.primaryButtonText());
    primary_->setEnabled(state_.canSubmit());
    ButtonStyles::setDisabledLook(primary_, !state_.canSubmit());
    result_->setText(state_.resultText());
    // A problem with the key itself comes before the reason of a failed test, and it shows while
    // typing, before any test has run.
    reason_->setText(state_.keyProblem().value_or(state_.failureReason()));
    reason_->setVisible(!reason_->text().isEmpty());
}
