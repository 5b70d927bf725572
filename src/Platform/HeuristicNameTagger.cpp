/*
 * Finds names by spelling alone, as runs of capitalised words that are not common words. wordsOf
 * first cuts the text into words and notes for each whether it opens a sentence and whether spaces
 * alone precede it. tagNames then walks that list, grows a run from each candidate and chooses the
 * tag from the run's last word or from the word before the run. Positions count QChars of the
 * original text throughout, so a result can be laid over it directly.
 */
#include "Platform/HeuristicNameTagger.h"

#include <QSet>
#include <QTextBoundaryFinder>

namespace {

struct Word {
    qsizetype start = 0;
    qsizetype length = 0;
    QString text;
    bool sentenceStart = false; // only punctuation that ends a sentence, or nothing, before it
    bool spaceBefore = false;   // separated from the previous word by spaces alone
};

// Entries have to be lower case, because a word is lowered before the lookup. A listed word can
// neither start nor extend a run, so "Theresa May" yields at most "Theresa".
const QSet<QString>& stopWords() {
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const char* word :
             {"a",        "about",   "above",    "add",       "after",     "again",    "all",
              "also",     "an",      "and",      "any",       "apply",     "are",      "as",
              "at",       "back",    "be",       "because",   "been",      "before",   "being",
              "below",    "between", "both",     "but",       "by",        "can",      "cancel",
              "close",    "copy",    "could",    "cut",       "day",       "delete",   "did",
              "do",       "does",    "done",     "down",      "edit",      "each",     "email",
              "file",     "find",    "first",    "for",       "format",    "from",     "further",
              "go",       "good",    "had",      "has",       "have",      "he",       "hello",
              "help",     "her",     "here",     "hers",      "hi",        "him",      "his",
              "home",     "how",     "i",        "if",        "in",        "insert",   "into",
              "is",       "it",      "its",      "just",      "last",      "let",      "like",
              "list",     "me",      "menu",     "message",   "more",      "most",     "my",
              "name",     "new",     "next",     "no",        "nor",       "not",      "notes",
              "now",      "of",      "off",      "ok",        "on",        "once",     "only",
              "open",     "or",      "other",    "our",       "out",       "over",     "own",
              "page",     "paste",   "please",   "previous",  "print",     "quit",     "redo",
              "reply",    "same",    "save",     "search",    "select",    "send",     "settings",
              "she",      "should",  "show",     "so",        "some",      "such",     "tab",
              "than",     "thank",   "thanks",   "that",      "the",       "their",    "them",
              "then",     "there",   "these",    "they",      "this",      "those",    "through",
              "to",       "today",   "tomorrow", "too",       "tools",     "under",    "undo",
              "until",    "up",      "us",       "very",      "view",      "was",      "we",
              "were",     "what",    "when",     "where",     "which",     "while",    "who",
              "why",      "will",    "window",   "with",      "would",     "yes",      "yesterday",
              "you",      "your",    "monday",   "tuesday",   "wednesday", "thursday", "friday",
              "saturday", "sunday",  "january",  "february",  "march",     "april",    "may",
              "june",     "july",    "august",   "september", "october",   "november", "december"}) {
            set.insert(QString::fromLatin1(word));
        }
        return set;
    }();
    return words;
}

// Compared with their case as written: "van" can join two names, while "Van" is treated like
// another capitalised word.
const QSet<QString>& particles() {
    static const QSet<QString> words{"de", "van", "von", "da", "di", "del", "la", "le", "bin"};
    return words;
}

// Also compared with their case, so "Bank" counts and "bank" does not.
const QSet<QString>& organisationEndings() {
    static const QSet<QString> words{"Inc",         "Ltd",        "LLC",    "GmbH",       "Corp",
                                     "Corporation", "Company",    "Co",     "University", "College",
                                     "Institute",   "Foundation", "Bank",   "Group",      "Labs",
                                     "Association", "Society",    "Agency", "Ministry",   "Council"};
    return words;
}

const QSet<QString>& placeCues() {
    static const QSet<QString> words{"in", "at", "from", "near", "visiting"};
    return words;
}

// Asks for a lower-case letter after the capital, which leaves out single letters and acronyms
// such as "NASA" but accepts "McDonald".
bool isCapitalised(const QString& word) {
    if (word.size() < 2 || !word.front().isUpper()) {
        return false;
    }
    for (qsizetype i = 1; i < word.size(); ++i) {
        if (word[i].isLower()) {
            return true;
        }
    }
    return false;
}

bool isOrganisationEnding(const QString& word) {
    return organisationEndings().contains(word);
}

// The finder also returns spaces and punctuation as pieces. Those without a letter or digit are
// not stored; they make up the gap that the next word examines.
std::vector<Word> wordsOf(const QString& text) {
    std::vector<Word> words;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    qsizetype previousEnd = 0;
    bool sentenceEnded = true;
    qsizetype start = 0;
    while (true) {
        const qsizetype end = finder.toNextBoundary();
        if (end < 0) {
            break;
        }
        const QString piece = text.mid(start, end - start);
        bool hasLetterOrDigit = false;
        for (const QChar c : piece) {
            if (c.isLetterOrNumber()) {
                hasLetterOrDigit = true;
                break;
            }
        }
        if (hasLetterOrDigit) {
            // In "Hi. Anna" the gap before "Anna" is ". ": the full stop marks a sentence start
            // and also makes onlySpaces false, so a run cannot cross it.
            const QString gap = text.mid(previousEnd, start - previousEnd);
            // An empty gap does not count as spaces, so the first word of a text and words that
            // touch have spaceBefore false.
            bool onlySpaces = !gap.isEmpty();
            for (const QChar c : gap) {
                if (c == u'.' || c == u'!' || c == u'?' || c == u'\n' || c == u'\r' || c == QChar(0x2029)) {
                    sentenceEnded = true;
                }
                if (c != u' ') {
                    onlySpaces = false;
                }
            }
            words.push_back(Word{start, end - start, piece, sentenceEnded || words.empty(), onlySpaces});
            // Cleared after each stored word, so that a sentence end affects just the word that
            // follows it.
            sentenceEnded = false;
            previousEnd = end;
        }
        start = end;
    }
    return words;
}

} // namespace

std::vector<TaggedName> HeuristicNameTagger::tagNames(const QString& text) {
    const std::vector<Word> words = wordsOf(text);
    const auto isCandidate = [&](const Word& word) {
        // A word directly after "@" is a handle, not a name.
        const bool handle = word.start > 0 && text[word.start - 1] == u'@';
        return !handle && isCapitalised(word.text) && !stopWords().contains(word.text.toLower());
    };
    std::vector<TaggedName> names;
    std::size_t i = 0;
    while (i < words.size()) {
        if (!isCandidate(words[i])) {
            ++i;
            continue;
        }
        std::size_t last = i;
        int capitalisedWords = 1;
        std::size_t next = i + 1;
        // Grows the run while spaces alone separate the words; last is the final word accepted so
        // far and next the one under test.
        while (next < words.size()) {
            if (words[next].spaceBefore && isCandidate(words[next])) {
                last = next;
                ++capitalisedWords;
                ++next;
            } else if (words[next].spaceBefore && particles().contains(words[next].text) &&
                       next + 1 < words.size() && words[next + 1].spaceBefore &&
                       isCandidate(words[next + 1])) {
                // A particle is taken together with the name after it, so a run cannot end on one:
                // "Ludwig van Beethoven" moves last from 0 to 2. Two particles in a row end the
                // run.
                last = next + 1;
                ++capitalisedWords;
                next += 2;
            } else if (words[next].spaceBefore && isOrganisationEnding(words[next].text)) {
                // Reached by endings that fail isCandidate, such as "LLC". The word is not counted
                // as capitalised, but moving last keeps "Acme LLC" from being taken for a lone
                // word.
                last = next;
                ++next;
            } else {
                break;
            }
        }
        // A capital on the first word of a sentence proves nothing, so a lone word there is
        // dropped: "Anna called" gives no name, "We met Anna" gives one, and so does "Anna Smith
        // called".
        const bool standsAlone = capitalisedWords == 1 && last == i;
        if (!(standsAlone && words[i].sentenceStart)) {
            NameTag tag = NameTag::personalName;
            // The ending is tested before the place cue, so "at Acme Corp" is an organisation,
            // while "in Berlin" is a place. With last > i, a lone "Bank" does not become an
            // organisation.
            if (isOrganisationEnding(words[last].text) && last > i) {
                tag = NameTag::organizationName;
            } else if (i > 0 && placeCues().contains(words[i - 1].text.toLower())) {
                tag = NameTag::placeName;
            }
            const qsizetype start = words[i].start;
            // The length runs from the first word's start to the last word's end, inner spaces
            // included: in "met Anna Smith" it is 9 + 5 - 4 = 10.
            names.push_back(TaggedName{start, words[last].start + words[last].length - start, tag});
        }
        // Continues behind the whole run, whether it was reported or dropped, so names do not
        // overlap.
        i = last + 1;
    }
    return names;
}
