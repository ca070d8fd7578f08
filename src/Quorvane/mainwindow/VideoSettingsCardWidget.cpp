/*
 * Builds the video settings card and keeps it in step with the model in both directions. Each
 * picker's picked signal writes its key into the ContentView. Every fieldChanged signal runs
 * refresh, which reads all values back and sets the chosen keys, the visibility of dependent rows
 * and the audio rows. Menu keys are enum values cast to int; the resolution menu adds -1 for the
 * source size. The audio rows come from addAudioSettingsRows and are refreshed with the codecs the
 * model currently offers.
 */
#include "Quorvane/mainwindow/VideoSettingsCardWidget.h"

#include "Quorvane/controls/SegmentedControl.h"
#include "Quorvane/controls/TextStyles.h"
#include "Quorvane/mainwindow/AudioBitrateOffer.h"
#include "Quorvane/mainwindow/ContentView.h"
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

// Keys each row by its enum value cast to int, so the picked key can be cast straight back to the
// same enumeration.
template <typename E> QList<MenuPicker::Row> rowsOf(const QList<std::pair<QString, E>>& entries)
{
    QList<MenuPicker::Row> rows;
    for (const auto& [text, value] : entries)
        rows.append(MenuPicker::Row { text, static_cast<int>(value) });
    return rows;
}

// Every menu on the card is made here, so all of them share the compact font.
MenuPicker* makeMenu(const QString& name)
{
    auto* menu = new MenuPicker(name);
    useCompactFont(menu);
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
    // The key is cast back to VideoCodec unchecked, so this menu may only hold keys made by
    // rowsOf<VideoCodec>.
    connect(codecMenu_, &MenuPicker::picked, this,
        [this](int key) { view_.setSelectedVideoCodec(static_cast<VideoCodec>(key)); });
    rows->addWidget(makeSettingsRow(QStringLiteral("Codec:"), codecMenu_));

    resolutionMenu_ = makeMenu(QStringLiteral("Resolution"));
    // The resolution keys mix enum values with originalSizeKey, so no VideoResolution case may
    // equal -1.
    resolutionMenu_->setRows({ { QStringLiteral("Original"), originalSizeKey },
        { QStringLiteral("720p"), int(VideoResolution::p720) },
        { QStringLiteral("1080p"), int(VideoResolution::p1080) },
        { QStringLiteral("4K"), int(VideoResolution::p2160) } });
    connect(resolutionMenu_, &MenuPicker::picked, this, [this](int key) {
        // For example, picking "1080p" sends int(VideoResolution::p1080), which is cast back and
        // wrapped in an optional; picking "Original" sends -1 and sets std::nullopt.
        view_.setSelectedResolution(key == originalSizeKey
                ? std::nullopt
                : std::optional<VideoResolution>(static_cast<VideoResolution>(key)));
    });
    rows->addWidget(makeSettingsRow(QStringLiteral("Resolution:"), resolutionMenu_));

    frameRateMenu_ = makeMenu(QStringLiteral("Frame Rate"));
    QList<MenuPicker::Row> rates;
    // Lists every case allCases yields, in its order, labelled by ConversionEngine::displayName.
    for (VideoFrameRate rate : allCases<VideoFrameRate>())
        rates.append({ ConversionEngine::displayName(rate), static_cast<int>(rate) });
    frameRateMenu_->setRows(rates);
    connect(frameRateMenu_, &MenuPicker::picked, this,
        [this](int key) { view_.setSelectedFrameRate(static_cast<VideoFrameRate>(key)); });
    rows->addWidget(makeSettingsRow(QStringLiteral("Frame Rate:"), frameRateMenu_));

    auto* qualityLabel = makeTextLabel(QStringLiteral("Quality:"), QApplication::font());
    qualityLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    rows->addWidget(qualityLabel);
    // The quality controls take the model themselves; refresh never touches them.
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
    // Shown only while Make Progressive is chosen; refresh sets its visibility.
    interlacingNote_ = makeTextLabel(
        QStringLiteral("Interlaced content will be automatically deinterlaced during conversion."),
        TextStyles::caption2(), true);
    interlacingNote_->setWordWrap(true);
    interlacingStack->addWidget(interlacingNote_);
    rows->addWidget(interlacing);

    rows->addWidget(makeDivider());

    // The segment index is cast straight to AudioHandlingMode here and back in refresh, so the
    // segments must follow the enumeration's numbering: passthrough at 0, reencode at 1.
    audioHandling_ = new SegmentedControl(QStringLiteral("Audio Handling"),
        { displayName(AudioHandlingMode::passthrough), displayName(AudioHandlingMode::reencode) });
    connect(audioHandling_, &SegmentedControl::picked, this,
        [this](int index) { view_.setAudioHandlingMode(static_cast<AudioHandlingMode>(index)); });
    rows->addWidget(makeSettingsRow(QStringLiteral("Audio Handling:"), audioHandling_));

    reencodeGroup_ = new QWidget;
    auto* group = new QVBoxLayout(reencodeGroup_);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(12);
    // The re-encode group holds the audio rows with labels at the leading edge; refresh shows it
    // only while reencode is chosen.
    audio_ = addAudioSettingsRows(view_, group, this, AudioRowLabels::leading);
    rows->addWidget(reencodeGroup_);

    // Any field change triggers a full refresh, whichever field it was.
    connect(&view_, &ContentView::fieldChanged, this, &VideoSettingsCardWidget::refresh);
    // The first refresh makes the new controls match the model.
    refresh();
}

void VideoSettingsCardWidget::refresh()
{
    codecMenu_->setChosenKey(static_cast<int>(view_.selectedVideoCodec()));
    const auto resolution = view_.selectedResolution();
    // An empty optional selects the "Original" row through -1.
    resolutionMenu_->setChosenKey(resolution ? static_cast<int>(*resolution) : originalSizeKey);
    frameRateMenu_->setChosenKey(static_cast<int>(view_.selectedFrameRate()));
    const InterlacingHandlingMode interlacing = view_.selectedInterlacingHandlingMode();
    interlacingMenu_->setChosenKey(static_cast<int>(interlacing));
    interlacingNote_->setVisible(interlacing == InterlacingHandlingMode::makeProgressive);

    const AudioHandlingMode handling = view_.audioHandlingMode();
    audioHandling_->setChosen(static_cast<int>(handling));
    reencodeGroup_->setVisible(handling == AudioHandlingMode::reencode);

    // The audio codec rows are rebuilt from the model's offer on every refresh and passed, with
    // the bit rate recommendation for the selected codec, to the audio rows' own refresh.
    QList<MenuPicker::Row> codecs;
    for (AudioCodec offered : view_.availableAudioCodecs())
        codecs.append({ videoCardAudioCodecLabel(offered), static_cast<int>(offered) });
    audio_.refresh(view_, codecs, videoCardBitrateRecommendation(view_.selectedAudioCodec()));
}

} // namespace Quorvane
