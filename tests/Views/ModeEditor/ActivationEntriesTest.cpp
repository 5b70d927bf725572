/*
 * Checks the rules for a mode's two lists, its applications and its sites: how a typed site is
 * cleaned and accepted or refused, how the lists turn into chips, how a chip takes its entry out
 * again, and which application may still be added. The last test covers the choice of installed
 * applications, with one entry per name in reading order. The functions work on plain values. Only
 * a removal changes what it is given, the mode, so the steps of the second test build on one
 * another.
 */
#include "Views/ModeEditor/ActivationEntries.h"

#include "Views/ModeEditor/ApplicationChoices.h"

#include <gtest/gtest.h>

namespace {

using Outcome = SiteAddition::Outcome;
using Kind = ActivationChip::Kind;

TEST(ActivationEntriesTest, ASiteIsStoredTrimmedInLowerCaseAndRefusedWhenEmptyOrThere) {
    const QStringList sites = {QStringLiteral("mail.example.com")};
    // A site is cleaned before it is compared: " MAIL.example.COM " becomes "mail.example.com",
    // which is already in the list. Spaces and tabs alone leave nothing and count as empty. The
    // scheme, the path and the closing slash are kept, and a duplicate still reports its cleaned
    // form.
    const struct {
        const char* typed;
        Outcome outcome;
        const char* stored;
    } cases[] = {
        {"Docs.Example.org", Outcome::added, "docs.example.org"},
        {"  https://Wiki.example.org/Start/  ", Outcome::added, "https://wiki.example.org/start/"},
        {"ÉCOLE.example.fr", Outcome::added, "école.example.fr"},
        {"", Outcome::empty, ""},
        {" \t ", Outcome::empty, ""},
        {"mail.example.com", Outcome::duplicate, "mail.example.com"},
        {" MAIL.example.COM ", Outcome::duplicate, "mail.example.com"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The texts are decoded as UTF-8 so that É is one letter, which then has to become é.
        const SiteAddition addition = ActivationEntries::siteAddition(sites, QString::fromUtf8(c.typed));
        EXPECT_EQ(addition.outcome, c.outcome);
        EXPECT_EQ(addition.site, QString::fromUtf8(c.stored));
        // There is a message for each refusal and none when the site was added.
        EXPECT_EQ(addition.message().isEmpty(), c.outcome == Outcome::added);
    }
}

TEST(ActivationEntriesTest, ChipsListTheApplicationsThenTheSitesAndARemovalKeepsTheOtherList) {
    Mode mode;
    // One name appears twice and another in both lists, to show that the chips keep repeated
    // entries and tell equal texts apart by their kind.
    mode.activationApps = {QStringLiteral("Notes"), QStringLiteral("notes.example"), QStringLiteral("Mail"),
                           QStringLiteral("Notes")};
    mode.activationSites = {QStringLiteral("notes.example"), QStringLiteral("wiki.example")};
    const std::vector<ActivationChip> expected = {
        {Kind::application, QStringLiteral("Notes")},  {Kind::application, QStringLiteral("notes.example")},
        {Kind::application, QStringLiteral("Mail")},   {Kind::application, QStringLiteral("Notes")},
        {Kind::site, QStringLiteral("notes.example")}, {Kind::site, QStringLiteral("wiki.example")},
    };
    EXPECT_EQ(ActivationEntries::chips(mode), expected);

    ActivationEntries::remove(mode, {Kind::site, QStringLiteral("notes.example")});
    EXPECT_EQ(mode.activationSites, QStringList{QStringLiteral("wiki.example")});
    EXPECT_EQ(mode.activationApps.size(), 4) << "an application of the same text stays";

    // This chip stands for both entries called "Notes", so the list shrinks from four to two.
    ActivationEntries::remove(mode, {Kind::application, QStringLiteral("Notes")});
    EXPECT_EQ(mode.activationApps, (QStringList{QStringLiteral("notes.example"), QStringLiteral("Mail")}))
        << "every occurrence goes, the others keep their order";

    // From here on the list holds only "notes.example" and "Mail".
    EXPECT_TRUE(ActivationEntries::addsApplication(mode.activationApps, QStringLiteral("Terminal")));
    EXPECT_FALSE(ActivationEntries::addsApplication(mode.activationApps, QStringLiteral("Mail")));
    EXPECT_TRUE(ActivationEntries::addsApplication(mode.activationApps, QStringLiteral("mail")))
        << "names are compared as the frontmost application is: letter for letter";
    EXPECT_FALSE(ActivationEntries::addsApplication(mode.activationApps, QString()));
}

TEST(ApplicationChoicesTest, EachNameOnceSortedAsAPersonReads) {
    const auto app = [](const char* name, const char* path) {
        return InstalledApplication{QString::fromUtf8(name), QString::fromUtf8(path)};
    };
    // "Browser" is installed twice, and the one listed first, under /home, is kept. "terminal" and
    // "Terminal" differ in case and both stay, with the capital first although it comes later
    // here. É is sorted as an E, not behind Z where its character code would put it, and the entry
    // without a name is dropped.
    const std::vector<InstalledApplication> installed = {
        app("terminal", "/a/terminal.desktop"), app("Zebra Notes", "/a/zebra.desktop"),
        app("Éditeur", "/a/editeur.desktop"),   app("Browser", "/home/browser.desktop"),
        app("Browser", "/usr/browser.desktop"), app("archive", "/a/archive.desktop"),
        app("Terminal", "/a/Terminal.desktop"), app("", "/a/nameless.desktop"),
    };
    const std::vector<InstalledApplication> expected = {
        app("archive", "/a/archive.desktop"),   app("Browser", "/home/browser.desktop"),
        app("Éditeur", "/a/editeur.desktop"),   app("Terminal", "/a/Terminal.desktop"),
        app("terminal", "/a/terminal.desktop"), app("Zebra Notes", "/a/zebra.desktop"),
    };
    const auto choices = applicationChoices(installed);
    // Stopping on a different size keeps the loop from reading past the end of a shorter result.
    ASSERT_EQ(choices.size(), expected.size());
    for (std::size_t index = 0; index < expected.size(); ++index) {
        EXPECT_EQ(choices[index].name, expected[index].name) << index;
        EXPECT_EQ(choices[index].bundleURL, expected[index].bundleURL) << index;
    }
    EXPECT_TRUE(applicationChoices({}).empty());
}

} // namespace
