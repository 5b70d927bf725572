/*
 * Runs dictations against the real application in a process of its own, with local servers in
 * place of the network services and a fixture window as the text field. The constructor starts the
 * servers and writes their addresses into the settings; modes, models and keys are stored next,
 * and launch() then starts the field and the application. After that the methods press keys, play
 * speech, and read back log lines, field text, saved files and accessibility texts. The
 * application reacts in its own time, so results are polled for. The destructor takes back the
 * stored keys and ends the clipboard process.
 */
#include "support/DictationSession.h"

#include "Core/AppFolders.h"
#include "Core/AppSwitches.h"
#include "Core/ProviderAddresses.h"
#include "Models/Model.h"
#include "Models/ModelManager.h"
#include "Models/ModelSources.h"
#include "Modes/ModeSettings.h"
#include "Platform/linux/AtspiAxBackend.h"
#include "Platform/linux/LibsecretSecretStore.h"
#include "Speech/CloudSpeechSettings.h"
#include "support/DictationRig.h"
#include "support/SpeechSamples.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

namespace {

using namespace std::chrono_literals;

// A program that cannot be started, crashes or outlasts the timeout counts as failed, the same as
// one that returns another code than 0.
bool run(const QString& program, const QStringList& arguments, int timeoutMs = 30000) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Failure and empty output look the same to the caller: a search without a match and a clipboard
// that cannot be read both give an empty string.
QString output(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0) {
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Every text an element and the elements below it hold (labels, fields, buttons), through the
// children the attribute names: all of them, or only those on the screen.
void collectTexts(AtspiAxBackend& backend, const AXUIElement& element, const QString& childrenAttribute,
                  int depth, QStringList& texts) {
    // The limits keep a deep or huge tree from holding up the test: depths 0 to 12 are read, and
    // no further element once more than 500 texts are found. The count is checked on entering an
    // element that may add two, so the list can end at 502.
    if (!element || depth > 12 || texts.size() > 500) {
        return;
    }
    // An element may hold both, so one element can add two texts, the value before the title.
    for (const char* attribute : {"AXValue", "AXTitle"}) {
        const auto reply = backend.copyAttributeValue(element, QString::fromLatin1(attribute));
        if (reply.value) {
            // A value can also be of another type, such as a number; strings that are not empty
            // are collected and the others passed over.
            if (const auto* text = std::get_if<QString>(&reply.value->value); text && !text->isEmpty()) {
                texts << *text;
            }
        }
    }
    const auto children = backend.copyAttributeValue(element, childrenAttribute);
    // An element without the attribute is a leaf and ends the descent here.
    if (const auto* list = children.value ? std::get_if<AXArray>(&children.value->value) : nullptr) {
        for (const AXObject& child : *list) {
            if (const auto* handle = std::get_if<AXUIElement>(&child.value)) {
                collectTexts(backend, *handle, childrenAttribute, depth + 1, texts);
            }
        }
    }
}

// The X id of the shown recording window, or empty.
QString recordingWindowId() {
    // xdotool prints one id a line; the first is taken, and value(0) gives an empty string when
    // there is none.
    return output(QStringLiteral("xdotool"),
                  {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                   QStringLiteral("^parlavinetto recording$")})
        .split(u'\n', Qt::SkipEmptyParts)
        .value(0);
}

} // namespace

DictationSession::DictationSession() {
    http.start();
    stream.start();
    // No address reaches the network: model files, speech and chat services are the fixtures.
    http.setReply("GET", "/" + Model::vadV1().fileName().toUtf8(), FixtureHttpServer::Reply::generated(4096));
    ModelSourceKeys::modelFileServerAddress.write(http.baseUrl() + u'/');
    ModelSourceKeys::modelHubAddress.write(http.baseUrl() + u'/');
    CloudSpeechSettings::speechServiceAddress.write(http.baseUrl());
    CloudSpeechSettings::transcriptionServiceAddress.write(http.baseUrl());
    CloudSpeechSettings::speechStreamingAddress.write(stream.baseUrl());
    ProviderAddressKeys::parlavinetto.write(http.baseUrl());
    // A returning user: no first-run window takes the focus from the text field.
    AppSwitches::completedOnboarding.write(true);
    // Makes Qt publish the application's accessibility tree whatever the desktop's switch says;
    // textsThrough() reads the texts from that tree. It has to be set before launch() starts the
    // process.
    app_.setEnvironmentVariable(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
}

DictationSession::~DictationSession() {
    LibsecretSecretStore keyring;
    // Keys in the keyring outlast this process, so those that storeKey() managed to store are
    // removed again.
    for (const QString& account : storedAccounts_) {
        (void)keyring.remove(account);
    }
    if (clipboardOwner_) {
        // This xclip would go on serving the clipboard after the test if it were not ended.
        clipboardOwner_->kill();
        clipboardOwner_->waitForFinished(3000);
    }
}

bool DictationSession::installLocalSpeechModel() {
    const auto small = ModelManager().getVoiceModel(QStringLiteral("small"));
    return small && DictationRig::installWhisperModel(*small);
}

bool DictationSession::writeMode(const Mode& mode) {
    const auto modes = appSubfolderURL(QStringLiteral("modes"));
    if (!modes) {
        return false;
    }
    // The mode's key is the file name, so writing a mode with the same key again replaces the
    // earlier one.
    QFile file(QDir(modes.value()).filePath(mode.key + QStringLiteral(".json")));
    return file.open(QIODevice::WriteOnly) &&
           file.write(QByteArray::fromStdString(mode.toJson().dump(2))) > 0;
}

bool DictationSession::useMode(const Mode& mode) {
    // The file comes first: when it cannot be written, the active mode stays as it was and does
    // not point to a mode without a file.
    return writeMode(mode) && ModeSettings::activeModeKey.write(mode.key);
}

void DictationSession::storeKey(const QString& account, const QString& key) {
    LibsecretSecretStore keyring;
    if (keyring.store(account, QStringLiteral("parlavinetto test key"), key)) {
        storedAccounts_ << account;
    }
}

bool DictationSession::launch(AxFixtureProcess::Accessibility fieldAccessibility) {
    // The field is shown and focused before the application starts, so that the last wait can tell
    // whether the launch left the focus in "Notes". field_ is null until here, so the methods that
    // read the field's text need launch() first.
    field_ = std::make_unique<AxFixtureProcess>(
        QStringList{QStringLiteral("--title"), QStringLiteral("Notes"), QStringLiteral("--report")},
        fieldAccessibility);
    if (!field_->waitUntilReady()) {
        return false;
    }
    if (!app_.start() || !app_.waitForLine(RunningApp::loggedLine(QStringLiteral("Launch finished")), 60s)) {
        return false;
    }
    // The microphone list arrives shortly after the launch; the text field keeps the focus.
    return TestEnvironment::waitUntil([] { return activeWindowTitle() == QStringLiteral("Notes"); }, 10s);
}

bool DictationSession::pressKeys(const QString& keys) {
    return run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
}

// The keys stay down on the shared display until releaseKeys() is called with the same keys; until
// then they colour every other key press there.
bool DictationSession::holdKeys(const QString& keys) {
    return run(QStringLiteral("xdotool"), {QStringLiteral("keydown"), keys});
}

bool DictationSession::releaseKeys(const QString& keys) {
    return run(QStringLiteral("xdotool"), {QStringLiteral("keyup"), keys});
}

bool DictationSession::startWithToggle() {
    const QString recording = RunningApp::loggedLine(QStringLiteral("Status image IconRecording"));
    // The log keeps the lines of earlier dictations, so the count is taken before the key press:
    // with two such lines already there, the third one is the sign that this recording has
    // started.
    const qsizetype before = app_.lines().count(recording);
    return pressToggle() &&
           TestEnvironment::waitUntil([&] { return app_.lines().count(recording) > before; }, 120s);
}

// Speech is played once the recording has begun, and speak() returns when it has been played, so
// the second press does not cut it off. True means that the stop was pressed; the result is still
// to come and has to be waited for.
bool DictationSession::dictate(const QString& wavFile) {
    return startWithToggle() && speak(wavFile) && pressToggle();
}

bool DictationSession::speak(const QString& wavFile) {
    return run(QStringLiteral("paplay"), {QStringLiteral("--device=micfeed"), wavFile}, 60000);
}

QString DictationSession::speechFile(const QString& sentence, const QString& name) {
    return DictationRig::writeAudioFile(SpeechSamples::padded(SpeechSamples::spoken(sentence), 0.3, 0.5),
                                        name);
}

void DictationSession::copyElsewhere(const QString& text) {
    // Under X11 the clipboard's contents live in the process that owns them, so xclip has to keep
    // running for as long as the text is needed. The previous one is ended before it is replaced.
    if (clipboardOwner_) {
        clipboardOwner_->kill();
        clipboardOwner_->waitForFinished(3000);
    }
    // In the foreground (-quiet), so that the session can end it.
    clipboardOwner_ = std::make_unique<QProcess>();
    clipboardOwner_->start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                                     QStringLiteral("clipboard"), QStringLiteral("-i")});
    clipboardOwner_->write(text.toUtf8());
    // xclip reads its input to the end before it offers the text, so without closing the channel
    // the clipboard would not change.
    clipboardOwner_->closeWriteChannel();
    // Starting xclip does not mean that it owns the clipboard yet; the text is read back until it
    // matches, for 5 seconds at most.
    TestEnvironment::waitUntil([&] { return clipboardText() == text; }, 5s);
}

QString DictationSession::clipboardText() {
    return output(QStringLiteral("xclip"),
                  {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o")});
}

QString DictationSession::activeWindowTitle() {
    // xdotool ends the name with a line break, which has to go before the title can be compared
    // with "Notes".
    return output(QStringLiteral("xdotool"),
                  {QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")})
        .trimmed();
}

bool DictationSession::waitForLog(const QString& line, std::chrono::milliseconds timeout) {
    return app_.waitForLine(RunningApp::loggedLine(line), timeout);
}

bool DictationSession::waitForImage(const QString& image, std::chrono::milliseconds timeout) {
    return waitForLog(QStringLiteral("Status image ") + image, timeout);
}

bool DictationSession::waitForFieldText(const QString& text, std::chrono::milliseconds timeout) {
    // The whole text has to match, so anything the field held before the dictation belongs in
    // `text` as well.
    return TestEnvironment::waitUntil([&] { return field_->reportedText() == text; }, timeout);
}

QString DictationSession::waitForAnyFieldText(std::chrono::milliseconds timeout) {
    TestEnvironment::waitUntil([&] { return !field_->reportedText().isEmpty(); }, timeout);
    // Read again after the wait, so a timeout gives an empty string and otherwise the caller gets
    // the text as it stands now.
    return field_->reportedText();
}

QStringList DictationSession::recordingFolders() {
    const auto recordings = appSubfolderURL(QStringLiteral("recordings"));
    if (!recordings) {
        return {};
    }
    QStringList folders;
    // Sorted by name and with unfinished recordings included, as nothing here looks into the
    // folders.
    for (const QString& name :
         QDir(recordings.value()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        folders << QDir(recordings.value()).filePath(name);
    }
    return folders;
}

nlohmann::json DictationSession::metadataOf(const QString& folder) {
    QFile file(QDir(folder).filePath(QStringLiteral("meta.json")));
    if (!file.open(QIODevice::ReadOnly)) {
        return nullptr;
    }
    // The last argument turns exceptions off: text that is no valid JSON gives a discarded value,
    // while a file that cannot be opened gives a null one above.
    return nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
}

QString DictationSession::resultOf(const QString& folder) {
    QFile file(QDir(folder).filePath(QStringLiteral("result.txt")));
    // A missing file and an empty result both give an empty string.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList DictationSession::textsThrough(const QString& childrenAttribute) {
    AtspiAxBackend backend;
    QStringList texts;
    // The walk starts afresh at the application's own element on each call, so the texts are those
    // of this moment; the process has to be running for its id to lead anywhere.
    collectTexts(backend, backend.createApplication(app_.processId()), childrenAttribute, 0, texts);
    return texts;
}

QStringList DictationSession::shownTexts() {
    return textsThrough(QStringLiteral("AXChildren"));
}

QStringList DictationSession::visibleTexts() {
    return textsThrough(QStringLiteral("AXVisibleChildren"));
}

QImage DictationSession::recordingWindowImage() {
    const QString id = recordingWindowId();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (id.isEmpty() || !screen) {
        return {};
    }
    // xdotool prints the id as a decimal number, which toULongLong() reads by default. The picture
    // is taken from the X server by window id, so the window may belong to another process.
    return screen->grabWindow(WId(id.toULongLong())).toImage();
}
