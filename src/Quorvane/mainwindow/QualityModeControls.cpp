/*
 * Builds the video card's quality area, one QStackedLayout page per QualityMode case, each page
 * made of QualitySliderRow widgets. A user's move goes to ContentView's setters. When ContentView
 * reports a qualityMode change, refresh switches to the page at the variant's index and writes the
 * values back through display without reporting them again. The variable and two-pass rows send
 * the mode's other limits along with the moved value, and skip the move when the mode holds
 * another case.
 */
#include "Quorvane/mainwindow/QualityModeControls.h"

#include "Quorvane/controls/ControlAccessibility.h"
#include "Quorvane/controls/TextStyles.h"
#include "Quorvane/core/CrfDescription.h"
#include "Quorvane/mainwindow/SettingsRows.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace Quorvane
{

namespace
{

// Example: 2'900'000 bits per second shows as "2 Mbps".
QString mbps(qint64 bitsPerSecond)
{
    // Whole megabits: the fraction is dropped.
    return QString::number(bitsPerSecond / 1'000'000) + QStringLiteral(" Mbps");
}

// Returns a bare page and hands its zero-margin vertical layout back through `stack`, which the
// caller fills next.
QWidget* makeGroup(QVBoxLayout*& stack)
{
    auto* group = new QWidget;
    stack = new QVBoxLayout(group);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    return group;
}

} // namespace

QualitySliderRow::QualitySliderRow(const QString& label, int labelWidth, qint64 min, qint64 max,
    qint64 unit, int valueWidth, QWidget* parent)
    : QWidget(parent)
    , unit_(unit)
{
    installControlAccessibility();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* title = makeTextLabel(label, QApplication::font());
    title->setFixedWidth(labelWidth);
    layout->addWidget(title);
    slider_ = new QSlider(Qt::Horizontal);
    QString name = label;
    // The colon is dropped from the accessible name, so "CRF:" is read as "CRF".
    name.remove(QLatin1Char(':'));
    slider_->setAccessibleName(name);
    // The slider counts units. The Bitrate row's 500'000 to 20'000'000 at 100'000 becomes steps 5
    // to 200, and 1'000'000 / unit gives 10 steps per Mbps for the value description below.
    slider_->setRange(static_cast<int>(min / unit), static_cast<int>(max / unit));
    slider_->setFocusPolicy(Qt::StrongFocus);
    applyAccentTint(slider_);
    title->setBuddy(slider_);
    // The CRF row counts whole steps; the bit-rate rows count bits per
    // second in steps of `unit` and read, as shown, in Mbps.
    if (unit > 1)
        describeSliderValue(slider_, int(1'000'000 / unit), QStringLiteral("Value in Mbps"));
    layout->addWidget(slider_, 1);
    value_ = makeTextLabel({}, QApplication::font());
    value_->setFixedWidth(valueWidth);
    value_->setAlignment(Qt::AlignCenter);
    layout->addWidget(value_);
    // Steps are turned back into payload units before reporting: step 25 of a 100'000 row reports
    // 2'500'000.0.
    connect(slider_, &QSlider::valueChanged, this,
        [this](int steps) { emit moved(static_cast<double>(static_cast<qint64>(steps) * unit_)); });
}

void QualitySliderRow::display(qint64 value, const QString& valueText)
{
    // Example: a CRF of 40 on the 5 to 35 row puts the handle at 35, while valueText still reads
    // "40".
    const qint64 steps
        = std::clamp(value / unit_, qint64(slider_->minimum()), qint64(slider_->maximum()));
    // Blocking the slider keeps setValue from emitting moved, so displaying a value never writes
    // it back to the view.
    const QSignalBlocker blocker(slider_);
    slider_->setValue(static_cast<int>(steps));
    value_->setText(valueText);
}

QualityModeControls::QualityModeControls(ContentView& view, QWidget* parent)
    : QWidget(parent)
    , view_(view)
{
    // Pages are added in the order constant, average, variable, two-pass, because refresh picks a
    // page by the variant's index.
    groups_ = new QStackedLayout(this);
    groups_->setContentsMargins(0, 0, 0, 0);
    const QFont caption = TextStyles::caption();

    QVBoxLayout* stack = nullptr;
    QWidget* constant = makeGroup(stack);
    // CRF runs from 5 to 35 in whole steps, since its unit is 1.
    crfRow_ = new QualitySliderRow(QStringLiteral("CRF:"), 35, 5, 35, 1, 30);
    crfCaption_ = makeTextLabel({}, caption, true);
    stack->addWidget(crfRow_);
    stack->addWidget(crfCaption_, 0, Qt::AlignHCenter);
    connect(crfRow_, &QualitySliderRow::moved, this,
        [this](double value) { view_.setCRFFromSlider(value); });
    groups_->addWidget(constant);

    QWidget* average = makeGroup(stack);
    // Average bitrate runs from 0.5 to 20 Mbps in 0.1 Mbps steps.
    averageRow_
        = new QualitySliderRow(QStringLiteral("Bitrate:"), 60, 500'000, 20'000'000, 100'000, 60);
    stack->addWidget(averageRow_);
    stack->addWidget(
        makeTextLabel(
            QStringLiteral("Constant average bitrate for predictable file sizes"), caption, true),
        0, Qt::AlignHCenter);
    connect(averageRow_, &QualitySliderRow::moved, this,
        [this](double value) { view_.setAverageBitrateFromSlider(value); });
    groups_->addWidget(average);

    QWidget* variable = makeGroup(stack);
    // Min spans 0.5 to 10 Mbps and max spans 1 to 20 Mbps, both in 0.1 Mbps steps.
    vbrMinRow_ = new QualitySliderRow(QStringLiteral("Min:"), 35, 500'000, 10'000'000, 100'000, 60);
    vbrMaxRow_
        = new QualitySliderRow(QStringLiteral("Max:"), 35, 1'000'000, 20'000'000, 100'000, 60);
    stack->addWidget(vbrMinRow_);
    stack->addWidget(vbrMaxRow_);
    stack->addWidget(makeTextLabel(QStringLiteral("Variable bitrate adapts to content complexity"),
                         caption, true),
        0, Qt::AlignHCenter);
    // Each end is sent together with the mode's current other end. A move is dropped when
    // qualityMode no longer holds a variable bitrate.
    connect(vbrMinRow_, &QualitySliderRow::moved, this, [this](double value) {
        if (const auto* vbr
            = std::get_if<QualityMode::VariableBitrate>(&view_.qualityMode().value()))
            view_.setVBRMinFromSlider(value, vbr->max);
    });
    connect(vbrMaxRow_, &QualitySliderRow::moved, this, [this](double value) {
        if (const auto* vbr
            = std::get_if<QualityMode::VariableBitrate>(&view_.qualityMode().value()))
            view_.setVBRMaxFromSlider(value, vbr->min);
    });
    groups_->addWidget(variable);

    QWidget* twoPass = makeGroup(stack);
    // The two-pass target runs from 1 to 15 Mbps in 0.1 Mbps steps.
    twoPassTargetRow_
        = new QualitySliderRow(QStringLiteral("Target:"), 50, 1'000'000, 15'000'000, 100'000, 60);
    stack->addWidget(twoPassTargetRow_);
    // The range is a text row, not a slider, so it changes only through the mode.
    auto* rangeRow = new QWidget;
    auto* rangeLayout = new QHBoxLayout(rangeRow);
    rangeLayout->setContentsMargins(0, 0, 0, 0);
    auto* rangeTitle = makeTextLabel(QStringLiteral("Range:"), QApplication::font());
    rangeTitle->setFixedWidth(50);
    rangeLayout->addWidget(rangeTitle);
    twoPassRange_ = makeTextLabel({}, caption, true);
    rangeLayout->addWidget(twoPassRange_, 1);
    stack->addWidget(rangeRow);
    QFont medium = caption;
    medium.setWeight(QFont::Medium);
    stack->addWidget(
        makeTextLabel(
            QStringLiteral("Professional two-pass encoding for optimal quality"), medium, true),
        0, Qt::AlignHCenter);
    // The target is sent together with the mode's current range, which this page only shows as
    // text.
    connect(twoPassTargetRow_, &QualitySliderRow::moved, this, [this](double value) {
        if (const auto* pass = std::get_if<QualityMode::TwoPassVBR>(&view_.qualityMode().value()))
            view_.setTwoPassTargetFromSlider(value, pass->min, pass->max);
    });
    groups_->addWidget(twoPass);

    // Only a qualityMode change redraws this group.
    connect(&view_, &ContentView::fieldChanged, this, [this](ContentView::Field field) {
        if (field == ContentView::Field::qualityMode)
            refresh();
    });
    // Shows the mode as it stands before any change arrives.
    refresh();
}

void QualityModeControls::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The only quality type offered; set each time the group comes on screen.
    view_.setSelectedQualityType(QualityModeType::constant);
}

void QualityModeControls::refresh()
{
    const QualityMode::Value& value = view_.qualityMode().value();
    // The page index is the variant's alternative index, so the pages must stay in the order they
    // were added above.
    groups_->setCurrentIndex(static_cast<int>(value.index()));
    if (const auto* constant = std::get_if<QualityMode::Constant>(&value)) {
        crfRow_->display(constant->crf, QString::number(constant->crf));
        crfCaption_->setText(crfDescription(constant->crf));
    } else if (const auto* average = std::get_if<QualityMode::AverageBitrate>(&value)) {
        // Outside the constant case there is no caption, only the Mbps value text.
        averageRow_->display(average->bitrate, mbps(average->bitrate));
    } else if (const auto* vbr = std::get_if<QualityMode::VariableBitrate>(&value)) {
        vbrMinRow_->display(vbr->min, mbps(vbr->min));
        vbrMaxRow_->display(vbr->max, mbps(vbr->max));
    } else if (const auto* pass = std::get_if<QualityMode::TwoPassVBR>(&value)) {
        twoPassTargetRow_->display(pass->target, mbps(pass->target));
        // The range is shown in whole Mbps with fractions dropped, like mbps(): 1'500'000 to
        // 8'000'000 shows as "1 - 8 Mbps".
        twoPassRange_->setText(QString::number(pass->min / 1'000'000) + QStringLiteral(" - ")
            + QString::number(pass->max / 1'000'000) + QStringLiteral(" Mbps"));
    }
}

} // namespace Quorvane
