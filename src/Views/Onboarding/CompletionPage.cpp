/*
 * Builds the closing page in its constructor, where the work is done once and the clicks are
 * wired. The community address is read a single time and decides three things together: the
 * subtitle, whether the Discord row shows, and what that row opens. The two link rows go out
 * through the context's openLink, while "Complete" hands over to the callback and turns a false
 * result into an error text.
 */
#include "Views/Onboarding/CompletionPage.h"

#include "Views/Kit/ButtonStyles.h"
#include "Views/Kit/KitColors.h"
#include "Views/Kit/Symbols.h"
#include "Views/Onboarding/OnboardingKit.h"
#include "Views/Settings/AboutView.h"

#include <QLabel>
#include <QPushButton>

namespace {

// The button comes back without a parent; the caller places it in the page's layout. The fixed
// width of 150 gives both rows the same size whatever their text.
QPushButton* linkRow(const QString& text, const QString& symbol) {
    auto* button = new QPushButton(text);
    const QPalette palette = button->palette();
    button->setIcon(Symbols::icon(symbol, KitColors::accent(palette), KitColors::secondary(palette), 20));
    button->setIconSize(QSize(20, 20));
    button->setFixedWidth(150);
    QFont font = button->font();
    font.setPixelSize(18);
    button->setFont(font);
    ButtonStyles::apply(button, ButtonStyle::secondary);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// The link handlers keep a reference to `context`, not a copy, so the context has to outlive the
// page.
CompletionPage::CompletionPage(const OnboardingContext& context, std::function<bool()> onComplete,
                               QWidget* parent)
    : QWidget(parent), complete_(new OnboardingButton(QStringLiteral("Complete"))),
      message_(OnboardingKit::messageLabel()) {
    const QString communityAddress = AboutView::communityAddress.read();
    OnboardingPageLayout layout(
        this, QStringLiteral("You have completed onboarding!"),
        communityAddress.isEmpty()
            ? QStringLiteral("If you run into issues, reach us through Email")
            : QStringLiteral("If you run into issues, reach through Email or Discord"));
    QPushButton* community =
        linkRow(QStringLiteral("Discord"), QStringLiteral("bubble.left.and.bubble.right.fill"));
    QPushButton* mail = linkRow(QStringLiteral("Email"), QStringLiteral("tray.fill"));
    // Without an address the row is still built and connected, just hidden, so the layout code
    // below needs no second path.
    community->setVisible(!communityAddress.isEmpty());
    layout.add(community, 20);
    layout.add(mail, 12);
    layout.add(message_);
    layout.finish({complete_});

    connect(community, &QPushButton::clicked, this,
            [&context, communityAddress] { context.openLink(QUrl(communityAddress)); });
    connect(mail, &QPushButton::clicked, this, [&context] { context.openLink(QUrl(contactAddress)); });
    connect(complete_, &QPushButton::clicked, this, [this, onComplete = std::move(onComplete)] {
        // A true result needs nothing more here, since leaving the page is the callback's
        // business. After false the button stays connected, so pressing it again is the retry.
        if (!onComplete()) {
            OnboardingKit::showMessage(
                message_,
                QStringLiteral("Finishing could not be saved. Check that your home folder "
                               "can be written to, then try again."),
                true);
        }
    });
}
