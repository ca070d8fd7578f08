#include "Quorvane/mainwindow/VideoSettingsCardWidget.h"

#include "Quorvane/controls/SegmentedControl.h"
#include "Quorvane/controls/TextStyles.h"
#include "Quorvane/mainwindow/AudioBitrateOffer.h"
#include "Quorvane/mainwindow/ContentView.h"
#include "Quorvane/mainwindow/LevelProcessingPanel.h"
#include "Quorvane/mainwindow/MenuPicker.h"
#include "Quorvane/mainwindow/QualityModeControls.h"
#include "Quorvane/mainwindow/SettingsRows.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace Quorvane
{

namespace
{

// Keys of the resolution menu: the enumeration's cases, and one for the
// source size.
constexpr int originalSizeKey = -1;

template <typename E> QList<MenuPicker::Row> rowsOf(const QList<std::pair<QString, E>>& entries)
{
    QList<MenuPicker::Row> rows;
    for (const auto& [text, value] : entries)
        rows.append(MenuPicker::Row { text, static_cast<int>(value) });
    return rows;
}

MenuPicker* makeMenu(const QString& name)
{
    auto* menu = new MenuPicker(name);
    QFont small = menu->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    menu->setFont(small);
    return menu;
}

} // namespace

VideoSettingsCardWidget::VideoSettingsCardWidget(ContentView& view, QWidget* parent)
    : QWidget(parent)
    , view_(view)
{
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);

    codecMenu_ = makeMenu(QStringLiteral("Codec"));
    codecMenu_->setRows(rowsOf<VideoCodec>({ { QStringLiteral("H.264"), VideoCodec::h264 },
        { QStringLiteral("H.265"), VideoCodec::h265 },
        { QStringLiteral("ProRes 422"), VideoCodec::prores422 },
        { QStringLiteral("ProRes 4444"), VideoCodec::prores4444 } }));
    connect(codecMenu_, &MenuPicker::picked, this,
        [this](int key) { view_.setSelectedVideoCodec(static_cast<VideoCodec>(key)); });
    rows->addWidget(makeSettingsRow(QStringLiteral("Codec:"), codecMenu_));

    resolutionMenu_ = makeMenu(QStringLiteral("Resolution"));
    resolutionMenu_->setRows({ { QStringLiteral("Original"), originalSizeKey },
        { QStringLiteral("720p"), int(VideoResolution::p720) },
        { QStringLiteral("1080p"), int(VideoResolution::p1080) },
        { QStringLiteral("4K"), int(VideoResolution::p2160) } });
    connect(resolutionMenu_, &MenuPicker::picked, this, [this](int key) {
        view_.setSelectedResolution(key == originalSizeKey
                ? std::nullopt
                : std::optional<VideoResolution>(static_cast<VideoResolution>(key)));
    });
    rows->addWidget(makeSettingsRow(QStringLiteral("Resolution:"), resolutionMenu_));

    frameRateMenu_ = makeMenu(QStringLiteral("Frame Rate"));
    QList<MenuPicker::Row> rates;
    for (VideoFrameRate rate : allCases<VideoFrameRate>())
        rates.append({ ConversionEngine::displayName(rate), static_cast<int>(rate) });
    frameRateMenu_->setRows(rates);
    connect(frameRateMenu_, &MenuPicker::picked, this,
        [this](int key) { view_.setSelectedFrameRate(static_cast<VideoFrameRate>(key)); });
    rows->addWidget(makeSettingsRow(QStringLiteral("Frame Rate:"), frameRateMenu_));

    auto* qualityLabel = makeTextLabel(QStringLiteral("Quality:"), QApplication::font());
    qualityLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    rows->addWidget(qualityLabel);
    quality_ = new QualityModeControls(view_);
    rows->addWidget(quality_);

    auto* interlacing = new QWidget;
    auto* interlacingStack = new QVBoxLayout(interlacing);
    interlacingStack->setContentsMargins(0, 0, 0, 0);
    interlacingStack->setSpacing(8);
    QFont groupFont = TextStyles::subheadline();
    groupFont.setWeight(QFont::Medium);
    interlacingStack->addWidget(makeTextLabel(QStringLiteral("Interlacing:"), groupFont));
    interlacingMenu_ = makeMenu(QStringLiteral("Mode"));
    interlacingMenu_->setRows(rowsOf<InterlacingHandlingMode>(
        { { QStringLiteral("Keep Original"), InterlacingHandlingMode::keepOriginal },
            { QStringLiteral("Make Progressive"), InterlacingHandlingMode::makeProgressive } }));
    connect(interlacingMenu_, &MenuPicker::picked, this, [this](int key) {
        view_.setSelectedInterlacingHandlingMode(static_cast<InterlacingHandlingMode>(key));
    });
    interlacingStack->addWidget(makeSettingsRow(QStringLiteral("Mode:"), interlacingMenu_));
    interlacingNote_ = makeTextLabel(
        QStringLiteral("Interlaced content will be automatically deinterlaced during conversion."),
        TextStyles::caption2(), true);
    interlacingNote_->setWordWrap(true);
    interlacingStack->addWidget(interlacingNote_);
    rows->addWidget(interlacing);

    rows->addWidget(makeDivider());

    audioHandling_ = new SegmentedControl(QStringLiteral("Audio Handling"),
        { displayName(AudioHandlingMode::passthrough), displayName(AudioHandlingMode::reencode) });
    connect(audioHandling_, &SegmentedControl::picked, this,
        [this](int index) { view_.setAudioHandlingMode(static_cast<AudioHandlingMode>(index)); });
    rows->addWidget(makeSettingsRow(QStringLiteral("Audio Handling:"), audioHandling_));

    reencodeGroup_ = new QWidget;
    auto* group = new QVBoxLayout(reencodeGroup_);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(12);
    audioCodecMenu_ = makeMenu(QStringLiteral("Audio Codec"));
    connect(audioCodecMenu_, &MenuPicker::picked, this,
        [this](int key) { view_.setSelectedAudioCodec(static_cast<AudioCodec>(key)); });
    group->addWidget(makeSettingsRow(QStringLiteral("Audio Codec:"), audioCodecMenu_));

    sampleRateMenu_ = makeMenu(QStringLiteral("Sample Rate"));
    QList<MenuPicker::Row> sampleRates;
    for (SampleRate rate : allCases<SampleRate>())
        sampleRates.append({ sampleRateOptionLabel(rate), static_cast<int>(rate) });
    sampleRateMenu_->setRows(sampleRates);
    connect(sampleRateMenu_, &MenuPicker::picked, this,
        [this](int key) { view_.setSelectedSampleRate(static_cast<SampleRate>(key)); });
    group->addWidget(makeSettingsRow(QStringLiteral("Sample Rate:"), sampleRateMenu_));

    bitDepthMenu_ = makeMenu(QStringLiteral("Bit Depth"));
    bitDepthMenu_->setRows({ { bitDepthOptionLabel(BitDepth::depth16), int(BitDepth::depth16) },
        { bitDepthOptionLabel(BitDepth::depth24), int(BitDepth::depth24) } });
    connect(bitDepthMenu_, &MenuPicker::picked, this,
        [this](int key) { view_.setSelectedBitDepth(static_cast<BitDepth>(key)); });
    bitDepthRow_ = makeSettingsRow(QStringLiteral("Bit Depth:"), bitDepthMenu_);
    group->addWidget(bitDepthRow_);

    bitrateMenu_ = makeMenu(QStringLiteral("Bitrate"));
    connect(bitrateMenu_, &MenuPicker::picked, this,
        [this](int key) { view_.setSelectedAudioBitrate(static_cast<AudioBitrate>(key)); });
    bitrateRow_ = new QWidget;
    auto* bitrateStack = new QVBoxLayout(bitrateRow_);
    bitrateStack->setContentsMargins(0, 0, 0, 0);
    bitrateStack->setSpacing(12);
    bitrateStack->addWidget(makeSettingsRow(QStringLiteral("Bitrate:"), bitrateMenu_));
    recommendation_ = makeTextLabel({}, TextStyles::caption(), true);
    recommendation_->setContentsMargins(16, 0, 0, 0);
    bitrateStack->addWidget(recommendation_);
    group->addWidget(bitrateRow_);

    group->addWidget(makeDivider(8));
    levelPanel_ = new LevelProcessingPanel(view_);
    group->addWidget(levelPanel_);
    rows->addWidget(reencodeGroup_);

    connect(&view_, &ContentView::fieldChanged, this, &VideoSettingsCardWidget::refresh);
    refresh();
}

void VideoSettingsCardWidget::refresh()
{
    codecMenu_->setChosenKey(static_cast<int>(view_.selectedVideoCodec()));
    const auto resolution = view_.selectedResolution();
    resolutionMenu_->setChosenKey(resolution ? static_cast<int>(*resolution) : originalSizeKey);
    frameRateMenu_->setChosenKey(static_cast<int>(view_.selectedFrameRate()));
    const InterlacingHandlingMode interlacing = view_.selectedInterlacingHandlingMode();
    interlacingMenu_->setChosenKey(static_cast<int>(interlacing));
    interlacingNote_->setVisible(interlacing == InterlacingHandlingMode::makeProgressive);

    const AudioHandlingMode handling = view_.audioHandlingMode();
    audioHandling_->setChosen(static_cast<int>(handling));
    reencodeGroup_->setVisible(handling == AudioHandlingMode::reencode);

    const AudioCodec codec = view_.selectedAudioCodec();
    QList<MenuPicker::Row> codecs;
    for (AudioCodec offered : view_.availableAudioCodecs())
        codecs.append({ videoCardAudioCodecLabel(offered), static_cast<int>(offered) });
    audioCodecMenu_->setRows(codecs);
    audioCodecMenu_->setChosenKey(static_cast<int>(codec));
    sampleRateMenu_->setChosenKey(static_cast<int>(view_.selectedSampleRate()));
    bitDepthRow_->setVisible(showsBitDepthMenu(codec));
    bitDepthMenu_->setChosenKey(static_cast<int>(view_.selectedBitDepth()));

    bitrateRow_->setVisible(showsBitrateMenu(codec));
    QList<MenuPicker::Row> bitrates;
    for (AudioBitrate rate : offeredAudioBitrates(codec))
        bitrates.append({ bitrateOptionLabel(rate, codec), static_cast<int>(rate) });
    bitrateMenu_->setRows(bitrates);
    // A stored rate the codec does not offer shows no row chosen and stays
    // stored until the user picks one.
    bitrateMenu_->setChosenKey(static_cast<int>(view_.selectedAudioBitrate()));
    recommendation_->setText(videoCardBitrateRecommendation(codec));
}

} // namespace Quorvane
