#include "Quorvane/mainwindow/OutputPreviewBox.h"

#include "Quorvane/controls/ControlAccessibility.h"
#include "Quorvane/controls/FocusIndicator.h"
#include "Quorvane/controls/TextStyles.h"
#include "Quorvane/mainwindow/ContentView.h"
#include "Quorvane/mainwindow/MiddleElidedLabel.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

namespace Quorvane
{

OutputPreviewBox::OutputPreviewBox(ContentView& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(4);

    auto* title = new QLabel(QStringLiteral("Output Preview"));
    QFont titleFont = TextStyles::caption();
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    title->setTextFormat(Qt::PlainText);
    column->addWidget(title);

    preview_ = new QLabel;
    // Labelled "Output Preview" by the title (not its sibling, so a buddy
    // would not do); its name is its text.
    labelTextBy(preview_, title);
    preview_->setObjectName(QStringLiteral("outputPreviewText"));
    preview_->setFont(TextStyles::caption());
    preview_->setTextFormat(Qt::PlainText);
    preview_->setForegroundRole(QPalette::PlaceholderText);
    preview_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // A Tab stop (selectable labels take focus by click only), so the lines
    // can be reached and read by keyboard.
    preview_->setFocusPolicy(Qt::StrongFocus);
    preview_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    preview_->installEventFilter(this);

    auto* scroll = new QScrollArea;
    // Only the text takes focus: the area has nothing to do by keyboard.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(preview_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMaximumHeight(32);
    scroll->setBackgroundRole(QPalette::NoRole);
    scroll->viewport()->setAutoFillBackground(false);
    preview_->setAutoFillBackground(false);
    column->addWidget(scroll);

    connect(&model_, &ContentView::fieldChanged, this, [this] { refresh(); });
    connect(&model_, &ContentView::originalCreationDatesChanged, this, [this] { refresh(); });
    // "(current)" is the moment of drawing: keep it within the minute.
    clock_.setInterval(15'000);
    connect(&clock_, &QTimer::timeout, this, [this] { refresh(); });
    clock_.start();
    refresh();
}

void OutputPreviewBox::refresh()
{
    const QString text = model_.outputFilenamePreview();
    if (preview_->text() != text)
        preview_->setText(text);
    // The box may cut the lines off; a screen reader reads them whole, as
    // the name, to the minute: the seconds would tell it of a change each
    // time the clock redraws the line, with no words of it changed.
    const QString spoken = model_.outputFilenamePreview(true);
    if (preview_->accessibleName() != spoken)
        preview_->setAccessibleName(spoken);
    const QString firstLine = text.section(QLatin1Char('\n'), 0, 0);
    preview_->setToolTip(MiddleElidedLabel::plainToolTip(firstLine));
}

void OutputPreviewBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::Base);
    fill.setAlphaF(0.8f);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(shape, fill);
    // The accent itself is too dark for a ring on the dark bottom bar.
    if (preview_->hasFocus())
        drawFocusRing(&painter, QRectF(rect()), focusIndicatorColor(palette()), 5);
}

bool OutputPreviewBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == preview_
        && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

} // namespace Quorvane
