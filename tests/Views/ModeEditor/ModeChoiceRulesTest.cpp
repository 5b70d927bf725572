// The mode editor's choice rules as one table: a mode and a user's action in, the mode as it is
// then, whether it is written, and what the page tells or asks.

#include "Views/ModeEditor/ModeChoiceRules.h"

#include "Models/ModelManager.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using Alert = ModeChoiceOutcome::Alert;
using Action = std::function<ModeChoiceOutcome(const ModeChoiceRules&, const Mode&)>;
using Edit = std::function<void(Mode&)>;

const QString nova2 = QStringLiteral("pv-deepgram-nova-2");
const QString parlavinetto = QStringLiteral("parlavinetto");

// One row of the table. Both edits build on each other: the base mode is changed by given, and a
// copy of that by expected. A row therefore names only what the action should change, and a stored
// field it leaves out must come through unaltered.
struct Case {
    const char* name;
    Edit given; // the stored mode, from the base mode below
    Action action;
    Edit expected; // the mode afterwards, from the given one
    // Separate from the mode itself, because a choice can be kept in the outcome and still not be
    // written, as with a name that is too short.
    bool saved;
    Alert alert = Alert::none;
    // The question to put to the user before data goes to a cloud provider: what kind of data, and
    // to whom. Empty means nothing is asked.
    std::optional<CloudUse> cloudUse = std::nullopt;
};

// The small model with German is a useful start: it has an English-only twin, and German is also
// in the streaming model's list, so rows about either rule need little setup.
Mode baseMode() {
    Mode mode;
    mode.key = QStringLiteral("work");
    mode.name = QStringLiteral("Work");
    mode.voiceModelID = QStringLiteral("small");
    mode.language = QStringLiteral("de");
    return mode;
}

// The closure keeps the pointer, not a copy of the text, so the argument has to outlive the table;
// the rows pass string literals, which do.
Action voiceModel(const char* id) {
    return [id](const ModeChoiceRules& r, const Mode& m) {
        return r.chooseVoiceModel(m, QString::fromLatin1(id));
    };
}
Action language(const char* id) {
    return [id](const ModeChoiceRules& r, const Mode& m) {
        return r.chooseLanguage(m, QString::fromLatin1(id));
    };
}
// Goes through the general change rather than a method of its own, so the rules must notice by
// themselves that the switch was flipped and run what follows from it.
Action identifySpeakers(bool on) {
    return [on](const ModeChoiceRules& r, const Mode& m) {
        return r.change(m, [on](Mode& edited) { edited.diarize = on; });
    };
}
Action languageModelSwitch(bool on) {
    return [on](const ModeChoiceRules& r, const Mode& m) { return r.setLanguageModelEnabled(m, on); };
}
// Names are measured without outer blanks and in characters as a reader sees them, and at least
// two are needed. So " W " counts as one, and so does a thumb with a skin tone, although it is two
// code points; the same thumb followed by a plain one counts as two and is written. A shorter name
// stays in the mode with save false.
Action rename(const char* name) {
    return [name](const ModeChoiceRules& r, const Mode& m) { return r.rename(m, QString::fromUtf8(name)); };
}
// Stands for a check of the stored mode rather than a user's choice, so it may change nothing and
// then must not cause a write.
Action ensureLanguageModel() {
    return [](const ModeChoiceRules& r, const Mode& m) { return r.ensureLanguageModelAvailable(m); };
}
Action edit(Edit change) {
    return [change](const ModeChoiceRules& r, const Mode& m) { return r.change(m, change); };
}
// As given it leaves the base mode, as expected it says that the action changes nothing.
const Edit nothing = [](Mode&) {};

// A language model offered with the built-in catalogue and nothing downloaded: a cloud model.
QString cloudLanguageModel(size_t index) {
    // One manager serves all the calls, so the indexes refer to the same catalogue. at() throws if
    // the model is not there, and the rows need two offered models, 0 and 1.
    static ModelManager models;
    return models.getAvailableLanguageModels(true).at(index).id;
}

QString firstCloudLanguageModel() {
    return cloudLanguageModel(0);
}

// Built once, at the first call. The catalogue lookups stand inside the rows' lambdas, so they run
// with the test case and not while the table is being filled.
const std::vector<Case>& cases() {
    static const std::vector<Case> table{
        {"an English-only model sets the language to English", nothing, voiceModel("base.en"),
         [](Mode& m) {
             // German cannot stay with an English-only model, so one choice changes two fields.
             m.voiceModelID = QStringLiteral("base.en");
             m.language = QStringLiteral("en");
         },
         true},
        {"the English-only model's English switches the translation off",
         [](Mode& m) { m.translateToEnglish = true; }, voiceModel("small.en"),
         [](Mode& m) {
             m.voiceModelID = QStringLiteral("small.en");
             m.language = QStringLiteral("en");
             // With English as the spoken language there is nothing left to translate, so the
             // switch may not stay on.
             m.translateToEnglish = false;
         },
         true},
        {"the streaming model keeps a language of its list and asks first", nothing,
         voiceModel("pv-deepgram-nova-2"), [](Mode& m) { m.voiceModelID = nova2; }, true, Alert::none,
         CloudUse{CloudUse::Kind::recordings, parlavinetto}},
        {"the streaming model replaces a language outside its list by English",
         [](Mode& m) { m.language = QStringLiteral("cy"); }, voiceModel("pv-deepgram-nova-2"),
         [](Mode& m) {
             // Welsh is outside the streaming model's list and falls back to English; the row
             // before shows that German, which is in the list, stays.
             m.voiceModelID = nova2;
             m.language = QStringLiteral("en");
         },
         true, Alert::none, CloudUse{CloudUse::Kind::recordings, parlavinetto}},
        {"the streaming model switches realtime off and keeps speaker identification",
         [](Mode& m) {
             m.realtimeOutput = true;
             // Set here but not mentioned in the expected edit, which means that it must still be
             // true after the model changes.
             m.diarize = true;
         },
         voiceModel("pv-deepgram-nova-2"),
         [](Mode& m) {
             m.voiceModelID = nova2;
             m.realtimeOutput = false;
         },
         true, Alert::none, CloudUse{CloudUse::Kind::recordings, parlavinetto}},
        {"another model switches speaker identification off",
         [](Mode& m) {
             m.voiceModelID = nova2;
             // Speaker identification goes with the streaming model, so leaving that model turns
             // it off. No question is expected for medium.
             m.diarize = true;
         },
         voiceModel("medium"),
         [](Mode& m) {
             m.voiceModelID = QStringLiteral("medium");
             m.diarize = false;
         },
         true},
        {"another model of the same cloud provider is not asked about",
         [](Mode& m) {
             m.languageModelEnabled = true;
             // The language model is on and already uses this provider, so moving from model 0 to
             // model 1 sends the text nowhere new and asks nothing.
             m.languageModelID = cloudLanguageModel(0);
         },
         [](const ModeChoiceRules& r, const Mode& m) {
             return r.chooseLanguageModel(m, cloudLanguageModel(1));
         },
         [](Mode& m) { m.languageModelID = cloudLanguageModel(1); }, true},
        {"an unknown voice model is kept but not written", nothing, voiceModel("gone"),
         [](Mode& m) { m.voiceModelID = QStringLiteral("gone"); }, false},
        {"identifying speakers chooses the streaming model, whose rules then run",
         [](Mode& m) { m.realtimeOutput = true; }, identifySpeakers(true),
         [](Mode& m) {
             // One switch sets off a chain: speaker identification needs the streaming model, and
             // choosing that model turns realtime off and raises the question about recordings.
             m.diarize = true;
             m.voiceModelID = nova2;
             m.realtimeOutput = false;
         },
         true, Alert::none, CloudUse{CloudUse::Kind::recordings, parlavinetto}},
        {"identifying speakers on the streaming model changes only the switch",
         [](Mode& m) { m.voiceModelID = nova2; }, identifySpeakers(true), [](Mode& m) { m.diarize = true; },
         true},
        {"no longer identifying speakers keeps the model",
         [](Mode& m) {
             // The coupling runs one way: switching identification on brings in the streaming
             // model, but switching it off does not bring an earlier model back.
             m.voiceModelID = nova2;
             m.diarize = true;
         },
         identifySpeakers(false), [](Mode& m) { m.diarize = false; }, true},
        {"another language swaps an English-only model for its multilingual twin",
         [](Mode& m) {
             // French cannot be spoken to small.en, so the model gives way to the language and
             // becomes small.
             m.voiceModelID = QStringLiteral("small.en");
             m.language = QStringLiteral("en");
         },
         language("fr"),
         [](Mode& m) {
             m.voiceModelID = QStringLiteral("small");
             m.language = QStringLiteral("fr");
         },
         true},
        {"English swaps a multilingual model for its English twin and stops translating",
         [](Mode& m) { m.translateToEnglish = true; }, language("en"),
         [](Mode& m) {
             // The reverse swap: small becomes small.en as soon as English is chosen. The rows
             // after this one list models that stay as they are under English.
             m.voiceModelID = QStringLiteral("small.en");
             m.language = QStringLiteral("en");
             m.translateToEnglish = false;
         },
         true},
        {"English keeps large", [](Mode& m) { m.voiceModelID = QStringLiteral("large"); }, language("en"),
         [](Mode& m) { m.language = QStringLiteral("en"); }, true},
        {"English keeps large-distil", [](Mode& m) { m.voiceModelID = QStringLiteral("large-distil"); },
         language("en"), [](Mode& m) { m.language = QStringLiteral("en"); }, true},
        {"English keeps a model without an English twin", [](Mode& m) { m.voiceModelID = nova2; },
         language("en"), [](Mode& m) { m.language = QStringLiteral("en"); }, true},
        {"a language under an unknown voice model is written as it is",
         [](Mode& m) { m.voiceModelID = QStringLiteral("gone"); }, language("en"),
         [](Mode& m) { m.language = QStringLiteral("en"); }, true},
        {"the language model switched on takes the first offered model and asks first", nothing,
         languageModelSwitch(true),
         [](Mode& m) {
             // The base mode names no language model, so the first one offered is filled in. This
             // time the question is about text, not recordings.
             m.languageModelEnabled = true;
             m.languageModelID = firstCloudLanguageModel();
         },
         true, Alert::none, CloudUse{CloudUse::Kind::text, parlavinetto}},
        {"the language model switched off keeps its model",
         [](Mode& m) {
             m.languageModelEnabled = true;
             // The identifier survives switching off; the expected edit touches nothing but the
             // switch.
             m.languageModelID = firstCloudLanguageModel();
         },
         languageModelSwitch(false), [](Mode& m) { m.languageModelEnabled = false; }, true},
        {"an offered language model is not replaced",
         [](Mode& m) {
             m.languageModelEnabled = true;
             m.languageModelID = firstCloudLanguageModel();
         },
         ensureLanguageModel(), nothing, false},
        {"a language model no longer offered is replaced while the switch is on",
         [](Mode& m) {
             m.languageModelEnabled = true;
             // An identifier the catalogue does not offer. With the switch on it is replaced,
             // written and asked about; in the row that follows, with the switch off, the same
             // identifier is left alone.
             m.languageModelID = QStringLiteral("removed-model");
         },
         ensureLanguageModel(), [](Mode& m) { m.languageModelID = firstCloudLanguageModel(); }, true,
         Alert::none, CloudUse{CloudUse::Kind::text, parlavinetto}},
        {"a language model no longer offered stays while the switch is off",
         [](Mode& m) { m.languageModelID = QStringLiteral("removed-model"); }, ensureLanguageModel(), nothing,
         false},
        {"a one-character name is kept but not written", nothing, rename("W"),
         [](Mode& m) { m.name = QStringLiteral("W"); }, false},
        {"blanks do not make a name long enough", nothing, rename(" W "),
         [](Mode& m) { m.name = QStringLiteral(" W "); }, false},
        {"a two-character name is written", nothing, rename("Wo"),
         [](Mode& m) { m.name = QStringLiteral("Wo"); }, true},
        {"an emoji with its skin tone is one character", nothing, rename("👍🏽"),
         [](Mode& m) { m.name = QStringLiteral("👍🏽"); }, false},
        {"a letter with a combining accent is one character", nothing, rename("e\u0301"),
         [](Mode& m) { m.name = QStringLiteral("e\u0301"); }, false},
        {"two emoji are two characters", nothing, rename("👍🏽👍"),
         [](Mode& m) { m.name = QStringLiteral("👍🏽👍"); }, true},
        {"a family of joined emoji is one character", nothing, rename("👩‍👩‍👧"),
         [](Mode& m) { m.name = QStringLiteral("👩‍👩‍👧"); }, false},
        {"a plain switch is written", nothing, edit([](Mode& m) { m.useSystemAudio = true; }),
         [](Mode& m) { m.useSystemAudio = true; }, true},
        {"an edit that changes nothing is not written", nothing,
         edit([](Mode& m) { m.useSystemAudio = false; }), nothing, false},
    };
    return table;
}

// GoogleTest finds this overload by the argument's type and uses it in its messages; without it a
// failing row would be shown as raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class ModeChoiceRulesTable : public testing::TestWithParam<Case> {};

TEST_P(ModeChoiceRulesTable, ChoiceGivesTheModeItsWriteAndItsQuestion) {
    const Case& c = GetParam();
    ModelManager models;
    const ModeChoiceRules rules(models);
    Mode given = baseMode();
    // The order matters: expected is copied from given only after this edit, so it includes the
    // row's starting changes.
    c.given(given);
    Mode expected = given;
    c.expected(expected);

    const ModeChoiceOutcome outcome = c.action(rules, given);
    // Comparing the indented JSON covers all the fields that toJson writes, including those a row
    // does not mention, and a failure shows the differing lines.
    EXPECT_EQ(outcome.mode.toJson().dump(2), expected.toJson().dump(2));
    EXPECT_EQ(outcome.save, c.saved);
    EXPECT_EQ(outcome.alert, c.alert);
    EXPECT_EQ(outcome.cloudUse, c.cloudUse);
}

INSTANTIATE_TEST_SUITE_P(Cases, ModeChoiceRulesTable, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& param) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and requires them to be unique. "English keeps large-distil"
                             // becomes "English_keeps_large_distil", so two rows may not differ in
                             // punctuation alone.
                             QString name = QString::fromUtf8(param.param.name);
                             name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")),
                                          QStringLiteral("_"));
                             return name.toStdString();
                         });

TEST(ModeChoiceRules, SwitchingTheLanguageModelOnWithNoneOfferedAlertsAndWritesItOff) {
    ModelManager models;
    // The second argument replaces the source of offered models, here with an empty list, so the
    // built-in catalogue plays no part.
    const ModeChoiceRules rules(models, [] { return std::vector<Model>{}; });
    const ModeChoiceOutcome outcome = rules.setLanguageModelEnabled(baseMode(), true);
    EXPECT_EQ(outcome.alert, Alert::downloadLanguageModels);
    EXPECT_FALSE(outcome.mode.languageModelEnabled);
    // The write goes ahead although the switch ends up off. With no model chosen there is no
    // provider to ask about.
    EXPECT_TRUE(outcome.save);
    EXPECT_EQ(outcome.cloudUse, std::nullopt);
}

TEST(ModeChoiceRules, OnlyTheStreamingModelNarrowsTheLanguages) {
    Mode mode = baseMode();
    // The 100 entries include "auto", which comes last.
    EXPECT_EQ(ModeChoiceRules::languagesFor(mode.voiceModelID).size(), 100u);
    EXPECT_EQ(ModeChoiceRules::languagesFor(mode.voiceModelID).back().id, "auto");
    mode.voiceModelID = nova2;
    // The identifier alone decides this: the mode's language is still German, and only the model
    // has changed since the 100 above.
    EXPECT_EQ(ModeChoiceRules::languagesFor(mode.voiceModelID).size(), 38u);
}

} // namespace
