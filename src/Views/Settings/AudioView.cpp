/*
 * Builds the audio page and ties its controls to the stored settings, which are the one source of
 * truth. A control writes its setting when the user changes it; any announced change of a setting,
 * from here or elsewhere, leads to a refresh that sets every control from the stored values again.
 * The refresh blocks the controls' signals, so showing a value does not store it. The device list
 * comes from the audio manager and is refreshed the same way when the manager reports an update.
 */
#include "Views/Settings/AudioView.h"

#include "Audio/AudioManager.h"
#include "Audio/Recorder.h"
#include "Views/Kit/AppearingWidget.h"
#include "Views/Kit/ElidingComboBox.h"
#include "Views/Kit/InfoButtonView.h"
#include "Views/Kit/SettingsGroup.h"
#include "Views/Kit/SettingsRow.h"
#include "Views/Kit/SettingsScrollView.h"
#include "Views/Kit/SwitchButton.h"
#include "Views/Kit/SymbolView.h"
#include "Views/Kit/WheelNeedsFocus.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// The slider holds whole numbers, so the volume of 0 to 1 is kept in thousandths: position 350
// stands for 0.35.
constexpr int sliderSteps = 1000;

QLabel* caption(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    return label;
}

} // namespace

AudioView::AudioView(AudioManager& audioManager, QWidget* parent)
    : QWidget(parent), audioManager_(audioManager), devices_(new ElidingComboBox),
      volume_(new QSlider(Qt::Horizontal)) {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto* input = new SettingsGroup(QStringLiteral("Input Device"));
    WheelNeedsFocus::apply(devices_);
    WheelNeedsFocus::apply(volume_);
    devices_->setFixedWidth(300);
    devices_->setAccessibleName(QStringLiteral("Input Device"));
    input->addRow(SettingsRow::make(
        {SettingsRow::label(QStringLiteral("Input Device")), SettingsRow::flexibleSpace, devices_}));
    input->addDivider();
    // This row is wrapped so that its coming on screen can be noticed; that is what makes the
    // manager look for input devices again.
    auto* defaultRow = new AppearingWidget;
    auto* defaultLayout = new QHBoxLayout(defaultRow);
    defaultLayout->setContentsMargins(0, 0, 0, 0);
    defaultLayout->addWidget(SettingsRow::make(
        {SettingsRow::label(QStringLiteral("Use system default device")), SettingsRow::flexibleSpace,
         makeSwitch(AudioSettings::useDefaultAudioDevice, QStringLiteral("Use system default device"))}));
    connect(defaultRow, &AppearingWidget::appeared, &audioManager_, &AudioManager::refreshAudioInputDevices);
    input->addRow(defaultRow);
    input->addDivider();
    input->addRow(
        SettingsRow::make({SettingsRow::label(QStringLiteral("Automatically increase microphone volume")),
                           new InfoButtonView(QStringLiteral(
                               "Sets microphone input volume to max when starting a recording. Only "
                               "works if using system default device.")),
                           SettingsRow::flexibleSpace,
                           makeSwitch(RecorderSettings::adjustInputVolume,
                                      QStringLiteral("Automatically increase microphone volume"))}));
    input->addDivider();
    input->addRow(SettingsRow::make(
        {SettingsRow::label(QStringLiteral("Mute audio while recording")),
         new InfoButtonView(QStringLiteral("Mute your system audio while recording.")),
         SettingsRow::flexibleSpace,
         makeSwitch(RecorderSettings::adjustOutputVolume, QStringLiteral("Mute audio while recording"))}));
    input->addDivider();
    input->addRow(SettingsRow::make(
        {SettingsRow::label(QStringLiteral("Use new audio engine")),
         new InfoButtonView(QStringLiteral("Use the new audio engine to process audio from your microphone")),
         SettingsRow::flexibleSpace, experimentalMarker(),
         makeSwitch(RecorderSettings::useAudioEngine, QStringLiteral("Use new audio engine"))}));
    layout->addWidget(input);

    auto* sounds = new SettingsGroup(QStringLiteral("Sound Effects"));
    sounds->addRow(SettingsRow::make({SettingsRow::label(QStringLiteral("Play sound effects")),
                                      SettingsRow::flexibleSpace,
                                      makeSwitch(enableSoundEffects, QStringLiteral("Play sound effects"))}));
    sounds->addDivider();
    volume_->setRange(0, sliderSteps);
    volume_->setAccessibleName(QStringLiteral("Sound effect volume"));
    auto* scale = new QWidget;
    // The same width as the device box above.
    scale->setFixedWidth(300);
    auto* scaleLayout = new QVBoxLayout(scale);
    scaleLayout->setContentsMargins(0, 0, 0, 0);
    scaleLayout->addWidget(volume_);
    auto* ends = new QHBoxLayout;
    ends->addWidget(caption(QStringLiteral("0%")));
    ends->addStretch(1);
    ends->addWidget(caption(QStringLiteral("100%")));
    scaleLayout->addLayout(ends);
    auto* volumeRow = SettingsRow::make(
        {SettingsRow::label(QStringLiteral("Sound effect volume")), SettingsRow::flexibleSpace, scale});
    sounds->addRow(volumeRow);
    layout->addWidget(sounds);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new SettingsScrollView(content));

    // This signal comes from a user's choice and not from setting the index in code, so showing
    // the devices cannot change the selection. An entry without an ID is ignored, and choosing the
    // current device again writes nothing.
    connect(devices_, &QComboBox::activated, this, [this](int index) {
        const QString chosen = devices_->itemData(index).toString();
        if (!chosen.isEmpty() && chosen != AudioSettings::selectedDeviceID.read()) {
            AudioSettings::selectedDeviceID.write(chosen);
        }
    });
    const auto storeVolume = [this] {
        const double value = double(volume_->value()) / sliderSteps;
        if (value != soundEffectVolume.read()) {
            soundEffectVolume.write(value);
        }
    };
    // Dragging stores once, when the slider is let go; keys and clicks store at once.
    connect(volume_, &QSlider::sliderReleased, this, storeVolume);
    // During a drag the value changes at each movement, but the slider counts as down and nothing
    // is written until the release.
    connect(volume_, &QSlider::valueChanged, this, [this, storeVolume] {
        if (!volume_->isSliderDown()) {
            storeVolume();
        }
    });
    connect(&audioManager_, &AudioManager::audioInputDevicesUpdatedStampChanged, this, &AudioView::refresh);
    // Listens to every key without looking at its name, so the handler has to stay cheap and must
    // not write settings itself.
    connect(&UserDefaults::standard(), &UserDefaults::valueChanged, this,
            [this](const QString&) { refresh(); });
    // Gives the controls their first values, once they and their connections exist.
    refresh();
}

// The address of the key is kept in the list and in the handler, so the key must outlive the view,
// as a static one does; a temporary would leave both dangling. Being in the list is also what
// makes the refresh update the switch.
SwitchButton* AudioView::makeSwitch(const DefaultsKey<bool>& key, const QString& label) {
    auto* toggle = new SwitchButton(label);
    switches_.append({&key, toggle});
    connect(toggle, &QAbstractButton::toggled, this, [&key](bool on) {
        if (key.read() != on) {
            key.write(on);
        }
    });
    return toggle;
}

// Looks the switch up by the stored name of its setting; null when no switch on this page has that
// name.
SwitchButton* AudioView::switchFor(const QString& key) const {
    for (const auto& [stored, toggle] : switches_) {
        if (stored->name() == key) {
            return toggle;
        }
    }
    return nullptr;
}

void AudioView::showDevices() {
    const QString selected = AudioSettings::selectedDeviceID.read();
    std::vector<InputDeviceChoice> choices = inputDeviceChoices(audioManager_.audioInputDevices(), selected,
                                                                AudioSettings::selectedDeviceName.read());
    // Clearing and refilling the box would otherwise announce index changes that no user made.
    const QSignalBlocker quiet(devices_);
    // Refreshes come with any settings change, so the entries are rebuilt only when the list
    // differs; otherwise the box would be emptied and filled again for an unrelated switch.
    if (choices != shownDevices_) {
        devices_->clear();
        for (const InputDeviceChoice& choice : choices) {
            devices_->addItem(choice.label, choice.uniqueID);
        }
        // Must follow the loop, since the move leaves the local list without its entries.
        shownDevices_ = std::move(choices);
    }
    // Set even when the entries are unchanged, because the selected device may have changed alone.
    // An ID that is not in the list gives index -1: the box shows no entry and the tooltip is
    // empty.
    devices_->setCurrentIndex(devices_->findData(selected));
    devices_->setToolTip(devices_->currentText());
}

void AudioView::refresh() {
    for (const auto& [key, toggle] : switches_) {
        const QSignalBlocker quiet(toggle);
        toggle->setChecked(key->read());
    }
    showDevices();
    // The box is dimmed while the system's default device is used, but it keeps showing the stored
    // selection.
    devices_->setEnabled(!AudioSettings::useDefaultAudioDevice.read());
    // A slider held by the user is left alone, or a settings change in the middle of a drag would
    // pull the handle away.
    if (!volume_->isSliderDown()) {
        // Needed to keep the stored number exact: 0.3337 is shown at position 334, and without the
        // block that step would be written back as 0.334.
        const QSignalBlocker quiet(volume_);
        // A stored value outside the range is shown at the nearest end: 1.7 at 1000, -0.2 at 0.
        // The setting itself is not corrected.
        volume_->setValue(qRound(qBound(0.0, soundEffectVolume.read(), 1.0) * sliderSteps));
    }
    volume_->setEnabled(enableSoundEffects.read());
}
