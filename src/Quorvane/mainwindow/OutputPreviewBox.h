#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;

namespace Quorvane
{

class ContentView;

// The bottom bar's "Output Preview" box: the path a conversion of the first
// listed file will write, below its folder, and the creation-date line. It
// follows every change of the window's state; the date line also follows
// the clock while it shows the current moment.
//
// The text is one keyboard stop, labelled "Output Preview", whose accessible
// name is the whole text, line by line, however much of it the box shows
// (the time to the minute); the box draws a ring around itself while the
// text has focus.
class OutputPreviewBox : public QWidget
{
    Q_OBJECT

public:
    explicit OutputPreviewBox(ContentView& model, QWidget* parent = nullptr);

    QLabel* previewLabel() const { return preview_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    ContentView& model_;
    QLabel* preview_ = nullptr;
    QTimer clock_;
};

} // namespace Quorvane
