#include "Quorvane/mainwindow/ContentView.h"
#include "Quorvane/mainwindow/ConversionButton.h"
#include "Quorvane/mainwindow/ConversionProgressColumn.h"
#include "Quorvane/mainwindow/MainWindowCards.h"
#include "Quorvane/mainwindow/OutputPreviewBox.h"

#include <QBoxLayout>

// The bottom bar: progress column while converting, the output preview, and
// Convert or Stop.

namespace Quorvane
{

void buildBottomBarContent(ContentView& model, QBoxLayout* row)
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
    auto refresh = [&model, &converter, convert, stop] {
        const bool converting = converter.isConverting();
        convert->setVisible(!converting);
        stop->setVisible(converting);
        convert->setEnabled(model.canStartConversion());
    };
    QObject::connect(&converter, &MediaConverter::isConvertingChanged, convert, refresh);
    // Convert waits for the batch to have really ended, not only for Stop.
    QObject::connect(&converter, &MediaConverter::isBatchRunningChanged, convert, refresh);
    QObject::connect(
        &model, &ContentView::fieldChanged, convert, [refresh](ContentView::Field field) {
            if (field == ContentView::Field::selectedFiles)
                refresh();
        });
    refresh();
}

} // namespace Quorvane
