#pragma once

// A language that speech recognition accepts: the code a mode stores and hands to the
// recognisers, and the English name the user sees. The constants and both lists are built once,
// on first use, and are safe to read from any thread.

#include <QString>
#include <vector>

struct Language {
    QString id;
    QString name;

    static const Language& english();
    static const Language& german();
    static const Language& czech();
    static const Language& danish();
    static const Language& dutch();
    static const Language& french();
    static const Language& greek();
    static const Language& hindi();
    static const Language& indonesian();
    static const Language& italian();
    static const Language& japanese();
    static const Language& korean();
    static const Language& norwegian();
    static const Language& polish();
    static const Language& portuguese();
    static const Language& russian();
    static const Language& spanish();
    static const Language& swedish();
    static const Language& turkish();
    static const Language& ukrainian();
    static const Language& bulgarian();
    static const Language& catalan();
    static const Language& estonian();
    static const Language& finnish();
    static const Language& hungarian();
    static const Language& latvian();
    static const Language& lithuanian();
    static const Language& malay();
    static const Language& chinese();
    static const Language& romanian();
    static const Language& slovak();
    static const Language& thai();
    static const Language& vietnamese();
    static const Language& spanishAndEnglish();
    static const Language& flemish();
    static const Language& chineseTraditional();
    static const Language& germanSwiss();

    // The languages of the cloud streaming model (38 records; Flemish stands twice).
    static const std::vector<Language>& streamingLanguages();
    // Every language of the on-device and batch models (100 records), ending with "auto".
    static const std::vector<Language>& allLanguages();

    // The first record of allLanguages() whose id equals `id` exactly; German when none does.
    static const Language& getLanguage(const QString& id);
};
