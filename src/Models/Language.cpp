/*
 * Defines the language constants and the two lists made from them, and looks a language up by its
 * code. A macro writes one accessor per constant, each with its own static object; the lists copy
 * those objects on first use, and allLanguages() adds further records that have no accessor.
 * getLanguage() searches allLanguages() alone and falls back on a fixed position in it, so the
 * order of that list is part of the lookup's behaviour.
 */
#include "Models/Language.h"

// A macro and not a helper function, because QStringLiteral needs the literal itself at compile
// time and cannot take a `const char*` parameter. Each use must name a function declared in
// Language, and the constant is built when that function is first called.
#define PV_LANGUAGE(function, code, label)                                                                   \
    const Language& Language::function() {                                                                   \
        static const Language language{QStringLiteral(code), QStringLiteral(label)};                         \
        return language;                                                                                     \
    }

PV_LANGUAGE(english, "en", "English")
PV_LANGUAGE(german, "de", "German")
PV_LANGUAGE(czech, "cs", "Czech")
PV_LANGUAGE(danish, "da", "Danish")
PV_LANGUAGE(dutch, "nl", "Dutch")
PV_LANGUAGE(french, "fr", "French")
PV_LANGUAGE(greek, "el", "Greek")
PV_LANGUAGE(hindi, "hi", "Hindi")
PV_LANGUAGE(indonesian, "id", "Indonesian")
PV_LANGUAGE(italian, "it", "Italian")
PV_LANGUAGE(japanese, "ja", "Japanese")
PV_LANGUAGE(korean, "ko", "Korean")
PV_LANGUAGE(norwegian, "no", "Norwegian")
PV_LANGUAGE(polish, "pl", "Polish")
PV_LANGUAGE(portuguese, "pt", "Portuguese")
PV_LANGUAGE(russian, "ru", "Russian")
PV_LANGUAGE(spanish, "es", "Spanish")
PV_LANGUAGE(swedish, "sv", "Swedish")
PV_LANGUAGE(turkish, "tr", "Turkish")
PV_LANGUAGE(ukrainian, "uk", "Ukrainian")
PV_LANGUAGE(bulgarian, "bg", "Bulgarian")
PV_LANGUAGE(catalan, "ca", "Catalan")
PV_LANGUAGE(estonian, "et", "Estonian")
PV_LANGUAGE(finnish, "fi", "Finnish")
PV_LANGUAGE(hungarian, "hu", "Hungarian")
PV_LANGUAGE(latvian, "lv", "Latvian")
PV_LANGUAGE(lithuanian, "lt", "Lithuanian")
PV_LANGUAGE(malay, "ms", "Malay")
PV_LANGUAGE(chinese, "zh", "Chinese")
PV_LANGUAGE(romanian, "ro", "Romanian")
PV_LANGUAGE(slovak, "sk", "Slovak")
PV_LANGUAGE(thai, "th", "Thai")
PV_LANGUAGE(vietnamese, "vi", "Vietnamese")
PV_LANGUAGE(spanishAndEnglish, "multi", "Spanish & English")
PV_LANGUAGE(flemish, "nl-BE", "Flemish")
PV_LANGUAGE(chineseTraditional, "zh-TW", "Chinese (Traditional)")
PV_LANGUAGE(germanSwiss, "de-CH", "German (Swiss)")

#undef PV_LANGUAGE

const std::vector<Language>& Language::streamingLanguages() {
    // Entries are copies in a fixed order. Flemish stands at index 5 and again at index 35, so a
    // search by id stops at index 5, and code that keys entries by id ends up with 37 languages
    // from 38 records. The ids "multi", "nl-BE", "zh-TW" and "de-CH" occur in this list and not in
    // allLanguages().
    static const std::vector<Language> list{
        english(),
        german(),
        czech(),
        danish(),
        dutch(),
        flemish(),
        french(),
        greek(),
        hindi(),
        indonesian(),
        italian(),
        japanese(),
        korean(),
        norwegian(),
        polish(),
        portuguese(),
        russian(),
        spanish(),
        swedish(),
        turkish(),
        ukrainian(),
        bulgarian(),
        catalan(),
        estonian(),
        finnish(),
        hungarian(),
        latvian(),
        lithuanian(),
        malay(),
        chinese(),
        romanian(),
        slovak(),
        thai(),
        vietnamese(),
        spanishAndEnglish(),
        flemish(),
        chineseTraditional(),
        germanSwiss(),
    };
    return list;
}

namespace {
// Makes a record for a language without an accessor. The text is read as Latin-1, one character
// per byte, so keep both arguments plain ASCII: an accented letter saved as UTF-8 would turn into
// two characters.
Language record(const char* id, const char* name) {
    return {QString::fromLatin1(id), QString::fromLatin1(name)};
}
} // namespace

const std::vector<Language>& Language::allLanguages() {
    // German must stay at index 1, because getLanguage() returns that position when it finds
    // nothing. New languages can be added further down without touching the lookup. Keep each id
    // unique here: the search stops at the first match, so a second record with the same id would
    // never be returned by it.
    static const std::vector<Language> list{
        english(),
        german(),
        czech(),
        danish(),
        dutch(),
        french(),
        greek(),
        hindi(),
        indonesian(),
        italian(),
        korean(),
        norwegian(),
        polish(),
        portuguese(),
        russian(),
        spanish(),
        swedish(),
        turkish(),
        ukrainian(),
        japanese(),
        chinese(),
        catalan(),
        finnish(),
        vietnamese(),
        malay(),
        romanian(),
        hungarian(),
        thai(),
        bulgarian(),
        lithuanian(),
        latvian(),
        estonian(),
        slovak(),
        record("ar", "Arabic"),
        record("he", "Hebrew"),
        record("ta", "Tamil"),
        record("ur", "Urdu"),
        record("hr", "Croatian"),
        record("la", "Latin"),
        record("mi", "Maori"),
        record("ml", "Malayalam"),
        record("cy", "Welsh"),
        record("te", "Telugu"),
        record("fa", "Persian"),
        record("bn", "Bengali"),
        record("sr", "Serbian"),
        record("az", "Azerbaijani"),
        record("sl", "Slovenian"),
        record("kn", "Kannada"),
        record("mk", "Macedonian"),
        record("br", "Breton"),
        record("eu", "Basque"),
        record("is", "Icelandic"),
        record("hy", "Armenian"),
        record("ne", "Nepali"),
        record("mn", "Mongolian"),
        record("bs", "Bosnian"),
        record("kk", "Kazakh"),
        record("sq", "Albanian"),
        record("sw", "Swahili"),
        record("gl", "Galician"),
        record("mr", "Marathi"),
        record("pa", "Punjabi"),
        record("si", "Sinhala"),
        record("km", "Khmer"),
        record("sn", "Shona"),
        record("yo", "Yoruba"),
        record("so", "Somali"),
        record("af", "Afrikaans"),
        record("oc", "Occitan"),
        record("ka", "Georgian"),
        record("be", "Belarusian"),
        record("tg", "Tajik"),
        record("sd", "Sindhi"),
        record("gu", "Gujarati"),
        record("am", "Amharic"),
        record("yi", "Yiddish"),
        record("lo", "Lao"),
        record("uz", "Uzbek"),
        record("fo", "Faroese"),
        record("ht", "Haitian"),
        record("ps", "Pashto"),
        record("tk", "Turkmen"),
        record("nn", "Nynorsk"),
        record("mt", "Maltese"),
        record("sa", "Sanskrit"),
        record("lb", "Luxembourgish"),
        record("my", "Myanmar"),
        record("bo", "Tibetan"),
        record("tl", "Tagalog"),
        record("mg", "Malagasy"),
        record("as", "Assamese"),
        record("tt", "Tatar"),
        record("haw", "Hawaiian"),
        record("ln", "Lingala"),
        record("ha", "Hausa"),
        record("ba", "Bashkir"),
        record("jw", "Javanese"),
        record("su", "Sundanese"),
        record("auto", "Automatic"),
    };
    return list;
}

// The result refers to an element of the static list, so it stays valid while the program runs. It
// is a copy of the constant, not the same object: getLanguage("en") and english() have equal ids
// but different addresses.
const Language& Language::getLanguage(const QString& id) {
    const auto& list = allLanguages();
    for (const Language& language : list) {
        if (language.id == id) {
            return language;
        }
    }
    // Reached for an empty id, a different letter case or a code missing from the list: "de"
    // matches at index 1 in the loop, while "DE" matches nothing and still gives German from here.
    // A caller that must tell an unknown id from German has to compare the returned id with the
    // one it passed.
    return list[1];
}
