/*
 * Builds the level-processing settings: a three-way mode control, a peak target slider with its
 * text, and a loudness target with a preset menu and a slider. Each control writes straight to the
 * ContentView. Whenever the view reports a change to the mode, either target or the preset,
 * refresh reads every value back. It sets the sliders with their signals blocked, so showing a
 * value never writes it back. The mode decides which of the two groups is visible.
 */
#include "Quorvane/mainwindow/LevelProcessingPanel.h"

#include "Quorvane/controls/ControlAccessibility.h"
#include "Quorvane/controls/SegmentedControl.h"
#include "Quorvane/controls/TextStyles.h"
#include "Quorvane/mainwindow/MenuPicker.h"
#include "Quorvane/mainwindow/SettingsRows.h"

#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace Quorvane
{

namespace
{

using LevelMode = ContentView::LevelMode;

// Arrow keys move one unit and Page Up/Down ten; the caller's range decides what a unit is, tenths
// of a dB for the peak slider and whole LUFS for loudness.
QSlider* makeSlider(const QString& name, int min, int max)
{
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setAccessibleName(name);
    slider->setRange(min, max);
    slider->setSingleStep(1);
    slider->setPageStep(10);
    slider->setFocusPolicy(Qt::StrongFocus);
    applyAccentTint(slider);
    return slider;
}

// Shows `value` on a slider without reporting it: a value outside the range
// shows at the nearer end, and is not written back.
void showOnSlider(QSlider* slider, double value)
{
    const double clamped = std::clamp(value, double(slider->minimum()), double(slider->maximum()));
    const QSignalBlocker blocker(slider);
    // Rounds to the nearest position: a peak target of -1.25 dB, scaled to -12.5, shows at -13.
    slider->setValue(static_cast<int>(std::lround(clamped)));
}

// Returns a margin-less widget and hands its vertical layout back through `stack`, so the caller
// fills the group after it is made.
QWidget* makeGroup(QVBoxLayout*& stack)
{
    auto* group = new QWidget;
    stack = new QVBoxLayout(group);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    return group;
}

} // namespace

// The Custom row is built from the given target, so callers rebuild the list from the current
// target each time they use it.
QList<LevelProcessingPanel::LoudnessOption> LevelProcessingPanel::lufsPresetOptions(
    float lufsTarget)
{
    return {
        { QStringLiteral("EBU R128 (-23 LUFS)"), AudioLevelPreset::ebur128() },
        { QStringLiteral("ATSC A/85 (-24 LUFS)"), AudioLevelPreset::atsc() },
        { QStringLiteral("Talkover Bed (-33 LUFS)"), AudioLevelPreset::talkoverBed() },
        { QStringLiteral("Spotify (-14 LUFS)"), AudioLevelPreset::spotify() },
        { QStringLiteral("YouTube (-13 LUFS)"), AudioLevelPreset::youtube() },
        { QStringLiteral("Custom"), AudioLevelPreset::custom(lufsTarget) },
    };
}

QString LevelProcessingPanel::peakTargetText(float dbfsTarget)
{
    // One decimal: a target of -1 reads "Target Peak Level: -1.0 dBFS".
    return QStringLiteral("Target Peak Level: ")
        + QString::asprintf("%.1f", static_cast<double>(dbfsTarget)) + QStringLiteral(" dBFS");
}

QString LevelProcessingPanel::loudnessTargetText(float lufsTarget)
{
    // No decimals: a target of -23.4 reads "Target Loudness: -23 LUFS".
    return QStringLiteral("Target Loudness: ")
        + QString::asprintf("%.0f", static_cast<double>(lufsTarget)) + QStringLiteral(" LUFS");
}

LevelProcessingPanel::LevelProcessingPanel(ContentView& view, QWidget* parent)
    : QWidget(parent)
    , view_(view)
{
    // Before the sliders are named, which asks for their interfaces.
    installControlAccessibility();
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);

    QFont titleFont = TextStyles::subheadline();
    titleFont.setWeight(QFont::DemiBold);
    QLabel* title = makeTextLabel(QStringLiteral("Audio Level Processing"), titleFont);
    stack->addWidget(title);

    modeControl_ = new SegmentedControl(QStringLiteral("Level Processing"),
        { QStringLiteral("None"), QStringLiteral("dBFS Normalization"),
            QStringLiteral("Integrated LUFS") });
    title->setBuddy(modeControl_);
    stack->addWidget(modeControl_);
    connect(modeControl_, &SegmentedControl::picked, this,
        [this](int index) { view_.setLevelMode(static_cast<LevelMode>(index)); });

    QVBoxLayout* peakStack = nullptr;
    peakGroup_ = makeGroup(peakStack);
    peakText_ = makeTextLabel({}, TextStyles::caption(), true);
    peakStack->addWidget(peakText_, 0, Qt::AlignHCenter);
    peakSlider_ = makeSlider(QStringLiteral("Target Peak Level"), peakSliderMin, peakSliderMax);
    peakStack->addWidget(peakSlider_);
    // The slider moves in tenths of a dB and reads as the text above it.
    peakText_->setBuddy(peakSlider_);
    describeSliderValue(peakSlider_, 10, QStringLiteral("Value in dBFS"));
    connect(peakSlider_, &QSlider::valueChanged, this,
        [this](int position) { view_.setDbfsTarget(peakTargetForSlider(position)); });
    stack->addWidget(peakGroup_);

    QVBoxLayout* loudnessStack = nullptr;
    loudnessGroup_ = makeGroup(loudnessStack);
    loudnessText_ = makeTextLabel({}, TextStyles::caption(), true);
    loudnessStack->addWidget(loudnessText_, 0, Qt::AlignHCenter);
    loudnessMenu_ = new MenuPicker(QStringLiteral("LUFS Preset"));
    loudnessStack->addWidget(loudnessMenu_, 0, Qt::AlignHCenter);
    connect(loudnessMenu_, &MenuPicker::picked, this, [this](int row) {
        // The options are rebuilt from the current target so the Custom row carries it; a row
        // outside the list is ignored.
        const QList<LoudnessOption> options = lufsPresetOptions(view_.lufsTarget());
        if (row >= 0 && row < options.size())
            view_.setSelectedLUFSPreset(options[row].preset);
    });
    loudnessSlider_
        = makeSlider(QStringLiteral("Target Loudness"), loudnessSliderMin, loudnessSliderMax);
    loudnessStack->addWidget(loudnessSlider_);
    // The target's text labels both the standard it may come from and the
    // slider that sets it.
    loudnessText_->setBuddy(loudnessMenu_);
    labelSliderBy(loudnessSlider_, loudnessText_);
    describeSliderValue(loudnessSlider_, 1, QStringLiteral("Value in LUFS"));
    connect(loudnessSlider_, &QSlider::valueChanged, this,
        [this](int position) { view_.setLufsTarget(static_cast<float>(position)); });
    stack->addWidget(loudnessGroup_);

    QList<MenuPicker::Row> rows;
    const QList<LoudnessOption> options = lufsPresetOptions(view_.lufsTarget());
    // Each row's key is its position in the options, the same index refresh passes to
    // setChosenKey.
    for (int i = 0; i < options.size(); ++i)
        rows.append(MenuPicker::Row { options[i].text, i });
    loudnessMenu_->setRows(rows);

    connect(&view_, &ContentView::fieldChanged, this, [this](ContentView::Field field) {
        switch (field) {
        case ContentView::Field::levelMode:
        case ContentView::Field::dbfsTarget:
        case ContentView::Field::lufsTarget:
        case ContentView::Field::selectedLUFSPreset:
            refresh();
            break;
        default:
            break;
        }
    });
    // Shows the view's current values before any change is reported.
    refresh();
}

void LevelProcessingPanel::refresh()
{
    const LevelMode mode = view_.levelMode();
    modeControl_->setChosen(static_cast<int>(mode));
    peakGroup_->setVisible(mode == LevelMode::dbfs);
    loudnessGroup_->setVisible(mode == LevelMode::lufs);

    peakText_->setText(peakTargetText(view_.dbfsTarget()));
    // The peak slider counts tenths of a dB, so the target is scaled by ten before it is shown.
    showOnSlider(peakSlider_, static_cast<double>(view_.dbfsTarget()) * 10.0);
    loudnessText_->setText(loudnessTargetText(view_.lufsTarget()));
    showOnSlider(loudnessSlider_, static_cast<double>(view_.lufsTarget()));

    const AudioLevelPreset preset = view_.selectedLUFSPreset();
    const QList<LoudnessOption> options = lufsPresetOptions(view_.lufsTarget());
    std::optional<int> chosen;
    // Every row is checked, so if two options equal the preset the later one is chosen.
    for (int i = 0; i < options.size(); ++i) {
        if (options[i].preset == preset)
            chosen = i;
    }
    // A custom loudness other than the current target matches no row.
    loudnessMenu_->setChosenKey(chosen);
}

} // namespace Quorvane
