#include "Quorvane/controls/SpokenNotice.h"
#include "Quorvane/core/MediaConverter.h"
#include "Quorvane/mainwindow/ContentView.h"
#include "Quorvane/mainwindow/ConversionButton.h"
#include "Quorvane/mainwindow/ConversionProgressColumn.h"
#include "Quorvane/mainwindow/MainWindowCards.h"
#include "Quorvane/mainwindow/OutputPreviewBox.h"

#include <QBoxLayout>
#include <QTimer>

#include <memory>

// The bottom bar: progress column while converting, the output preview, and
// Convert or Stop.

namespace Quorvane
{

namespace
{

// Convert and Stop take each other's place, and Convert is disabled while a
// batch runs. Hiding or disabling the button that has keyboard focus would
// pass the focus down the chain, to the first file's Remove button, where the
// next Space removes a file. So the bar takes focus off the button first and,
// once the state has settled (a start and an end each change two flags, one
// after the other), gives it to the button that stands in its place: Stop
// while converting, else Convert, else (Convert waiting for a stopped batch)
// the files list.
class ActionFocus : public std::enable_shared_from_this<ActionFocus>
{
public:
    ActionFocus(MediaConverter& converter, ConversionButton* convert, ConversionButton* stop,
        std::function<QWidget*()> filesList)
        : converter_(converter)
        , convert_(convert)
        , stop_(stop)
        , filesList_(std::move(filesList))
    {
    }

    // Before the buttons change: releases the focus of a button about to go.
    void release(bool converting, bool convertEnabled)
    {
        QWidget* focused = convert_->window()->focusWidget();
        const bool convertGoes = focused == convert_ && (converting || !convertEnabled);
        const bool stopGoes = focused == stop_ && !converting;
        if (!convertGoes && !stopGoes)
            return;
        focused->clearFocus();
        if (settlePending_)
            return;
        settlePending_ = true;
        QTimer::singleShot(0, convert_, [weak = weak_from_this()] {
            if (const auto self = weak.lock()) {
                self->settlePending_ = false;
                self->settle();
            }
        });
    }

    void focusConvert() const
    {
        if (convert_->isVisible() && convert_->isEnabled())
            convert_->setFocus(Qt::OtherFocusReason);
    }

private:
    void settle() const
    {
        if (converter_.isConverting()) {
            stop_->setFocus(Qt::OtherFocusReason);
        } else if (convert_->isEnabled()) {
            convert_->setFocus(Qt::OtherFocusReason);
        } else if (QWidget* list = filesList_ ? filesList_() : nullptr; list && list->isVisible()) {
            list->setFocus(Qt::OtherFocusReason);
        }
    }

    MediaConverter& converter_;
    ConversionButton* convert_;
    ConversionButton* stop_;
    std::function<QWidget*()> filesList_;
    bool settlePending_ = false;
};

} // namespace

void buildBottomBarContent(ContentView& model, QBoxLayout* row, std::function<QWidget*()> filesList)
{
    QWidget* bar = row->parentWidget();
    auto* progress = new ConversionProgressColumn(model.mediaConverter(), bar);
    progress->setObjectName(QStringLiteral("conversionProgress"));
    row->addWidget(progress, 1);
    // The flexible space only counts while the progress column is away.
    row->addStretch(0);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(20);
    auto* preview = new OutputPreviewBox(model, bar);
    preview->setObjectName(QStringLiteral("outputPreview"));
    actions->addWidget(preview, 1);

    auto* convert = new ConversionButton(QStringLiteral("Convert"),
        QStringLiteral("Start converting the selected files using the current preset and "
                       "settings. Files will be saved to the output directory."),
        ConversionButton::Tint::accent, bar);
    convert->setObjectName(QStringLiteral("convertButton"));
    auto* stop = new ConversionButton(QStringLiteral("Stop"),
        QStringLiteral("Stop the current conversion. Partially converted files may be "
                       "incomplete."),
        ConversionButton::Tint::red, bar);
    stop->setObjectName(QStringLiteral("stopButton"));
    actions->addWidget(convert);
    actions->addWidget(stop);
    row->addLayout(actions, 1);

    QObject::connect(convert, &QPushButton::clicked, &model, &ContentView::startConversion);
    QObject::connect(stop, &QPushButton::clicked, &model, &ContentView::stopConversion);

    MediaConverter& converter = model.mediaConverter();
    auto focus = std::make_shared<ActionFocus>(converter, convert, stop, std::move(filesList));
    // A stopped batch goes on to the end of its running file, which may take
    // minutes: a listener hears what it waits for as Stop is taken, once the
    // focus has left Stop (which would be read over it).
    auto* stopping = new SpokenNotice(bar);
    stopping->setObjectName(QStringLiteral("batchStoppingNotice"));
    const auto sayStopping = [&model, stopping] {
        QTimer::singleShot(0, stopping, [&model, stopping] {
            const QString reason = model.conversionStoppingReason();
            if (reason != stopping->text())
                stopping->say(reason);
        });
    };
    auto refresh = [&model, &converter, convert, stop, focus, sayStopping] {
        const bool converting = converter.isConverting();
        const bool enabled = model.canStartConversion();
        focus->release(converting, enabled);
        convert->setVisible(!converting);
        stop->setVisible(converting);
        convert->setEnabled(enabled);
        // A stopped batch still finishes its running file; Convert says so.
        convert->setUnavailableReason(model.conversionStoppingReason());
        sayStopping();
    };
    QObject::connect(&converter, &MediaConverter::isConvertingChanged, convert, refresh);
    // Convert waits for the batch to have really ended, not only for Stop.
    QObject::connect(&converter, &MediaConverter::isBatchRunningChanged, convert, refresh);
    QObject::connect(&model, &ContentView::fieldChanged, convert,
        [&model, refresh, focus](ContentView::Field field) {
            if (field == ContentView::Field::selectedFiles)
                refresh();
            // The overwrite confirmation was answered: back to Convert (a
            // confirmed batch then hands it on to Stop).
            if (field == ContentView::Field::showOverwriteWarning && !model.showOverwriteWarning())
                focus->focusConvert();
        });
    refresh();

    // The progress column goes with the batch, and with it the line that
    // said how the batch went; a listener hears that line as the batch ends.
    auto* ending = new SpokenNotice(bar);
    ending->setObjectName(QStringLiteral("batchEndNotice"));
    // The converter takes the tracker's last line one turn later.
    const auto sayLastLine = [&converter, ending] {
        QTimer::singleShot(0, ending, [&converter, ending] {
            if (!converter.isBatchRunning())
                ending->say(converter.progressMessage());
        });
    };
    // The wait of a stopped batch for its tracker's stop, while there is one.
    auto waiting = std::make_shared<QMetaObject::Connection>();
    QObject::connect(&converter, &MediaConverter::isBatchRunningChanged, ending,
        [&converter, ending, sayLastLine, waiting](bool running) {
            // One end, one announcement: a batch started before the last
            // one's tracker stopped does not also say the last one's end.
            QObject::disconnect(*waiting);
            if (running) {
                ending->say(QString());
                return;
            }
            auto* tracker = converter.enhancedProgressTracker();
            if (!tracker || !tracker->isActive()) {
                sayLastLine();
                return;
            }
            // A stopped batch can end before its tracker turns the stop into
            // its last line, at the tracker's next heartbeat.
            *waiting = QObject::connect(tracker,
                &ConversionEngine::EnhancedProgressTracker::isActiveChanged, ending,
                [waiting, ending, sayLastLine](bool active) {
                    if (active)
                        return;
                    QObject::disconnect(*waiting);
                    // The tracker turns inactive before it posts its last
                    // line; that line is taken once it has arrived.
                    QTimer::singleShot(0, ending, sayLastLine);
                });
        });
}

} // namespace Quorvane
