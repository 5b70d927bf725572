/*
 * Connects the mode manager to the prompt assembly functions by supplying the active mode, the
 * desktop context and the model's templates. The context is handed over as callbacks, so each
 * value is read when the assembly asks for it.
 */
#include "Context/AxManager.h"
#include "Context/WindowNamesCapture.h"
#include "Models/ModelManager.h"
#include "Modes/ModeManager.h"
#include "Modes/PromptAssembly.h"
#include "Platform/MainQueue.h"

#include <QCoreApplication>
#include <QFuture>

namespace {

QStringList waitFor(QFuture<QStringList> future) {
    // On the main thread the answer may need the event loop; elsewhere a plain wait is enough.
    while (MainQueue::isMainThread() && !future.isFinished()) {
        // Handles pending events for up to 10 ms per round, so other handlers on the main thread
        // can run before this function returns.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return future.result();
}

} // namespace

PromptText ModeManager::buildContextPrompt(const QString& prompt, const QString& message,
                                           const QString& clipboardText, const QString& selectedText,
                                           WindowNamesCapture& windowNames) {
    // The callbacks capture this manager and windowNames by reference, so the sources must not be
    // kept beyond this call.
    ContextPromptSources sources;
    sources.activeMode = [this] { return activeMode(); };
    sources.isParlaModeActive = [this] { return isParlaModeActive(); };
    sources.applicationContext = [this, &windowNames]() -> std::optional<ApplicationContext> {
        const auto application = axManager_.getWorkspaceApplication();
        if (!application) {
            // Without a frontmost application there is no context, and the wait for the window
            // names is skipped.
            return std::nullopt;
        }
        ApplicationContext context{application->name, application->url, {}, {}};
        context.focusedElement = axManager_.getFocusedElementDescription();
        context.namesAndUsernames = waitFor(windowNames.names());
        return context;
    };
    return assembleContextPrompt(prompt, message, clipboardText, selectedText, sources);
}

PromptText ModeManager::buildPrompt(const Mode& mode, const PromptText& prompt,
                                    const std::vector<PromptExample>& examples, const QString& input) {
    // The model comes from the mode passed in, which need not be the active one. An unknown model
    // id gives two empty templates, and the assembly still runs.
    const auto model = modelManager_.getLanguageModel(mode.languageModelID);
    const QString promptTemplate = model ? model->promptTemplate : QString();
    const QString exampleTemplate = model ? model->promptExampleTemplate : QString();
    return assembleLocalPrompt(
        promptTemplate, exampleTemplate, prompt, examples, input,
        [this](const PromptExample& example, const QString& form) { return formatExample(example, form); });
}

PromptText ModeManager::formatExample(const PromptExample& example, const QString& exampleTemplate) {
    return formatPromptExample(example, exampleTemplate);
}

QString ModeManager::extractResponseContent(const QString& text) {
    // The leading :: selects the free function; without it the method would call itself without
    // end.
    return ::extractResponseContent(text);
}
