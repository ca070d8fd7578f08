#pragma once

#include "Quorvane/mainwindow/ContentView.h"

#include <QObject>

namespace Quorvane
{

// Runs the settings cards' change handlers after the watched fields change,
// the way a redraw would: it compares the fields with the values last seen,
// and calls the handler of each changed field whose control was on screen
// before and after, in the cards' order (format card, then the level
// panel's mode, peak, loudness preset and loudness target). Writes made by
// the handlers are picked up by a further round, until nothing changes.
class SettingsChangeHandlers : public QObject
{
    Q_OBJECT

public:
    explicit SettingsChangeHandlers(ContentView& view);

    void beginBatch() { ++batchDepth_; }
    void endBatch();

private:
    struct Watched {
        OutputFormat outputFormat;
        ContentView::LevelPanelPlace panelPlace;
        ContentView::LevelMode levelMode;
        float dbfsTarget;
        float lufsTarget;
        AudioLevelPreset lufsPreset;

        bool operator==(const Watched&) const = default;
    };

    Watched capture() const;
    void onFieldChanged(ContentView::Field field);
    void settle();
    void reconcileLevelFields();

    // A pair of handlers that keep rewriting each other's field (possible
    // only with a loudness preset that contradicts its target) stops here.
    static constexpr int maxRounds = 8;

    ContentView& view_;
    Watched seen_;
    int batchDepth_ = 0;
    bool settling_ = false;
};

} // namespace Quorvane
