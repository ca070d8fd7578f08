/*
 * Builds the preset editor's form, with one group box per section, each a form layout of labelled
 * pickers, sliders and check boxes bound to the model's editing fields. Controls write to the
 * model only on user action: picker activation, slider and check-box signals, and any text change.
 * The model's editingFieldsChanged signal calls showFields, which copies every field back into the
 * controls with their signals blocked. It also hides the rows and the video section that do not
 * apply, and refills pickers whose options depend on other fields. Pickers keep pointers to the
 * option lists, which are members of this form.
 */
#include "Quorvane/shell/PresetEditorForm.h"

#include "Quorvane/controls/ControlAccessibility.h"
#include "Quorvane/core/CrfDescription.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace Quorvane
{

namespace
{

using LevelMode = PresetManagerModel::LevelMode;

// The highlight colour `tint` gives to the sliders and check boxes.
const QColor controlTint = QColor::fromRgbF(0.42f, 0.25f, 0.75f);

template <typename T>
void fillPicker(QComboBox* picker, const PresetEditorForm::Options<T>& options)
{
    {
        // Blocked so that clearing and refilling emit no index changes; pickerChoiceShown is told
        // once, after the refill.
        const QSignalBlocker blocker(picker);
        picker->clear();
        for (std::size_t i = 0; i < options.size(); ++i)
            picker->addItem(options[i].first, int(i));
    }
    pickerChoiceShown(picker);
}

// Shows as chosen the option whose value equals `value`, or none at all.
template <typename T>
void showChoice(QComboBox* picker, const PresetEditorForm::Options<T>& options, const T& value)
{
    // The first equal option wins, and with none `shown` stays -1, which shows no choice. Example:
    // with a format at option 3, findData(3) gives row 4, because the separator inserted at row 2
    // shifts the later rows.
    int shown = -1;
    for (std::size_t i = 0; i < options.size() && shown < 0; ++i) {
        if (options[i].second == value)
            shown = picker->findData(int(i));
    }
    // Nothing changes, so pickerChoiceShown is not told again.
    if (shown == picker->currentIndex())
        return;
    {
        const QSignalBlocker blocker(picker);
        picker->setCurrentIndex(shown);
    }
    pickerChoiceShown(picker);
}

// The bitrates offered for a codec, lowest first: three for HE-AAC v2, four for HE-AAC, and 128 to
// 320 kbps for any other codec, including those whose bitrate row is hidden.
PresetEditorForm::Options<std::optional<AudioBitrate>> bitratesFor(AudioCodec codec)
{
    const auto list = [](std::initializer_list<AudioBitrate> rates) {
        PresetEditorForm::Options<std::optional<AudioBitrate>> options;
        for (const AudioBitrate rate : rates)
            options.emplace_back(QString::number(rawValue(rate)) + QStringLiteral(" kbps"), rate);
        return options;
    };
    using enum AudioBitrate;
    if (codec == AudioCodec::heAacV2)
        return list({ kbps16, kbps24, kbps32 });
    if (codec == AudioCodec::heAac)
        return list({ kbps24, kbps32, kbps48, kbps64 });
    return list({ kbps128, kbps192, kbps256, kbps320 });
}

void tint(QWidget* control)
{
    QPalette palette = control->palette();
    palette.setColor(QPalette::Highlight, controlTint);
    control->setPalette(palette);
}

// Arrow keys move by 1 and Page Up/Down by 5, in the slider's own units, so the dBFS slider's page
// step is half a dB.
QSlider* makeSlider(int minimum, int maximum, const QString& objectName)
{
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(objectName);
    slider->setRange(minimum, maximum);
    slider->setSingleStep(1);
    slider->setPageStep(5);
    tint(slider);
    return slider;
}

} // namespace

PresetEditorForm::PresetEditorForm(PresetManagerModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
    // Before the sliders are named, which asks for their interfaces.
    installControlAccessibility();
    // Every list a picker shows from the start is filled before its picker is made, because
    // makePicker fills the picker from its list at once. The bitrate and LUFS preset lists start
    // empty and are first filled by showFields.
    for (const OutputFormat format : OutputFormat::offeredValues())
        formatOptions_.emplace_back(format.label(), format);
    for (const VideoCodec codec : allCases<VideoCodec>())
        videoCodecOptions_.emplace_back(rawValue(codec), codec);
    // The first resolution option passes no resolution at all to the model.
    resolutionOptions_.emplace_back(QStringLiteral("Source"), std::nullopt);
    for (const VideoResolution resolution : allCases<VideoResolution>())
        resolutionOptions_.emplace_back(rawValue(resolution), resolution);
    for (const VideoFrameRate rate : allCases<VideoFrameRate>())
        frameRateOptions_.emplace_back(displayName(rate), rate);
    for (const InterlacingHandlingMode mode : allCases<InterlacingHandlingMode>())
        interlacingOptions_.emplace_back(displayName(mode), mode);
    audioCodecOptions_ = {
        { QStringLiteral("AAC (MP4/MOV) - Compressed"), AudioCodec::aac },
        { QStringLiteral("HE-AAC (MP4/MOV) - High Efficiency"), AudioCodec::heAac },
        { QStringLiteral("HE-AAC v2 (MP4/MOV) - Ultra Efficient"), AudioCodec::heAacV2 },
        { QStringLiteral("ALAC (MP4/MOV) - Lossless"), AudioCodec::alac },
        { QStringLiteral("PCM (MOV only) - Uncompressed"), AudioCodec::pcm },
    };
    for (const SampleRate rate : allCases<SampleRate>())
        sampleRateOptions_.emplace_back(rawValue(rate), rate);
    bitDepthOptions_ = { { QStringLiteral("16-bit"), BitDepth::depth16 },
        { QStringLiteral("24-bit"), BitDepth::depth24 } };
    levelModeOptions_ = { { QStringLiteral("None"), LevelMode::none },
        { QStringLiteral("dBFS Normalization"), LevelMode::dbfs },
        { QStringLiteral("Integrated LUFS"), LevelMode::lufs } };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    // A local, because nothing after the constructor adds or hides General or Metadata rows.
    QFormLayout* generalRows = nullptr;
    layout->addWidget(addSection(QStringLiteral("General"), generalRows));
    name_ = new QLineEdit;
    name_->setObjectName(QStringLiteral("presetName"));
    name_->setPlaceholderText(QStringLiteral("Preset Name"));
    addRow(generalRows, QStringLiteral("Name:"), name_);
    // Any change, not only typed keys: assistive tools set the whole text.
    connect(name_, &QLineEdit::textChanged, &model_, &PresetManagerModel::setEditingPresetName);
    format_ = makePicker(QStringLiteral("format"), &formatOptions_,
        [this](const OutputFormat& value) { model_.setEditingOutputFormat(value); });
    // The separator sits after the first two formats. Matching goes by item data, not by row, so
    // the shifted rows still find their formats.
    format_->insertSeparator(2);
    addRow(generalRows, QStringLiteral("Format:"), format_);

    videoSection_ = addSection(QStringLiteral("Video Settings"), videoRows_);
    layout->addWidget(videoSection_);
    videoCodec_ = makePicker(QStringLiteral("videoCodec"), &videoCodecOptions_,
        [this](VideoCodec value) { model_.setEditingVideoCodec(value); });
    addRow(videoRows_, QStringLiteral("Codec:"), videoCodec_);
    resolution_ = makePicker(QStringLiteral("resolution"), &resolutionOptions_,
        [this](std::optional<VideoResolution> value) { model_.setEditingResolution(value); });
    addRow(videoRows_, QStringLiteral("Resolution:"), resolution_);
    frameRate_ = makePicker(QStringLiteral("frameRate"), &frameRateOptions_,
        [this](VideoFrameRate value) { model_.setEditingFrameRate(value); });
    addRow(videoRows_, QStringLiteral("Frame Rate:"), frameRate_);
    // CRF runs from 5 to 35 in whole steps; 30 px is the width of its value text.
    crf_ = makeSlider(5, 35, QStringLiteral("crf"));
    crfValue_ = new QLabel;
    addRow(videoRows_, QStringLiteral("Quality (CRF):"), sliderRow(crf_, crfValue_, 30));
    connect(crf_, &QSlider::valueChanged, &model_, &PresetManagerModel::setEditingCRF);
    crfCaption_ = new QLabel;
    crfCaption_->setObjectName(QStringLiteral("crfCaption"));
    crfCaption_->setTextFormat(Qt::PlainText);
    crfCaption_->setWordWrap(true);
    crfCaption_->setForegroundRole(QPalette::PlaceholderText);
    QFont caption = crfCaption_->font();
    // Caption text at 0.77 of the normal size, so 13 pt gives about 10 pt.
    caption.setPointSizeF(caption.pointSizeF() * 0.77);
    crfCaption_->setFont(caption);
    crfCaption_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A row with no label, so the caption spans both columns under the slider.
    videoRows_->addRow(crfCaption_);
    interlacing_ = makePicker(QStringLiteral("interlacing"), &interlacingOptions_,
        [this](InterlacingHandlingMode value) { model_.setEditingInterlacingHandlingMode(value); });
    addRow(videoRows_, QStringLiteral("Interlacing:"), interlacing_);

    layout->addWidget(addSection(QStringLiteral("Audio Settings"), audioRows_));
    audioCodec_ = makePicker(QStringLiteral("audioCodec"), &audioCodecOptions_,
        [this](AudioCodec value) { model_.setEditingAudioCodec(value); });
    // Both the video and audio sections have a "Codec:" row, so the audio one is given its own
    // spoken name.
    addRow(audioRows_, QStringLiteral("Codec:"), audioCodec_, QStringLiteral("Audio Codec"));
    sampleRate_ = makePicker(QStringLiteral("sampleRate"), &sampleRateOptions_,
        [this](SampleRate value) { model_.setEditingAudioSampleRate(value); });
    addRow(audioRows_, QStringLiteral("Sample Rate:"), sampleRate_);
    bitDepth_ = makePicker(QStringLiteral("bitDepth"), &bitDepthOptions_,
        [this](std::optional<BitDepth> value) { model_.setEditingAudioBitDepth(value); });
    addRow(audioRows_, QStringLiteral("Bit Depth:"), bitDepth_);
    bitrate_ = makePicker(QStringLiteral("bitrate"), &bitrateOptions_,
        [this](std::optional<AudioBitrate> value) { model_.setEditingAudioBitrate(value); });
    addRow(audioRows_, QStringLiteral("Bitrate:"), bitrate_);

    layout->addWidget(addSection(QStringLiteral("Audio Level Processing"), levelRows_));
    levelMode_ = makePicker(QStringLiteral("levelMode"), &levelModeOptions_,
        [this](LevelMode value) { model_.setEditingLevelMode(value); });
    addRow(levelRows_, QStringLiteral("Level Processing:"), levelMode_);
    // Tenths of a dB: -200 to -2 covers -20.0 to -0.2 dBFS.
    dbfsTarget_ = makeSlider(-200, -2, QStringLiteral("dbfsTarget"));
    // Tenths of a dB, read as the dBFS shown beside it.
    describeSliderValue(dbfsTarget_, 10, QStringLiteral("Value in dBFS"));
    dbfsValue_ = new QLabel;
    dbfsRow_ = sliderRow(dbfsTarget_, dbfsValue_, 90);
    addRow(levelRows_, QStringLiteral("Target Peak:"), dbfsRow_);
    connect(dbfsTarget_, &QSlider::valueChanged, &model_,
        [this](int tenths) { model_.setEditingDBFSTarget(float(tenths / 10.0)); });
    lufsPreset_ = makePicker(QStringLiteral("lufsPreset"), &lufsPresetOptions_,
        [this](AudioLevelPreset value) { model_.setEditingLUFSPreset(value); });
    addRow(levelRows_, QStringLiteral("Loudness Target:"), lufsPreset_);
    // Whole LUFS from -40 to -10, passed on unscaled.
    lufsTarget_ = makeSlider(-40, -10, QStringLiteral("lufsTarget"));
    describeSliderValue(lufsTarget_, 1, QStringLiteral("Value in LUFS"));
    lufsValue_ = new QLabel;
    lufsRow_ = sliderRow(lufsTarget_, lufsValue_, 90);
    addRow(levelRows_, QStringLiteral("Custom LUFS:"), lufsRow_);
    connect(lufsTarget_, &QSlider::valueChanged, &model_,
        [this](int lufs) { model_.setEditingLUFSTarget(float(lufs)); });

    QFormLayout* metadataRows = nullptr;
    layout->addWidget(addSection(QStringLiteral("Metadata Settings"), metadataRows));
    keepOriginalDate_ = new QCheckBox;
    keepOriginalDate_->setObjectName(QStringLiteral("keepOriginalDate"));
    keepOriginalDate_->setToolTip(QStringLiteral("Preserves the original file's creation date"));
    addRow(metadataRows, QStringLiteral("Keep Original Date:"), keepOriginalDate_);
    connect(keepOriginalDate_, &QCheckBox::toggled, &model_,
        &PresetManagerModel::setEditingKeepOriginalDate);
    writeDateToFilename_ = new QCheckBox;
    writeDateToFilename_->setObjectName(QStringLiteral("writeDateToFilename"));
    writeDateToFilename_->setToolTip(QStringLiteral("Appends creation date to output filename"));
    addRow(metadataRows, QStringLiteral("Write Date to Filename:"), writeDateToFilename_);
    connect(writeDateToFilename_, &QCheckBox::toggled, &model_,
        &PresetManagerModel::setEditingWriteDateToFilename);
    for (QCheckBox* toggle : { keepOriginalDate_, writeDateToFilename_ })
        tint(toggle);

    // Connected before the first showFields, which fills every control from the model now.
    connect(
        &model_, &PresetManagerModel::editingFieldsChanged, this, &PresetEditorForm::showFields);
    showFields();
}

// The box belongs to this form but is not put into a layout here; the caller adds it. The new form
// layout comes back through `rows`, and the box is recorded for visibleSectionTitles.
QGroupBox* PresetEditorForm::addSection(const QString& title, QFormLayout*& rows)
{
    auto* section = new QGroupBox(title, this);
    rows = new QFormLayout(section);
    rows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    rows->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    sections_ << section;
    return section;
}

QLabel* PresetEditorForm::addRow(
    QFormLayout* rows, const QString& label, QWidget* control, const QString& spokenName)
{
    auto* text = new QLabel(label);
    text->setTextFormat(Qt::PlainText);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A slider row's field is a container; the name belongs to the slider,
    // and the label, not its sibling, is given to it explicitly.
    QSlider* slider = control->findChild<QSlider*>();
    // For a slider row, the accessible name and the label's buddy go to the slider inside the row
    // widget, not to the row.
    QWidget* named = slider ? slider : control;
    // With no `spokenName`, the label is passed through withoutTrailingColon.
    named->setAccessibleName(spokenName.isEmpty() ? withoutTrailingColon(label) : spokenName);
    nameLabelWithoutColon(text);
    text->setBuddy(named);
    if (slider)
        labelSliderBy(slider, text);
    rows->addRow(text, control);
    return text;
}

// The slider takes all the spare width. The value text has a fixed width, so the slider keeps its
// length as the shown number changes.
QWidget* PresetEditorForm::sliderRow(QSlider* slider, QLabel* valueText, int valueWidth)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // For example, "crf" gives "crfValue".
    valueText->setObjectName(slider->objectName() + QStringLiteral("Value"));
    valueText->setTextFormat(Qt::PlainText);
    valueText->setFixedWidth(valueWidth);
    valueText->setAlignment(Qt::AlignCenter);
    valueText->setForegroundRole(QPalette::PlaceholderText);
    valueText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(slider, 1);
    layout->addWidget(valueText);
    return row;
}

// `options` must outlive the picker, since the activation handler reads it on every choice. Each
// caller passes a member list.
template <typename T, typename Setter>
QComboBox* PresetEditorForm::makePicker(
    const QString& objectName, const Options<T>* options, Setter setter)
{
    auto* picker = new QComboBox;
    picker->setObjectName(objectName);
    fillPicker(picker, *options);
    // Only the user's choice writes the field, never a redraw.
    connect(picker, &QComboBox::activated, this, [picker, options, setter](int index) {
        bool isOption = false;
        const int option = picker->itemData(index).toInt(&isOption);
        // Rows without an option index, such as the format separator, and indices outside the list
        // are ignored.
        if (isOption && option >= 0 && std::size_t(option) < options->size())
            setter((*options)[std::size_t(option)].second);
    });
    return picker;
}

// isHidden rather than isVisible, so the answer does not depend on whether the form itself is on
// screen.
QStringList PresetEditorForm::visibleSectionTitles() const
{
    QStringList titles;
    for (const QGroupBox* section : sections_) {
        if (!section->isHidden())
            titles << section->title();
    }
    return titles;
}

void PresetEditorForm::showFields()
{
    // Only when the text differs, because setText moves the cursor to the end and emits
    // textChanged, which would write back to the model while the user types.
    if (name_->text() != model_.editingPresetName())
        name_->setText(model_.editingPresetName());
    showChoice(format_, formatOptions_, model_.editingOutputFormat());

    // The video section shows only for formats that carry video. Its values are still kept up to
    // date while it is hidden.
    videoSection_->setVisible(model_.editingOutputFormat().isVideo());
    showChoice(videoCodec_, videoCodecOptions_, model_.editingVideoCodec());
    showChoice(resolution_, resolutionOptions_, model_.editingResolution());
    showChoice(frameRate_, frameRateOptions_, model_.editingFrameRate());
    {
        // Blocked so that showing the model's value does not send valueChanged back to the model.
        const QSignalBlocker blocker(crf_);
        crf_->setValue(model_.editingCRF());
    }
    crfValue_->setText(QString::number(model_.editingCRF()));
    crfCaption_->setText(crfDescription(model_.editingCRF()));
    showChoice(interlacing_, interlacingOptions_, model_.editingInterlacingHandlingMode());

    const AudioCodec codec = model_.editingAudioCodec();
    showChoice(audioCodec_, audioCodecOptions_, codec);
    showChoice(sampleRate_, sampleRateOptions_, model_.editingAudioSampleRate());
    showChoice(bitDepth_, bitDepthOptions_, model_.editingAudioBitDepth());
    // Bit depth applies to PCM only.
    audioRows_->setRowVisible(bitDepth_, codec == AudioCodec::pcm);
    const bool offersBitrate
        = codec == AudioCodec::aac || codec == AudioCodec::heAac || codec == AudioCodec::heAacV2;
    audioRows_->setRowVisible(bitrate_, offersBitrate);
    auto bitrates = bitratesFor(codec);
    // Refilled only when the codec's list changes. HE-AAC to AAC refills it; AAC to ALAC does not,
    // since both get the 128 to 320 list.
    if (bitrates != bitrateOptions_) {
        bitrateOptions_ = std::move(bitrates);
        fillPicker(bitrate_, bitrateOptions_);
    }
    // A bitrate not in the new list leaves the picker with no choice shown.
    showChoice(bitrate_, bitrateOptions_, model_.editingAudioBitrate());

    const LevelMode mode = model_.editingLevelMode();
    showChoice(levelMode_, levelModeOptions_, mode);
    levelRows_->setRowVisible(dbfsRow_, mode == LevelMode::dbfs);
    levelRows_->setRowVisible(lufsPreset_, mode == LevelMode::lufs);
    levelRows_->setRowVisible(lufsRow_, mode == LevelMode::lufs);
    {
        const QSignalBlocker blocker(dbfsTarget_);
        // -1.5 dBFS becomes -15 tenths. lround keeps a float such as -1.4999 from truncating to
        // -14.
        dbfsTarget_->setValue(int(std::lround(double(model_.editingDBFSTarget()) * 10.0)));
    }
    // The label shows one decimal, matching the slider's tenths.
    dbfsValue_->setText(QString::asprintf("%.1f dBFS", double(model_.editingDBFSTarget())));
    {
        const QSignalBlocker blocker(lufsTarget_);
        lufsTarget_->setValue(int(std::lround(model_.editingLUFSTarget())));
    }
    lufsValue_->setText(QString::asprintf("%.0f LUFS", double(model_.editingLUFSTarget())));
    // "Custom" stands for a custom preset at the current target.
    Options<AudioLevelPreset> lufsPresets = {
        { QStringLiteral("EBU R128 (-23)"), AudioLevelPreset::ebur128() },
        { QStringLiteral("ATSC (-24)"), AudioLevelPreset::atsc() },
        { QStringLiteral("Talkover Bed (-33)"), AudioLevelPreset::talkoverBed() },
        { QStringLiteral("Spotify (-14)"), AudioLevelPreset::spotify() },
        { QStringLiteral("YouTube (-13)"), AudioLevelPreset::youtube() },
        { QStringLiteral("Custom"), AudioLevelPreset::custom(model_.editingLUFSTarget()) },
    };
    // Filled only the first time, because the labels never change; only the Custom option's value
    // follows the target. The list is replaced each time while the picker's rows stay, and item
    // indices keep pointing into it.
    if (lufsPresetOptions_.empty())
        fillPicker(lufsPreset_, lufsPresets);
    lufsPresetOptions_ = std::move(lufsPresets);
    // A preset equal to none of the six leaves the picker showing no choice.
    showChoice(lufsPreset_, lufsPresetOptions_, model_.editingLUFSPreset());

    {
        // Both are blocked, because toggled would otherwise write each value back to the model.
        const QSignalBlocker keepBlocker(keepOriginalDate_);
        keepOriginalDate_->setChecked(model_.editingKeepOriginalDate());
        const QSignalBlocker writeBlocker(writeDateToFilename_);
        writeDateToFilename_->setChecked(model_.editingWriteDateToFilename());
    }
}

} // namespace Quorvane
