/*
 * Serves the modes stored as JSON files in one folder, plus one built in code while its setting is
 * on. The active mode is kept in the settings as a key alone, and its content is looked up from
 * that key when needed. The list and the active mode are cached under `mutex_`, which is released
 * before files are read or notifications posted. Saving and deleting drop the cached list before
 * they notify, so a listener that asks for the modes gets them from the files again.
 */
#include "Modes/ModeManager.h"

#include "Core/AppEvents.h"
#include "Core/AppFolders.h"
#include "Core/FileOperations.h"
#include "Core/TextUtilities.h"
#include "Core/UnreadableFileAlert.h"
#include "Foundation/AtomicFile.h"
#include "Foundation/ErrorReporting.h"
#include "Foundation/Logging.h"
#include "Models/ModelManager.h"
#include "Modes/BuiltInPrompts.h"
#include "Modes/ModeSettings.h"

#include <QFile>
#include <algorithm>
#include <filesystem>

namespace {

// Keys sort by the Unicode scalar values of their composed forms.
std::vector<char32_t> sortKey(const QString& key) {
    // Composing first makes é sort the same whether it is stored as one character or as e with an
    // accent. Whole scalars are compared because UTF-16 units would put U+1F600, which starts with
    // the surrogate 0xD83D, before U+FFFD.
    const QList<uint> scalars = key.normalized(QString::NormalizationForm_C).toUcs4();
    return std::vector<char32_t>(scalars.begin(), scalars.end());
}

void sortByKey(std::vector<Mode>& modes) {
    std::vector<std::pair<std::vector<char32_t>, Mode>> keyed;
    keyed.reserve(modes.size());
    for (Mode& mode : modes) {
        // The sort key is computed once for each mode, not at each comparison. It is read before
        // the mode is moved, since std::move is only a cast and the move itself happens inside
        // emplace_back.
        keyed.emplace_back(sortKey(mode.key), std::move(mode));
    }
    // Stable, so modes that share a key, such as copies of a file, keep the order in which they
    // were gathered.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    modes.clear();
    for (auto& entry : keyed) {
        modes.push_back(std::move(entry.second));
    }
}

const QString& modeFileSuffix() {
    static const QString suffix = QStringLiteral(".json");
    return suffix;
}

QString couldNotGetURL(const QString& key) {
    return QStringLiteral("Could not get Mode file URL for key ") + key;
}

} // namespace

ModeManager::ModeManager(ModelManager& modelManager, AxManager& axManager, ClipboardManager* clipboardManager)
    : modelManager_(modelManager), axManager_(axManager), clipboardManager_(clipboardManager),
      parlaModeKey_(parlaPrompt().id) {
    loadTemplateModes();
}

ModeManager::~ModeManager() = default;

// Built afresh at each call, so a change to its settings shows without any file being written.
Mode ModeManager::makeParlaMode() const {
    Mode mode;
    mode.key = parlaModeKey_;
    mode.name = QStringLiteral("Parla");
    mode.voiceModelID = ModeSettings::parlaModeVoiceModelID.read();
    mode.language = ModeSettings::parlaModeLanguage.read();
    mode.languageModelEnabled = true;
    mode.languageModelID = ModeSettings::parlaModeLanguageModelID.read();
    mode.prompt = parlaPrompt().content;
    mode.promptExamples = parlaPrompt().examples;
    // A new Mode starts with the default template, so having none takes an explicit clear.
    mode.contextTemplate.clear();
    mode.contextFromSelection = true;
    mode.contextFromClipboard = true;
    mode.contextFromActiveApplication = true;
    return mode;
}

bool ModeManager::isParlaModeActive() {
    return activeMode().key == parlaModeKey_;
}

std::optional<QString> ModeManager::modeFileURL(const QString& key) {
    const auto folder = appSubfolderURL(QStringLiteral("modes"));
    if (!folder) {
        return std::nullopt;
    }
    // The key becomes a file name, so it must be a single path component to stay within the
    // folder.
    if (!isSinglePathComponent(key)) {
        return std::nullopt;
    }
    return folder.value() + u'/' + key + modeFileSuffix();
}

std::optional<Mode> ModeManager::readStoredMode(const QString& path, QStringList* unreadableKeys) {
    const QString fileName = path.mid(path.lastIndexOf(u'/') + 1);
    ModeFileContent content = readModeFile(path);
    switch (content.kind) {
    case ModeFileContent::Kind::unreadable:
        logError(QStringLiteral("Error parsing metadata: ") + content.error);
        // A file that does not exist is only logged. Its key is not reported as unreadable, so
        // reloadModes does not hold on to it as the active one.
        if (pathExists(path)) {
            if (unreadableKeys != nullptr) {
                // The key inside cannot be read, so the file name stands in for it: "work.json" is
                // reported as "work".
                unreadableKeys->append(fileName.chopped(modeFileSuffix().size()));
            }
            tellUnreadableOnce(path, content.error);
        }
        return std::nullopt;
    case ModeFileContent::Kind::notAnObject: {
        // Read as the default mode, it would be saved over the real one; keep it for the user.
        const QString keptAs = keepUnreadableFileAside(path, content.error);
        alertUnreadableFile(QStringLiteral("A mode could not be read"), {path, content.error, keptAs},
                            QStringLiteral("Its mode is left out of the list."));
        return std::nullopt;
    }
    case ModeFileContent::Kind::object:
        break;
    }
    if (!content.hasKey || !isSinglePathComponent(content.mode.key)) {
        // Without a key of its own the mode would take "default" and be written over that mode;
        // with one that names no file it would run as the default mode and never be saved or deleted.
        content.mode.key = fileName.chopped(modeFileSuffix().size());
    }
    content.mode.storedFileName = fileName;
    return std::move(content.mode);
}

void ModeManager::tellUnreadableOnce(const QString& path, const QString& reason) {
    {
        std::lock_guard lock(mutex_);
        // The insertion tells whether the path was new, so test and record are one step under the
        // lock and two threads cannot both show the alert.
        if (!toldUnreadableFiles_.insert(path).second) {
            return;
        }
    }
    alertUnreadableFile(QStringLiteral("A mode cannot be read"), {path, reason, {}},
                        QStringLiteral("Its mode is left out of the list until the file can be read, and no "
                                       "other mode is made in its place."));
}

std::optional<QString> ModeManager::storedFilePath(const Mode& mode) {
    if (mode.storedFileName.isEmpty()) {
        return modeFileURL(mode.key);
    }
    const auto folder = appSubfolderURL(QStringLiteral("modes"));
    const QString& name = mode.storedFileName;
    // A name read earlier is checked again before use, so saving and deleting reach only ".json"
    // files directly in the modes folder.
    if (!folder || !isSinglePathComponent(name) || !name.endsWith(modeFileSuffix())) {
        return std::nullopt;
    }
    return folder.value() + u'/' + name;
}

std::vector<Mode> ModeManager::loadModes() {
    return readModeFolder().modes;
}

ModeManager::ModeFolder ModeManager::readModeFolder() {
    const auto folder = appSubfolderURL(QStringLiteral("modes"));
    if (!folder) {
        logError(QStringLiteral("Modes folder does not exist"));
        return {};
    }
    namespace fs = std::filesystem;
    std::error_code error;
    // With an error code passed in, a failure to open or advance ends the loop below instead of
    // throwing.
    fs::directory_iterator entries(fs::path(QFile::encodeName(folder.value()).toStdString()), error);
    // The paths are collected first, so that reading, which may set a broken file aside, starts
    // after the walk through the folder has ended.
    QStringList paths;
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        paths.append(QFile::decodeName(QByteArray::fromStdString(entries->path().string())));
    }
    if (error) {
        logError(QStringLiteral("Error fetching modes: ") + QString::fromStdString(error.message()));
        reportError(error);
        // A failure midway discards the paths found so far, so a part of the folder is not taken
        // for the whole.
        return {};
    }

    ModeFolder read;
    for (const QString& path : paths) {
        if (!path.endsWith(modeFileSuffix())) {
            continue;
        }
        if (auto mode = readStoredMode(path, &read.unreadableKeys)) {
            read.modes.push_back(std::move(*mode));
        }
    }
    // Added before the sort, so it takes its place by key like the stored modes.
    if (ModeSettings::parlaModeEnabled.read()) {
        read.modes.push_back(makeParlaMode());
    }
    sortByKey(read.modes);
    return read;
}

std::vector<Mode> ModeManager::modes() {
    {
        std::lock_guard lock(mutex_);
        if (cachedModes_) {
            return *cachedModes_;
        }
    }
    // Read without the lock, so two first callers may each go through the folder; the last to
    // finish fills the cache.
    std::vector<Mode> loaded = loadModes();
    std::lock_guard lock(mutex_);
    cachedModes_ = loaded;
    return loaded;
}

void ModeManager::reloadModes() {
    ModeFolder read = readModeFolder();
    const std::vector<Mode>& loaded = read.modes;
    {
        std::lock_guard lock(mutex_);
        cachedModes_ = loaded;
    }
    const QString storedKey = ModeSettings::activeModeKey.read();
    if (read.unreadableKeys.contains(storedKey)) {
        // The active mode's file cannot be read for now: it stays the active one.
        setActiveMode(storedKey, true);
    } else if (loaded.empty()) {
        setActiveMode(QString(), true);
    } else {
        // When the stored key has no mode, activeMode may answer with the default mode. Say "work"
        // is stored, has no file and is not cached: "default" becomes active if it is listed,
        // otherwise the first mode in key order.
        const QString activeKey = activeMode().key;
        const bool listed =
            std::any_of(loaded.begin(), loaded.end(), [&](const Mode& m) { return m.key == activeKey; });
        // Called even when the key stays the same, because it also drops the cached active mode,
        // which may come from the former files.
        setActiveMode(listed ? activeKey : loaded.front().key, true);
    }
    // The files may be others now (the application folder moved): what shows or edits a mode
    // reads it again instead of writing its old copy over them.
    postNotification(AppEvent::modeStateUpdated);
}

std::optional<Mode> ModeManager::loadMode(const QString& key) {
    // Answered before any file is looked for, and whether or not the setting that lists this mode
    // is on.
    if (key == parlaModeKey_) {
        return makeParlaMode();
    }
    const auto url = modeFileURL(key);
    if (!url) {
        logError(couldNotGetURL(key));
        return std::nullopt;
    }
    if (!pathExists(*url)) {
        // A mode listed from a file named otherwise (a copy, a file renamed by hand).
        for (Mode& listed : loadModes()) {
            if (listed.key == key) {
                return std::move(listed);
            }
        }
    }
    return readStoredMode(*url);
}

Result<void, QString> ModeManager::saveMode(const Mode& mode) {
    // `url` only proves that the key can name a file; `path` is the file written. A mode with key
    // "work" read from "work copy.json" goes back to "work copy.json".
    const auto url = modeFileURL(mode.key);
    const auto path = storedFilePath(mode);
    if (!url || !path) {
        logError(couldNotGetURL(mode.key));
        return fail(couldNotGetURL(mode.key));
    }
    Mode stored = mode;
    Result<void, QString> written;
    // The mode built in code has no file, so `written` keeps its initial success and just the
    // cache and the notification follow.
    if (mode.key != parlaModeKey_) {
        written = saveJSON(mode.toJson(), *path);
        if (!written) {
            logError(QStringLiteral("Could not save Mode to file"));
        } else {
            // A mode saved for the first time learns its file name here, so the cached active copy
            // leads later saves and deletes to the same file.
            stored.storedFileName = path->mid(path->lastIndexOf(u'/') + 1);
        }
    }
    {
        std::lock_guard lock(mutex_);
        if (mode.key == ModeSettings::activeModeKey.read()) {
            cachedActiveMode_ = std::move(stored);
        }
        cachedModes_.reset();
    }
    postNotification(AppEvent::modeStateUpdated);
    return written;
}

Result<void, QString> ModeManager::deleteMode(const Mode& mode) {
    const auto path = storedFilePath(mode);
    if (!path || !modeFileURL(mode.key)) {
        return fail(couldNotGetURL(mode.key));
    }
    Result<void, QString> deleted;
    if (!deleteFile(*path)) {
        // The failure is kept for the end instead of returned at once, so the active key and the
        // caches are brought in line with the folder either way.
        deleted = fail(QStringLiteral("Could not delete file: ") + *path);
    }
    if (mode.key == ModeSettings::activeModeKey.read()) {
        // Another file of the same key (a copy) keeps the key active.
        const std::vector<Mode> remaining = loadModes();
        const bool stillListed = std::any_of(remaining.begin(), remaining.end(),
                                             [&](const Mode& other) { return other.key == mode.key; });
        if (remaining.empty()) {
            // With no mode left, this makes a default mode and activates it, unless a file that
            // cannot be read is still there.
            validateModes();
        } else if (!stillListed) {
            ModeSettings::activeModeKey.write(remaining.front().key);
        }
    }
    {
        std::lock_guard lock(mutex_);
        if (cachedActiveMode_ && cachedActiveMode_->key == mode.key) {
            cachedActiveMode_.reset();
        }
        cachedModes_.reset();
    }
    postNotification(AppEvent::modeStateUpdated);
    return deleted;
}

Mode ModeManager::activeMode() {
    const QString key = ModeSettings::activeModeKey.read();
    {
        std::lock_guard lock(mutex_);
        // The keys are compared because the setting can be written without going through
        // setActiveMode, as deleteMode does; a copy of another mode is then not served.
        if (cachedActiveMode_ && cachedActiveMode_->key == key) {
            return *cachedActiveMode_;
        }
    }
    // When nothing can be loaded, the default mode is cached under its own key while the setting
    // stays as it is. If the setting holds another key, the next call finds no match and tries the
    // file again.
    Mode mode = loadMode(key).value_or(defaultMode());
    std::lock_guard lock(mutex_);
    cachedActiveMode_ = mode;
    return mode;
}

void ModeManager::setActiveMode(const QString& key, bool notify) {
    // The key is written before the cache is dropped, so a caller that finds the cache empty
    // afterwards loads the new mode and not the old one.
    ModeSettings::activeModeKey.write(key);
    {
        std::lock_guard lock(mutex_);
        cachedActiveMode_.reset();
    }
    if (notify) {
        postNotification(AppEvent::modeActiveUpdate, QVariant(true));
    }
}

QString ModeManager::makeModeKey(const QString& name) {
    // "Work/Home" becomes "work-home", and if that is taken, "work-home-" with a random ending
    // from randomString(4).
    QString candidate = name.toLower();
    // The key names a file: it may not leave the folder or be empty.
    candidate.replace(u'/', u'-').replace(QChar(u'\0'), u'-');
    if (candidate.isEmpty() || candidate == u"." || candidate == u"..") {
        candidate = QStringLiteral("mode");
    }
    const std::vector<Mode> listed = loadModes();
    auto taken = [&](const QString& key) {
        if (key == parlaModeKey_) {
            return true; // never written, so a mode of that key would be lost
        }
        if (std::any_of(listed.begin(), listed.end(), [&](const Mode& m) { return m.key == key; })) {
            return true;
        }
        // A file can hold another key than its name or be unreadable and so missing from the list.
        // Its name still counts as taken, or saving the new mode would overwrite it.
        const auto url = modeFileURL(key);
        return url && pathExists(*url);
    };
    if (!taken(candidate)) {
        return candidate;
    }
    QString extended;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        extended = candidate + u'-' + randomString(4);
        if (!taken(extended)) {
            break;
        }
    }
    return extended;
}

QString ModeManager::firstDownloadedVoiceModelID() {
    const std::vector<Model> downloaded = modelManager_.getDownloadedVoiceModels();
    // With nothing downloaded the small model's id is used, so a new mode still names a voice
    // model.
    return downloaded.empty() ? Model::small().id : downloaded.front().id;
}

Mode ModeManager::createMode(const QString& name) {
    Mode mode;
    mode.key = makeModeKey(name);
    mode.name = name;
    mode.voiceModelID = firstDownloadedVoiceModelID();
    mode.language = QStringLiteral("en");
    mode.languageModelID = Model::mistral7bInstructV01().id;
    return mode;
}

void ModeManager::createDefaultMode() {
    const Mode mode = createMode(QStringLiteral("Default"));
    (void)saveMode(mode);
    // Activated after the save, so listeners that look the mode up by its key can find its file.
    setActiveMode(mode.key, true);
}

void ModeManager::reloadModesOfNewFolder() {
    // Read first, because createDefaultMode makes its own mode the active one. The choice is
    // written back below if the new folder has a mode of that key.
    const QString chosen = ModeSettings::activeModeKey.read();
    const auto isStored = [this](const Mode& mode) { return mode.key != parlaModeKey_; };
    const std::vector<Mode> found = loadModes();
    // The mode built in code does not count here. With it alone the list is not empty, so
    // validateModes would make no default and the folder would stay without a stored mode.
    if (std::none_of(found.begin(), found.end(), isStored)) {
        createDefaultMode();
    }
    validateModes();
    const std::vector<Mode> listed = loadModes();
    if (std::any_of(listed.begin(), listed.end(), [&](const Mode& mode) { return mode.key == chosen; })) {
        ModeSettings::activeModeKey.write(chosen);
    }
    // Comes last, so that the restored key is judged against the final files and listeners are
    // told once everything is in place.
    reloadModes();
}

void ModeManager::validateModes() {
    // A mode file that cannot be read for now is a mode all the same: a default made in its
    // place would stand beside it (and be the active one) once the file can be read again.
    if (const ModeFolder read = readModeFolder(); read.modes.empty() && read.unreadableKeys.isEmpty()) {
        createDefaultMode();
    }
    // The loop runs over its own copy of the list, so the saves inside it, which drop the cached
    // list, do not disturb it.
    for (const Mode& mode : loadModes()) {
        QString id = mode.voiceModelID;
        if (id == Model::pvDeepgramWhisperLarge().id) {
            id = Model::pvDeepgramNova2().id;
        }
        const auto model = modelManager_.getVoiceModel(id);
        if (!model) {
            continue;
        }
        // Only an English mode whose model also covers other languages, and is not the large one,
        // goes on to the search for a variant.
        if (mode.language != u"en" || model->isEnglish() || model->id == Model::large().id) {
            continue;
        }
        const Model english = modelManager_.getEnglishModel(*model);
        // A variant is chosen only if it is already downloaded, the English one first. For a model
        // "small" the second try is "small-distil"; with neither at hand the id stays as it is.
        if (modelManager_.isModelDownloaded(english)) {
            id = english.id;
        } else if (const auto distil = modelManager_.getVoiceModel(model->id + QStringLiteral("-distil"));
                   distil && modelManager_.isModelDownloaded(*distil)) {
            id = distil->id;
        }
        // Only what changed is written again.
        if (id != mode.voiceModelID) {
            // The copy carries storedFileName along, so the repaired mode is written to the file
            // it came from.
            Mode repaired = mode;
            repaired.voiceModelID = id;
            (void)saveMode(repaired);
        }
    }
}
