/*
 * Shows and edits the model's output folder. The constructor builds the heading and a rounded row
 * holding a middle-elided path and a "Change..." button. refresh re-reads outputDirectory and
 * useSourceDirectory whenever the model reports that either field changed. "Change..." opens a
 * window-modal folder dialog that does not block. A chosen folder goes to the model's
 * useChosenOutputDirectory, and the model's resulting fieldChanged signal drives refresh.
 * changeEvent re-tints the button whenever the palette changes.
 */
#include "Quorvane/mainwindow/OutputDirectoryGroup.h"

#include "Quorvane/controls/TextStyles.h"
#include "Quorvane/mainwindow/ContentView.h"
#include "Quorvane/mainwindow/MiddleElidedLabel.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFileDialog>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace Quorvane
{

namespace
{

// The path row's surface: text background, rounded corners, a thin outline.
class DirectoryRowFrame : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the 1-pixel outline on pixel centres, so it is neither blurred
        // nor clipped at the widget's edges.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(box, 8, 8);
        painter.fillPath(shape, palette().color(QPalette::Base));
        // The outline is the window text colour at 15% alpha, so it follows both light and dark
        // palettes.
        QColor separator = palette().color(QPalette::WindowText);
        separator.setAlphaF(0.15f);
        painter.setPen(QPen(separator, 1));
        painter.drawPath(shape);
    }
};

} // namespace

OutputDirectoryGroup::OutputDirectoryGroup(ContentView& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    heading_ = new QLabel(QStringLiteral("Output Directory:"));
    QFont headingFont = TextStyles::subheadline();
    headingFont.setWeight(QFont::Medium);
    heading_->setFont(headingFont);
    heading_->setTextFormat(Qt::PlainText);
    column->addWidget(heading_);

    row_ = new DirectoryRowFrame;
    row_->setObjectName(QStringLiteral("outputDirectoryRow"));
    auto* line = new QHBoxLayout(row_);
    line->setContentsMargins(12, 12, 12, 12);
    path_ = new MiddleElidedLabel;
    path_->setFont(TextStyles::caption());
    path_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Stretch 1 gives the path all spare width while the button keeps its natural size; the label
    // then elides from the middle.
    line->addWidget(path_, 1);
    change_ = new QPushButton(QStringLiteral("Change..."));
    change_->setAccessibleName(QStringLiteral("Change..."));
    // The button does not become the default button when it has focus inside a dialog.
    change_->setAutoDefault(false);
    QFont small = TextStyles::subheadline();
    change_->setFont(small);
    // This is the first tint; later palette changes re-tint it through changeEvent.
    tintChangeButton();
    line->addWidget(change_);
    // The row owns this effect. refresh casts graphicsEffect() back to QGraphicsOpacityEffect, so
    // it must remain the row's only effect.
    row_->setGraphicsEffect(new QGraphicsOpacityEffect(row_));
    column->addWidget(row_);

    connect(change_, &QPushButton::clicked, this, &OutputDirectoryGroup::chooseOutputDirectory);
    connect(&model_, &ContentView::fieldChanged, this, [this](ContentView::Field field) {
        if (field == ContentView::Field::outputDirectory
            || field == ContentView::Field::useSourceDirectory)
            refresh();
    });
    // This fills the path, heading colour and button state before the first model change arrives.
    refresh();
}

void OutputDirectoryGroup::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The change_ check covers palette-change events that can arrive while the constructor runs,
    // before the button exists.
    if (event->type() == QEvent::PaletteChange && change_)
        tintChangeButton();
}

void OutputDirectoryGroup::tintChangeButton()
{
    // A window lightness below 128 counts as dark. For example, at lightness 40 the text uses
    // accent.lighter(170), which is 170% of the accent's brightness.
    const bool darkWindow = palette().color(QPalette::Window).lightness() < 128;
    const QColor accent = TextStyles::accentColor();
    QPalette tinted = change_->palette();
    tinted.setColor(QPalette::ButtonText, darkWindow ? accent.lighter(170) : accent);
    change_->setPalette(tinted);
}

void OutputDirectoryGroup::chooseOutputDirectory()
{
    // Only one chooser exists at a time; a click while it is open does nothing.
    if (dialog_)
        return;
    // The dialog always starts at the home Downloads path, whatever the current output folder is.
    dialog_ = new QFileDialog(window(), QStringLiteral("Select where to save converted files"),
        ContentView::homeDownloadsPath());
    // The dialog deletes itself on close, and the destroyed handler clears dialog_ so the next
    // click can open a new one.
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    dialog_->setFileMode(QFileDialog::Directory);
    dialog_->setOption(QFileDialog::ShowDirsOnly);
    dialog_->setAcceptMode(QFileDialog::AcceptOpen);
    dialog_->setLabelText(QFileDialog::Accept, QStringLiteral("Choose Output Directory"));
    dialog_->setWindowModality(Qt::WindowModal);
    connect(dialog_, &QFileDialog::fileSelected, &model_,
        [model = &model_](const QString& folder) { model->useChosenOutputDirectory(folder); });
    connect(dialog_, &QObject::destroyed, this, [this] { dialog_ = nullptr; });
    dialog_->open();
}

void OutputDirectoryGroup::refresh()
{
    const bool besideSources = model_.useSourceDirectory();
    path_->setFullText(model_.outputDirectory());
    // "Change..." is told apart by the folder it changes.
    change_->setAccessibleDescription(model_.outputDirectory());
    // Outputs beside their sources dim the heading and disable the button, but the stored folder
    // path is still shown.
    heading_->setForegroundRole(besideSources ? QPalette::PlaceholderText : QPalette::WindowText);
    change_->setEnabled(!besideSources);
    static_cast<QGraphicsOpacityEffect*>(row_->graphicsEffect())
        ->setOpacity(besideSources ? 0.6 : 1.0);
}

} // namespace Quorvane
