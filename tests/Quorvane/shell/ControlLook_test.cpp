#include "AppearanceTestSupport.h"
#include "ShellTestSupport.h"

#include "Quorvane/controls/FocusIndicator.h"
#include "Quorvane/controls/SegmentedControl.h"
#include "Quorvane/mainwindow/FileListView.h"
#include "Quorvane/mainwindow/MainWindowView.h"
#include "Quorvane/mainwindow/OutputPreviewBox.h"
#include "Quorvane/shell/FocusRingStyle.h"
#include "Quorvane/shell/PresetManagerModel.h"
#include "Quorvane/shell/PresetManagerView.h"
#include "Quorvane/shell/PresetSidebar.h"
#include "Quorvane/shell/SettingsView.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Quorvane;

namespace
{

QAccessibleInterface* accessible(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

QStringList labelsOf(QObject* control)
{
    QStringList names;
    for (const auto& [label, relation] : accessible(control)->relations(QAccessible::Label))
        names.append(label->text(QAccessible::Name));
    return names;
}

// How many pixels of `image` are exactly `colour`.
int pixelsOf(const QImage& image, const QColor& colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).rgb() == colour.rgb())
                ++count;
        }
    }
    return count;
}

struct Appearance {
    const char* name;
    QPalette palette;
};

QList<Appearance> appearances()
{
    return { { "light", lightPalette() }, { "dark", darkPalette() } };
}

class ControlLook : public shelltest::ShellTest
{
};

// The contrast a focus ring keeps on a picture of it: from `ring`, a pixel
// of the ring's left edge, against the first pixel inside it that is not the
// ring; and the indicator's outermost pixel against the first pixel outside
// it that focus left as it was (what surrounds the whole indicator).
struct RingContrast {
    QColor ring;
    double inside = 0;
    double outside = 0;
};

RingContrast measureRing(const QImage& focused, const QImage& unfocused, QPoint ring)
{
    RingContrast measured;
    measured.ring = focused.pixelColor(ring);
    QPoint inside = ring;
    while (inside.x() < focused.width() - 1 && focused.pixelColor(inside) == measured.ring)
        inside.rx() += 1;
    QPoint outside = ring;
    while (outside.x() > 0 && focused.pixelColor(outside) != unfocused.pixelColor(outside))
        outside.rx() -= 1;
    measured.inside = contrastRatio(measured.ring, focused.pixelColor(inside));
    // The indicator's outermost pixel (the ring's, or an outline the focus
    // changed around it) against what surrounds it.
    measured.outside
        = contrastRatio(focused.pixelColor(outside + QPoint(1, 0)), focused.pixelColor(outside));
    return measured;
}

std::string describe(const RingContrast& measured)
{
    return QStringLiteral("ring %1: %2:1 inside, %3:1 outside")
        .arg(measured.ring.name())
        .arg(measured.inside, 0, 'f', 2)
        .arg(measured.outside, 0, 'f', 2)
        .toStdString();
}

} // namespace

// Every surface a control stands on keeps 3:1 against the focus ring and
// against the frame of an unchecked box, in both appearances.
TEST_F(ControlLook, FocusRingsAndBoxFramesStandOutOnEverySurface)
{
    for (const Appearance& appearance : appearances()) {
        const QPalette& palette = appearance.palette;
        const QColor ring = focusIndicatorColor(palette);
        const QColor outline = controlOutlineColor(palette);
        for (const QPalette::ColorRole surface :
            { QPalette::Window, QPalette::Base, QPalette::Button }) {
            EXPECT_GE(contrastRatio(ring, palette.color(surface)), 3.0) << appearance.name;
            EXPECT_GE(contrastRatio(outline, palette.color(surface)), 3.0) << appearance.name;
        }
        // The accent of the light appearance is kept as it is.
        if (QByteArray(appearance.name) == "light") {
            EXPECT_EQ(ring, QColor::fromRgbF(0.42f, 0.25f, 0.75f));
        }
    }
}

// The style draws those rings: a focused check box, button and picker each
// show pixels of the focus colour, which unfocused they do not.
TEST_F(ControlLook, FocusedControlsDrawTheRingInBothAppearances)
{
    FocusRingStyle style;
    for (const Appearance& appearance : appearances()) {
        QWidget window;
        window.setStyle(&style);
        window.setPalette(appearance.palette);
        auto* layout = new QVBoxLayout(&window);
        auto* box = new QCheckBox(QStringLiteral("Keep Original Date"));
        auto* button = new QPushButton(QStringLiteral("Change..."));
        auto* picker = new QComboBox;
        picker->addItem(QStringLiteral("48 kHz"));
        for (QWidget* control : { static_cast<QWidget*>(box), static_cast<QWidget*>(button),
                 static_cast<QWidget*>(picker) }) {
            control->setStyle(&style);
            layout->addWidget(control);
        }
        window.show();
        QApplication::setActiveWindow(&window);
        // Focus given by keyboard (Fusion, and this style, show it only then).
        window.setAttribute(Qt::WA_KeyboardFocusChange);
        const QColor ring = focusIndicatorColor(appearance.palette);
        for (QWidget* control : { static_cast<QWidget*>(box), static_cast<QWidget*>(button),
                 static_cast<QWidget*>(picker) }) {
            // Showing the window focuses its first control: start from none.
            if (QWidget* focused = QApplication::focusWidget())
                focused->clearFocus();
            EXPECT_EQ(pixelsOf(control->grab().toImage(), ring), 0)
                << appearance.name << " " << control->metaObject()->className();
            control->setFocus(Qt::TabFocusReason);
            EXPECT_GT(pixelsOf(control->grab().toImage(), ring), 20)
                << appearance.name << " " << control->metaObject()->className();
        }
    }
}

// A segment with focus wears a ring: white on the accent of the chosen one,
// the focus colour on the others.
TEST_F(ControlLook, FocusedSegmentsDrawTheirRing)
{
    for (const Appearance& appearance : appearances()) {
        QWidget window;
        window.setPalette(appearance.palette);
        auto* layout = new QVBoxLayout(&window);
        auto* control
            = new SegmentedControl(QStringLiteral("Theme"), { "System", "Light", "Dark" });
        control->setChosen(1);
        layout->addWidget(control);
        window.show();
        QApplication::setActiveWindow(&window);
        window.setAttribute(Qt::WA_KeyboardFocusChange);
        QWidget* chosen = control->segment(1);
        // Showing the window focuses the chosen segment: start from none.
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        const int whiteBefore = pixelsOf(chosen->grab().toImage(), Qt::white);
        chosen->setFocus(Qt::TabFocusReason);
        EXPECT_GT(pixelsOf(chosen->grab().toImage(), Qt::white), whiteBefore + 40)
            << appearance.name;
        control->segment(0)->setFocus(Qt::TabFocusReason);
        EXPECT_GT(pixelsOf(control->segment(0)->grab().toImage(),
                      focusIndicatorColor(appearance.palette)),
            40)
            << appearance.name;
    }
}

TEST_F(ControlLook, PresetManagerSlidersAreLabelledAndReadAsShown)
{
    PresetStore store;
    PresetManagerView view(store);
    view.resize(900, 700);
    view.show();
    view.model().setEditingLevelMode(PresetManagerModel::LevelMode::dbfs);
    view.model().setEditingDBFSTarget(-0.2f);

    auto* peak = view.findChild<QSlider*>(QStringLiteral("dbfsTarget"));
    ASSERT_NE(peak, nullptr);
    QAccessibleValueInterface* value = accessible(peak)->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toDouble(), -0.2);
    view.model().setEditingDBFSTarget(-20.0f);
    EXPECT_EQ(value->currentValue().toDouble(), -20.0);
    EXPECT_EQ(value->minimumStepSize().toDouble(), 0.1);
    value->setCurrentValue(-3.0);
    EXPECT_EQ(view.model().editingDBFSTarget(), -3.0f);
    EXPECT_TRUE(accessible(peak)->text(QAccessible::Description).contains("dBFS"));

    // A slider is labelled through the relation; a picker's name carries its
    // row label and its choice, which is what a reader speaks.
    for (QWidget* control : view.findChildren<QWidget*>()) {
        if (qobject_cast<QSlider*>(control)) {
            EXPECT_FALSE(labelsOf(control).isEmpty()) << control->objectName().toStdString();
        }
        if (auto* picker = qobject_cast<QComboBox*>(control);
            picker && picker->currentIndex() >= 0) {
            QString label = picker->accessibleName();
            label.remove(QRegularExpression(QStringLiteral(":$")));
            EXPECT_EQ(accessible(picker)->text(QAccessible::Name),
                label + QStringLiteral(": ") + picker->currentText())
                << control->objectName().toStdString();
        }
    }
    // The labels are read without their colons.
    EXPECT_EQ(labelsOf(peak), QStringList { "Target Peak" });
    EXPECT_EQ(labelsOf(view.findChild<QSlider*>(QStringLiteral("lufsTarget"))),
        QStringList { "Custom LUFS" });
    EXPECT_EQ(
        labelsOf(view.findChild<QSlider*>(QStringLiteral("crf"))), QStringList { "Quality (CRF)" });
}

// The selected row's highlight is the accent, like the kind symbol: on that
// row the symbol is drawn in the highlighted-text colour.
TEST_F(ControlLook, SelectedPresetRowKeepsItsSymbolVisible)
{
    PresetStore store;
    PresetManagerView view(store);
    view.resize(900, 700);
    view.show();
    QListWidget* list = view.sidebar()->list();
    ASSERT_GT(list->count(), 1);
    const QIcon symbol = list->item(0)->icon();
    const QColor highlighted = list->palette().color(QPalette::HighlightedText);
    const QImage selected = symbol.pixmap(16, QIcon::Selected).toImage();
    const QImage normal = symbol.pixmap(16, QIcon::Normal).toImage();
    int highlightedPixels = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            if (selected.pixelColor(x, y).alpha() == 255
                && selected.pixelColor(x, y).rgb() == highlighted.rgb())
                ++highlightedPixels;
        }
    }
    EXPECT_GT(highlightedPixels, 20);
    EXPECT_NE(selected, normal);
}

// Settings: the chosen appearance is a chosen segment (the accent), the
// group is "Theme" for assistive tools only.
TEST_F(ControlLook, ThemePickerIsANamedRadioGroupShowingItsChoice)
{
    SettingsView view;
    view.show();
    runEventLoopTurns();
    auto* picker = view.findChild<SegmentedControl*>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(accessible(picker)->role(), QAccessible::Grouping);
    EXPECT_EQ(accessible(picker)->text(QAccessible::Name), "Theme");
    EXPECT_EQ(labelsOf(picker), QStringList { "Theme:" });
    EXPECT_EQ(picker->chosen(), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(accessible(picker->segment(i))->role(), QAccessible::RadioButton);
        EXPECT_EQ(accessible(picker->segment(i))->state().checked, i == 0);
    }
    const QImage image = picker->grab().toImage();
    const QPoint inChosen = picker->segment(0)->geometry().topLeft() + QPoint(3, 3);
    const QPoint inOther = picker->segment(1)->geometry().topLeft() + QPoint(3, 3);
    EXPECT_EQ(image.pixelColor(inChosen).rgb(), QColor::fromRgbF(0.42f, 0.25f, 0.75f).rgb());
    EXPECT_NE(image.pixelColor(inOther).rgb(), image.pixelColor(inChosen).rgb());
}

// Measured on the drawn pixels, in both appearances: the rings of a plain
// button, of the preset manager's prominent "Save", of the main window's own
// painted indicators (the Output Preview box, a Files row) and of the white
// "Add" on the accent Files band keep 3:1 against what they are drawn on and
// what surrounds them.
TEST_F(ControlLook, DrawnFocusRingsKeepTheirContrastInBothAppearances)
{
    for (const AppearanceMode mode : { AppearanceMode::light, AppearanceMode::dark }) {
        setAppearance(mode);
        const std::string name = rawValue(mode).toStdString();

        // The preset manager's plain "Duplicate", its prominent "Save" and
        // its "Format:" picker.
        FocusRingStyle style;
        PresetStore store;
        PresetManagerView window(store);
        window.resize(900, 700);
        auto* plain = window.findChild<QPushButton*>(QStringLiteral("Duplicate"));
        auto* save = window.findChild<QPushButton*>(QStringLiteral("Save"));
        auto* picker = window.findChild<QComboBox*>(QStringLiteral("format"));
        ASSERT_TRUE(plain && save && picker);
        plain->setStyle(&style);
        picker->setStyle(&style);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        window.setAttribute(Qt::WA_KeyboardFocusChange);
        // Where the ring's left edge is: at the control's edge, or 2 in
        // from the prominent button's.
        const struct {
            QWidget* control;
            int inset;
        } controls[] = { { plain, 0 }, { save, 2 }, { picker, 0 } };
        for (const auto& [control, inset] : controls) {
            const std::string what = name + " " + control->accessibleName().toStdString();
            window.setFocus();
            const QImage unfocused = window.grab().toImage();
            control->setFocus(Qt::TabFocusReason);
            const QImage focused = window.grab().toImage();
            const QPoint ring = control->mapTo(&window, QPoint(inset, control->height() / 2));
            const RingContrast measured = measureRing(focused, unfocused, ring);
            EXPECT_NE(measured.ring, unfocused.pixelColor(ring)) << what;
            EXPECT_GE(measured.inside, 3.0) << what << " " << describe(measured);
            EXPECT_GE(measured.outside, 3.0) << what << " " << describe(measured);
        }

        mainwindowtest::ModelFixture fixture;
        fixture.model->setSelectedFiles(
            { QStringLiteral("/media/one.mov"), QStringLiteral("/media/two.mov") });
        MainWindowView view(*fixture.model);
        view.resize(1100, 800);
        view.show();
        view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        view.setAttribute(Qt::WA_KeyboardFocusChange);
        auto* previewBox = view.findChild<OutputPreviewBox*>();
        auto* previewText = view.findChild<QLabel*>(QStringLiteral("outputPreviewText"));
        auto* list = static_cast<FileListView*>(view.filesList());
        QPushButton* add = nullptr;
        for (auto* button : view.findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("Add"))
                add = button;
        }
        ASSERT_TRUE(previewBox && previewText && list && add);
        add->setStyle(&style);
        list->setCurrentIndex(list->model()->index(0, 0));

        view.setFocus();
        const QImage unfocused = view.grab().toImage();
        previewText->setFocus(Qt::TabFocusReason);
        const QImage previewFocused = view.grab().toImage();
        list->setFocus(Qt::TabFocusReason);
        const QImage rowFocused = view.grab().toImage();
        add->setFocus(Qt::TabFocusReason);
        const QImage addFocused = view.grab().toImage();

        const QPoint previewEdge = previewBox->mapTo(&view, QPoint(0, previewBox->height() / 2));
        // The Files card's white "Add" stands on the accent band: its ring
        // is inside the face, a band of the face around it.
        const QPoint addEdge = add->mapTo(&view, QPoint(focusRingInset, add->height() / 2));
        const QRect row = list->visualRect(list->currentIndex());
        // A row's ring is 2 in from the row's edge.
        const QPoint rowEdge
            = list->viewport()->mapTo(&view, QPoint(row.left() + 2, row.top() + row.height() / 3));
        for (const auto& [what, focused, edge] :
            { std::tuple { "Output Preview", previewFocused, previewEdge },
                std::tuple { "Files row", rowFocused, rowEdge },
                std::tuple { "Add on the Files band", addFocused, addEdge } }) {
            const RingContrast measured = measureRing(focused, unfocused, edge);
            EXPECT_NE(measured.ring, unfocused.pixelColor(edge)) << name << " " << what;
            EXPECT_GE(measured.inside, 3.0) << name << " " << what << " " << describe(measured);
            EXPECT_GE(measured.outside, 3.0) << name << " " << what << " " << describe(measured);
        }
    }
}

namespace
{

// What a ring touches on a picture of it, along the row through `point` (a
// pixel of the ring): the indicator is the run of pixels that focus changed
// there; what it touches is the first unchanged pixel on each side. The
// result is the best contrast one of its pixels keeps against both, so a
// ring of two bands passes where one band stands out on both sides.
struct RingNeighbours {
    QColor outer;
    QColor inner;
    QColor band;
    double contrast = 0;
};

RingNeighbours ringAgainstNeighbours(const QImage& focused, const QImage& unfocused, QPoint point)
{
    const auto changed = [&](int x) {
        return focused.pixelColor(x, point.y()) != unfocused.pixelColor(x, point.y());
    };
    int left = point.x();
    while (left > 0 && changed(left))
        --left;
    int right = point.x();
    while (right < focused.width() - 1 && changed(right))
        ++right;
    RingNeighbours found;
    found.outer = focused.pixelColor(left, point.y());
    found.inner = focused.pixelColor(right, point.y());
    for (int x = left + 1; x < right; ++x) {
        const QColor pixel = focused.pixelColor(x, point.y());
        const double least
            = std::min(contrastRatio(pixel, found.outer), contrastRatio(pixel, found.inner));
        if (least > found.contrast) {
            found.contrast = least;
            found.band = pixel;
        }
    }
    return found;
}

} // namespace

// In the dark appearance the rings of the Files card's "Add" (white on the
// violet band) and of the Preset Manager's "Save" (violet on the dark
// window) stand 3:1 against what they touch on both sides.
TEST_F(ControlLook, DarkRingsStandOutAgainstBothNeighbours)
{
    setAppearance(AppearanceMode::dark);
    FocusRingStyle style;

    PresetStore store;
    PresetManagerView manager(store);
    manager.resize(900, 700);
    auto* save = manager.findChild<QPushButton*>(QStringLiteral("Save"));
    ASSERT_NE(save, nullptr);
    manager.show();
    manager.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&manager));
    manager.setAttribute(Qt::WA_KeyboardFocusChange);

    mainwindowtest::ModelFixture fixture;
    MainWindowView view(*fixture.model);
    view.resize(1100, 800);
    QPushButton* add = nullptr;
    for (auto* button : view.findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Add"))
            add = button;
    }
    ASSERT_NE(add, nullptr);
    add->setStyle(&style);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.setAttribute(Qt::WA_KeyboardFocusChange);

    // A pixel inside each ring, on the control's left edge half-way down:
    // Save's white ring is 2 in from its edge, Add's `focusRingInset`.
    const struct {
        const char* what;
        QWidget* control;
        int ringX;
    } rings[] = { { "Save", save, 3 }, { "Add", add, focusRingInset + 1 } };
    for (const auto& [what, control, ringX] : rings) {
        QWidget* window = control->window();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window)) << what;
        window->setAttribute(Qt::WA_KeyboardFocusChange);
        control->clearFocus();
        const QImage unfocused = window->grab().toImage();
        control->setFocus(Qt::TabFocusReason);
        const QImage focused = window->grab().toImage();
        const QPoint point = control->mapTo(window, QPoint(ringX, control->height() / 2));
        ASSERT_NE(focused.pixelColor(point), unfocused.pixelColor(point)) << what << " has no ring";
        const RingNeighbours found = ringAgainstNeighbours(focused, unfocused, point);
        EXPECT_GE(found.contrast, 3.0)
            << what << ": ring " << found.band.name().toStdString() << " between "
            << found.outer.name().toStdString() << " and " << found.inner.name().toStdString();
    }
}
