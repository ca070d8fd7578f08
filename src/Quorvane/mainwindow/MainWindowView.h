#pragma once

#include <QWidget>

class QScrollArea;

namespace Quorvane
{

class CardSurface;
class ContentView;

// The main window's content: the violet header banner, the scroll area with
// its two fixed-width columns of cards, and the bottom bar. It owns the card
// places and their order; each card fills its place (MainWindowCards.h).
class MainWindowView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int leftColumnWidth = 520;
    static constexpr int rightColumnWidth = 480;
    static constexpr int columnSpacing = 12;

    explicit MainWindowView(ContentView& model, QWidget* parent = nullptr);

    ContentView& model() const { return model_; }

    // The places, for tests and screenshots.
    CardSurface* filesPlace() const { return filesPlace_; }
    CardSurface* optionsPlace() const { return optionsPlace_; }
    CardSurface* presetsPlace() const { return presetsPlace_; }
    CardSurface* outputFormatPlace() const { return outputFormatPlace_; }
    CardSurface* videoSettingsPlace() const { return videoSettingsPlace_; }
    CardSurface* audioSettingsPlace() const { return audioSettingsPlace_; }
    CardSurface* metadataEditorPlace() const { return metadataEditorPlace_; }
    QWidget* bottomBar() const { return bottomBar_; }
    // The files card's list: the focus stop of the listed files.
    QWidget* filesList() const;
    QScrollArea* scrollArea() const { return scrollArea_; }

    // The right column's cards that are shown, top to bottom.
    QList<CardSurface*> visibleRightColumnPlaces() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* makeHeaderBanner();
    QWidget* makeColumns();
    QWidget* makeBottomBar();
    void showSettingsCardForFormat();

    ContentView& model_;
    QScrollArea* scrollArea_ = nullptr;
    CardSurface* filesPlace_ = nullptr;
    CardSurface* optionsPlace_ = nullptr;
    CardSurface* presetsPlace_ = nullptr;
    CardSurface* outputFormatPlace_ = nullptr;
    CardSurface* videoSettingsPlace_ = nullptr;
    CardSurface* audioSettingsPlace_ = nullptr;
    CardSurface* metadataEditorPlace_ = nullptr;
    QWidget* bottomBar_ = nullptr;
    bool shown_ = false;
};

} // namespace Quorvane
