/*
 * Tells the user where the settings are and waits for one of two things: a click on "Next", or the
 * event that the settings have been presented. Both end in the same onComplete. The event's
 * handler does not call it directly but posts it to the page's event loop.
 */
#include "Views/Onboarding/AppMenuPage.h"

#include "Core/AppEvents.h"
#include "Views/Onboarding/OnboardingKit.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

QString AppMenuPage::instruction(bool hasStatusArea) {
    if (hasStatusArea) {
        return QStringLiteral("Click on the parlavinetto icon in the system tray and choose \"Settings...\"");
    }
    return QStringLiteral("This desktop shows no system tray. Open the settings by running\n"
                          "parlavinetto parlavinetto://settings");
}

AppMenuPage::AppMenuPage(const OnboardingContext& context, std::function<void()> onComplete,
                         std::function<void()> onBack, QWidget* parent)
    : QWidget(parent) {
    // The tray is looked up once, while the page is built; one that appears later does not change
    // the text.
    OnboardingPageLayout layout(this, QStringLiteral("Well done, now let's open Settings"),
                                instruction(context.isStatusAreaAvailable()));
    instruction_ = layout.subtitleLabel();
    instruction_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPushButton* back = OnboardingKit::secondaryButton(QStringLiteral("Back"));
    auto* next = new OnboardingButton(QStringLiteral("Next"));
    layout.finish({back, next});
    connect(back, &QPushButton::clicked, this, std::move(onBack));
    // Copied, not moved like onBack, because the observer below needs it too.
    connect(next, &QPushButton::clicked, this, onComplete);

    QPointer<AppMenuPage> guard(this);
    settingsPresented_ =
        observeNotificationScoped(AppEvent::settingsPresented, [guard, onComplete](const QVariant&) {
            // Queued, so that the page moves on after the sender of the event has finished, and in
            // the page's own thread.
            QMetaObject::invokeMethod(
                guard.data(),
                [guard, onComplete] {
                    if (guard) {
                        onComplete();
                    }
                },
                Qt::QueuedConnection);
        });
}
