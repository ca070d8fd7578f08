/*
 * Builds the Output Format heading and a MenuPicker listing the offered formats. Each row's key is
 * the format's index in `formats`. A pick maps the key back to a format for the model, and refresh
 * maps the model's format back to a key.
 */
#include "Quorvane/mainwindow/ContentView.h"
#include "Quorvane/mainwindow/MainWindowCards.h"
#include "Quorvane/mainwindow/MenuPicker.h"

#include <QBoxLayout>
#include <QLabel>

#include <algorithm>

namespace Quorvane
{

// The container of every output. Picking a format stores it; the codec rule
// follows as the format's change handler in the model.
void buildOutputFormatCard(ContentView& model, QBoxLayout* stack)
{
    QLabel* heading = makeCardHeading("Output Format");
    stack->addWidget(heading);
    const auto formats = OutputFormat::offeredValues();
    QList<MenuPicker::Row> rows;
    // Keys are list indexes, not row positions, so a separator does not shift them. Video, video,
    // audio gives keys 0, 1, a separator, then 2.
    for (int i = 0; i < int(formats.size()); ++i) {
        // The divider between the video and the audio containers.
        if (i > 0 && formats[i].isAudio() && formats[i - 1].isVideo())
            rows.append(MenuPicker::Row::separator());
        rows.append(MenuPicker::Row { formats[i].label(), i });
    }
    auto* picker = new MenuPicker(QStringLiteral("Output Format"));
    picker->setObjectName(QStringLiteral("outputFormatPicker"));
    picker->setToolTip(QStringLiteral(
        "Select the output format for your converted files. MP4 and MOV are common video "
        "formats, while AIFF, WAV, and M4A are audio formats."));
    picker->setMinimumHeight(30);
    picker->setRows(rows);
    heading->setBuddy(picker);
    stack->addWidget(picker);

    // A selected format that is not among the offered ones gives nullopt, so the picker shows no
    // choice.
    auto refresh = [&model, picker, formats] {
        const auto it = std::find(formats.begin(), formats.end(), model.selectedOutputFormat());
        picker->setChosenKey(
            it == formats.end() ? std::nullopt : std::optional<int>(int(it - formats.begin())));
    };
    // Keys outside the list are ignored.
    QObject::connect(picker, &MenuPicker::picked, picker, [&model, formats](int key) {
        if (key >= 0 && key < int(formats.size()))
            model.setSelectedOutputFormat(formats[key]);
    });
    QObject::connect(
        &model, &ContentView::fieldChanged, picker, [refresh](ContentView::Field field) {
            if (field == ContentView::Field::selectedOutputFormat)
                refresh();
        });
    refresh();
}

} // namespace Quorvane
