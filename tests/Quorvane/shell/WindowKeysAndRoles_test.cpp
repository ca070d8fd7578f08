#include "ShellTestSupport.h"

#include "Quorvane/mainwindow/ContentView.h"
#include "Quorvane/shell/AboutView.h"
#include "Quorvane/shell/HelpView.h"
#include "Quorvane/shell/MainWindow.h"
#include "Quorvane/shell/WindowManager.h"
#include "Quorvane/shell/WindowScene.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

using namespace Quorvane;
using shelltest::AppFixture;
using shelltest::pressEscape;

namespace
{

QAccessibleInterface* accessible(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

QWidget* openAndActivate(AppFixture& fixture, const QString& identifier)
{
    QWidget* window = fixture.app->openWindowByID(identifier);
    EXPECT_TRUE(window && QTest::qWaitForWindowActive(window)) << identifier.toStdString();
    return window;
}

// The window's controls that Tab reaches, menu bar aside.
QList<QWidget*> focusableControls(QWidget* window)
{
    QList<QWidget*> controls;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->isVisibleTo(window) && widget->isEnabled()
            && (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy())
            controls.append(widget);
    }
    return controls;
}

QString describe(const QWidget* widget)
{
    return widget ? QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ')
            + widget->objectName()
                  : QStringLiteral("nothing");
}

using WindowAction = std::function<void(QWidget*)>;

void openFileMenu(QWidget* window)
{
    QTest::keyClick(window->windowHandle(), Qt::Key_F, Qt::AltModifier);
}

WindowAction openPickerList(const char* picker)
{
    return [picker](QWidget* window) {
        auto* box = window->findChild<QComboBox*>(QLatin1String(picker));
        ASSERT_TRUE(box) << picker;
        box->setFocus(Qt::TabFocusReason);
        QTest::keyClick(window->windowHandle(), Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(box->view()->isVisible()) << picker << "'s list did not open";
    };
}

// The Preset Manager's edits: a new name typed and another Format chosen.
void editPreset(QWidget* window)
{
    const QString editedName = QStringLiteral("Evening Broadcast");
    auto* name = window->findChild<QLineEdit*>(QStringLiteral("presetName"));
    auto* format = window->findChild<QComboBox*>(QStringLiteral("format"));
    ASSERT_TRUE(name && format);
    name->setFocus(Qt::TabFocusReason);
    name->selectAll();
    QTest::keyClicks(name, editedName);
    format->setFocus(Qt::TabFocusReason);
    const int before = format->currentIndex();
    QTest::keyClick(window->windowHandle(), Qt::Key_Down);
    ASSERT_NE(format->currentIndex(), before);
    ASSERT_EQ(name->text(), editedName);
}

struct Edits {
    QString name;
    QString format;
    bool operator==(const Edits&) const = default;
};

Edits presetEdits(QWidget* window)
{
    auto* name = window->findChild<QLineEdit*>(QStringLiteral("presetName"));
    auto* format = window->findChild<QComboBox*>(QStringLiteral("format"));
    return Edits { name->text(), format->currentText() };
}

} // namespace

// Screen readers see each auxiliary window as a window named by its title,
// and Ctrl+W closes each of them.
TEST(WindowKeysAndRoles, AuxiliaryWindowsAreWindowsThatCtrlWCloses)
{
    AppFixture fixture;
    for (const QString& identifier :
        { WindowID::presetManager, WindowID::settings, WindowID::help, WindowID::about }) {
        QPointer<QWidget> window = openAndActivate(fixture, identifier);
        ASSERT_TRUE(window);
        QAccessibleInterface* interface = accessible(window);
        ASSERT_TRUE(interface) << identifier.toStdString();
        EXPECT_EQ(interface->role(), QAccessible::Window) << identifier.toStdString();
        EXPECT_EQ(interface->text(QAccessible::Name), windowScene(identifier)->title)
            << identifier.toStdString();

        QTest::keyClick(window->focusWidget() ? window->focusWidget() : window.data(), Qt::Key_W,
            Qt::ControlModifier);
        AppFixture::settle();
        EXPECT_TRUE(window.isNull()) << identifier.toStdString() << " stays open";
    }
}

// Ctrl+W closes the main window as its close button does: while another
// window is open it is hidden and keeps its list, and Ctrl+N brings it back.
TEST(WindowKeysAndRoles, CtrlWClosesTheMainWindowAsItsCloseButtonDoes)
{
    AppFixture fixture;
    fixture.app->showMainWindow();
    AppFixture::settle();
    MainWindow* main = fixture.app->mainWindow();
    const QStringList files { QStringLiteral("/media/a.mp3") };
    main->model().setSelectedFiles(files);
    QPointer<QWidget> help = openAndActivate(fixture, WindowID::help);
    WindowManager::bringToFront(main);
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));

    QTest::keyClick(
        main->focusWidget() ? main->focusWidget() : main, Qt::Key_W, Qt::ControlModifier);
    AppFixture::settle();
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(fixture.app->mainWindow(), main);
    ASSERT_FALSE(help.isNull());
    EXPECT_TRUE(help->isVisible());

    WindowManager::bringToFront(help);
    ASSERT_TRUE(QTest::qWaitForWindowActive(help));
    QTest::keyClick(
        help->focusWidget() ? help->focusWidget() : help.data(), Qt::Key_N, Qt::ControlModifier);
    AppFixture::settle();
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->model().selectedFiles(), files);
}

// Escape in each auxiliary window does what Ctrl+W does, wherever the focus
// is in it.
TEST(WindowKeysAndRoles, EscapeClosesEveryAuxiliaryWindow)
{
    AppFixture fixture;
    for (const QString& identifier :
        { WindowID::settings, WindowID::presetManager, WindowID::help, WindowID::about }) {
        // Each control of the window in turn holds the focus as Escape is pressed.
        for (int control = 0;; ++control) {
            QPointer<QWidget> window = openAndActivate(fixture, identifier);
            ASSERT_TRUE(window);
            AppFixture::settle();
            const QList<QWidget*> controls = focusableControls(window);
            if (control >= controls.size()) {
                window->close();
                AppFixture::settle();
                EXPECT_GT(control, 0) << identifier.toStdString() << " has no control";
                break;
            }
            controls.at(control)->setFocus(Qt::TabFocusReason);
            const QString focused = describe(QApplication::focusWidget());
            pressEscape(window);
            EXPECT_TRUE(window.isNull())
                << identifier.toStdString() << " stays open with the focus in "
                << focused.toStdString();
            if (window) {
                window->close();
                AppFixture::settle();
            }
        }
    }
}

// Escape over an open popup of an auxiliary window (a picker's list, a menu
// of the menu bar, a text field's context menu) closes that popup alone: the
// window stays with its fields as edited. An Escape with no popup open
// closes the window.
TEST(WindowKeysAndRoles, EscapeOverAnOpenPopupClosesOnlyThePopup)
{
    const auto openContextMenuOf = [](const char* field) {
        return [field](QWidget* window) {
            auto* edit = field[0] ? window->findChild<QLineEdit*>(QLatin1String(field))
                                  : window->findChild<QLineEdit*>();
            ASSERT_TRUE(edit) << field;
            edit->setFocus(Qt::TabFocusReason);
            QMenu* menu = edit->createStandardContextMenu();
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(edit->mapToGlobal(edit->rect().center()));
        };
    };

    struct Case {
        QString window;
        const char* popup;
        WindowAction open;
        WindowAction edit;
    };
    const Case cases[] = {
        { WindowID::settings, "File menu", openFileMenu, {} },
        { WindowID::presetManager, "Format list", openPickerList("format"), editPreset },
        { WindowID::presetManager, "Video Codec list", openPickerList("videoCodec"), {} },
        { WindowID::presetManager, "File menu", openFileMenu, editPreset },
        { WindowID::presetManager, "name's context menu", openContextMenuOf("presetName"),
            editPreset },
        { WindowID::help, "File menu", openFileMenu, {} },
        { WindowID::help, "search's context menu", openContextMenuOf(""), {} },
        { WindowID::about, "File menu", openFileMenu, {} },
    };

    AppFixture fixture;
    for (const Case& c : cases) {
        const std::string what = c.window.toStdString() + ", " + c.popup;
        QPointer<QWidget> window = openAndActivate(fixture, c.window);
        ASSERT_TRUE(window) << what;
        AppFixture::settle();
        std::optional<Edits> edited;
        if (c.edit) {
            c.edit(window);
            edited = presetEdits(window);
        }
        c.open(window);
        AppFixture::settle();
        QPointer<QWidget> popup = QApplication::activePopupWidget();
        ASSERT_TRUE(popup) << what << ": no popup opened";

        pressEscape(window);
        EXPECT_FALSE(popup && popup->isVisible()) << what << ": the popup stays open";
        ASSERT_FALSE(window.isNull()) << what << ": the window closed";
        EXPECT_TRUE(window->isVisible()) << what;
        if (edited) {
            const Edits kept = presetEdits(window);
            EXPECT_EQ(kept.name, edited->name) << what;
            EXPECT_EQ(kept.format, edited->format) << what;
        }

        // A menu of the menu bar hands the keyboard back to the bar, as on
        // every desktop; Escape leaves the bar.
        if (qobject_cast<QMenuBar*>(QApplication::focusWidget())) {
            pressEscape(window);
            ASSERT_FALSE(window.isNull()) << what << ": Escape on the menu bar closed the window";
            EXPECT_FALSE(qobject_cast<QMenuBar*>(QApplication::focusWidget())) << what;
        }

        pressEscape(window);
        EXPECT_TRUE(window.isNull()) << what << ": Escape with no popup left the window open";
        if (window) {
            window->close();
            AppFixture::settle();
        }
    }
}

// A held Escape closes what it was pressed over (an open list or menu, or
// Help's search, which it clears) and nothing after it: its repeats never
// close the window, however they arrive. Under load X's repeats come without
// Qt's repeat mark. A later Escape of its own closes the window.
TEST(WindowKeysAndRoles, AHeldEscapeClosesOnlyWhatItWasPressedOver)
{
    const WindowAction typeSearch = [](QWidget* window) {
        auto* search = window->findChild<QLineEdit*>();
        ASSERT_TRUE(search);
        search->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(search, "xyz");
    };
    struct Case {
        QString window;
        const char* over;
        WindowAction edit;
        WindowAction open;
    };
    const Case cases[] = {
        { WindowID::presetManager, "Format list", editPreset, openPickerList("format") },
        { WindowID::presetManager, "File menu", editPreset, openFileMenu },
        { WindowID::help, "File menu", {}, openFileMenu },
        { WindowID::help, "search", typeSearch, {} },
    };
    const std::pair<shelltest::Repeats, const char*> arrivals[] = {
        { shelltest::Repeats::marked, "marked repeats" },
        { shelltest::Repeats::unmarkedPairs, "unmarked release and press pairs" },
        { shelltest::Repeats::pressesOnly, "unmarked presses" },
    };

    AppFixture fixture;
    for (const Case& c : cases) {
        for (const auto& [repeats, arrival] : arrivals) {
            const std::string what = c.window.toStdString() + ", " + c.over + ", " + arrival;
            QPointer<QWidget> window = openAndActivate(fixture, c.window);
            ASSERT_TRUE(window) << what;
            AppFixture::settle();
            if (c.edit)
                c.edit(window);
            const bool preset = c.window == WindowID::presetManager;
            const std::optional<Edits> edited
                = preset ? std::optional(presetEdits(window)) : std::nullopt;
            QPointer<QWidget> popup;
            if (c.open) {
                c.open(window);
                AppFixture::settle();
                popup = QApplication::activePopupWidget();
                ASSERT_TRUE(popup) << what << ": no popup opened";
            }

            shelltest::holdEscape(window, repeats);
            ASSERT_FALSE(window.isNull()) << what << ": the window closed";
            EXPECT_TRUE(window->isVisible()) << what;
            EXPECT_FALSE(popup && popup->isVisible()) << what << ": the popup stays open";
            if (edited) {
                EXPECT_TRUE(presetEdits(window) == *edited) << what << ": the edits are lost";
            }
            if (!c.open) {
                EXPECT_TRUE(window->findChild<QLineEdit*>()->text().isEmpty()) << what;
            }

            // Leaving the menu bar a menu handed the keyboard back to.
            if (qobject_cast<QMenuBar*>(QApplication::focusWidget()))
                pressEscape(window);
            ASSERT_FALSE(window.isNull()) << what;
            pressEscape(window);
            EXPECT_TRUE(window.isNull()) << what << ": a later Escape left the window open";
            if (window) {
                window->close();
                AppFixture::settle();
            }
        }
    }
}

// While a screen reader listens to keys, Qt's accessibility bridge takes each
// key and hands the window a copy later, made without the moment the key
// happened. The ways it can stand towards the program: before or after the
// program's own application-wide filters (whichever started first), with the
// window system reporting keys to the program first (X11) or not.
struct ScreenReaderSetup {
    const char* what;
    bool bridgeInFront;
    bool reportedAsX11Does;
};
constexpr ScreenReaderSetup screenReaderSetups[] = {
    { "bridge before the program's filters, keys reported as X11 does", true, true },
    { "bridge after the program's filters, keys reported as X11 does", false, true },
    { "bridge before the program's filters, keys not reported", true, false },
    { "bridge after the program's filters, keys not reported", false, false },
};

// The bridge of a setup, listening from now on (a window of the program has
// been opened before, so the program watches keys already).
class ListeningScreenReader
{
public:
    explicit ListeningScreenReader(const ScreenReaderSetup& setup)
        : reported_(std::exchange(shelltest::keysReportedAsX11Does, setup.reportedAsX11Does))
    {
        if (!setup.bridgeInFront)
            shelltest::putTheProgramsKeyWatchInFront();
    }
    ~ListeningScreenReader() { shelltest::keysReportedAsX11Does = reported_; }

    shelltest::ScreenReaderBridge bridge;

private:
    bool reported_;
};

// Under a screen reader each Escape pressed anew closes what it is pressed
// over, as without one: the Format list, then the Preset Manager; Help's
// search (cleared), then Help; Settings, and then a Preset Manager opened
// after it, though the copy of the release that closed Settings is dropped
// (the window is gone when the screen reader answers).
TEST(WindowKeysAndRoles, UnderAScreenReaderEachEscapePressedAnewClosesWhatItIsPressedOver)
{
    AppFixture fixture;
    for (const ScreenReaderSetup& setup : screenReaderSetups) {
        const std::string what = setup.what;

        QPointer<QWidget> presets = openAndActivate(fixture, WindowID::presetManager);
        ASSERT_TRUE(presets) << what;
        AppFixture::settle();
        openPickerList("format")(presets);
        AppFixture::settle();
        QPointer<QWidget> list = QApplication::activePopupWidget();
        ASSERT_TRUE(list) << what;
        {
            ListeningScreenReader reader(setup);
            pressEscape(presets);
            reader.bridge.handBack();
            EXPECT_FALSE(list && list->isVisible()) << what << ": the list stays open";
            ASSERT_FALSE(presets.isNull()) << what << ": the first Escape closed the window";
            pressEscape(presets);
            reader.bridge.handBack();
            EXPECT_TRUE(presets.isNull()) << what << ": the second Escape left the window open";
        }

        QPointer<QWidget> help = openAndActivate(fixture, WindowID::help);
        ASSERT_TRUE(help) << what;
        auto* search = help->findChild<QLineEdit*>();
        ASSERT_TRUE(search) << what;
        search->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(search, "pre");
        {
            ListeningScreenReader reader(setup);
            pressEscape(help);
            reader.bridge.handBack();
            ASSERT_FALSE(help.isNull()) << what << ": the first Escape closed Help";
            EXPECT_TRUE(search->text().isEmpty()) << what;
            pressEscape(help);
            reader.bridge.handBack();
            EXPECT_TRUE(help.isNull()) << what << ": the second Escape left Help open";
        }

        {
            ListeningScreenReader reader(setup);
            QPointer<QWidget> settings = openAndActivate(fixture, WindowID::settings);
            ASSERT_TRUE(settings) << what;
            AppFixture::settle();
            pressEscape(settings);
            reader.bridge.handBack(1);
            EXPECT_TRUE(settings.isNull()) << what << ": Escape left Settings open";
            reader.bridge.handBack();
            QPointer<QWidget> next = openAndActivate(fixture, WindowID::presetManager);
            ASSERT_TRUE(next) << what;
            AppFixture::settle();
            pressEscape(next);
            reader.bridge.handBack();
            EXPECT_TRUE(next.isNull()) << what << ": Escape left the next window open";
        }
        for (QWidget* window : { presets.data(), help.data() }) {
            if (window)
                window->close();
        }
        AppFixture::settle();
    }
}

// Under a screen reader a held Escape closes what it was pressed over and
// nothing after it, its copies handed back after it was let go (a busy
// screen reader). X's repeats that Qt did not mark are told where keys are
// reported first; elsewhere repeats come marked. A later Escape of its own
// closes the window.
TEST(WindowKeysAndRoles, UnderAScreenReaderAHeldEscapeClosesOnlyWhatItWasPressedOver)
{
    const std::pair<shelltest::Repeats, const char*> arrivals[] = {
        { shelltest::Repeats::marked, "marked repeats" },
        { shelltest::Repeats::unmarkedPairs, "unmarked release and press pairs" },
        { shelltest::Repeats::pressesOnly, "unmarked presses" },
    };

    AppFixture fixture;
    for (const ScreenReaderSetup& setup : screenReaderSetups) {
        for (const auto& [repeats, arrival] : arrivals) {
            if (repeats == shelltest::Repeats::unmarkedPairs && !setup.reportedAsX11Does)
                continue;
            const std::string what = std::string(setup.what) + ", " + arrival;
            QPointer<QWidget> window = openAndActivate(fixture, WindowID::presetManager);
            ASSERT_TRUE(window) << what;
            AppFixture::settle();
            editPreset(window);
            const Edits edited = presetEdits(window);
            openPickerList("format")(window);
            AppFixture::settle();
            QPointer<QWidget> list = QApplication::activePopupWidget();
            ASSERT_TRUE(list) << what;

            ListeningScreenReader reader(setup);
            shelltest::holdEscape(window, repeats);
            reader.bridge.handBack();
            ASSERT_FALSE(window.isNull()) << what << ": the window closed";
            EXPECT_TRUE(window->isVisible()) << what;
            EXPECT_FALSE(list && list->isVisible()) << what << ": the list stays open";
            EXPECT_TRUE(presetEdits(window) == edited) << what << ": the edits are lost";

            pressEscape(window);
            reader.bridge.handBack();
            EXPECT_TRUE(window.isNull()) << what << ": a later Escape left the window open";
            if (window) {
                window->close();
                AppFixture::settle();
            }
        }
    }
}

// The main window keeps Escape for its controls: over the open preset list
// it closes the list, and without a popup it closes nothing.
TEST(WindowKeysAndRoles, EscapeInTheMainWindowClosesOnlyItsPopup)
{
    AppFixture fixture;
    fixture.app->showMainWindow();
    AppFixture::settle();
    MainWindow* main = fixture.app->mainWindow();
    WindowManager::bringToFront(main);
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    auto* picker = main->findChild<QComboBox*>(QStringLiteral("presetPicker"));
    ASSERT_TRUE(picker);
    picker->setFocus(Qt::TabFocusReason);
    QTest::keyClick(main->windowHandle(), Qt::Key_Down, Qt::AltModifier);
    AppFixture::settle();
    QPointer<QWidget> popup = QApplication::activePopupWidget();
    ASSERT_TRUE(popup);

    pressEscape(main);
    EXPECT_FALSE(popup && popup->isVisible());
    EXPECT_TRUE(main->isVisible());
    pressEscape(main);
    EXPECT_TRUE(main->isVisible());
}

// Escape clears Help's search first and closes the window once it is empty
// (an open menu closes before either);
// a search that matches nothing is told to screen readers.
TEST(WindowKeysAndRoles, EscapeClearsHelpsSearchThenClosesIt)
{
    AppFixture fixture;
    QPointer<QWidget> window = openAndActivate(fixture, WindowID::help);
    auto* search = window->findChild<QLineEdit*>();
    auto* list = window->findChild<QListWidget*>();
    ASSERT_TRUE(search && list);
    search->setFocus();

    QTest::keyClicks(search, "xyz");
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(accessible(list)->text(QAccessible::Description), "no matching topics");
    EXPECT_EQ(accessible(search)->text(QAccessible::Description), "no matching topics");

    // Over an open menu Escape closes the menu and keeps the search.
    QTest::keyClick(window->windowHandle(), Qt::Key_F, Qt::AltModifier);
    AppFixture::settle();
    ASSERT_TRUE(QApplication::activePopupWidget());
    pressEscape(window);
    EXPECT_FALSE(QApplication::activePopupWidget());
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(search->text(), "xyz");
    search->setFocus();

    QTest::keyClick(search, Qt::Key_Escape);
    AppFixture::settle();
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_GT(list->count(), 0);
    EXPECT_TRUE(accessible(list)->text(QAccessible::Description).isEmpty());

    QTest::keyClick(search, Qt::Key_Escape);
    AppFixture::settle();
    EXPECT_TRUE(window.isNull());
}

// About has no control: its text takes the focus, is read as text, shows
// that it has the focus, and Escape closes the window.
TEST(WindowKeysAndRoles, AboutsTextTakesTheFocusAndEscapeClosesIt)
{
    AppFixture fixture;
    QPointer<QWidget> window = openAndActivate(fixture, WindowID::about);
    auto* text = window->findChild<AboutTextBlock*>();
    ASSERT_TRUE(text);
    ASSERT_TRUE(QTest::qWaitFor([&] { return text->hasFocus(); }, 2000));
    QAccessibleInterface* interface = accessible(text);
    EXPECT_EQ(interface->role(), QAccessible::StaticText);
    EXPECT_TRUE(interface->state().focused);
    // A reader speaks a text's name: every line is in it.
    auto* view = window->findChild<AboutView*>();
    const QStringList lines = interface->text(QAccessible::Name).split(QLatin1Char('\n'));
    EXPECT_EQ(lines,
        (QStringList { view->aboutAppName(), view->shortDescription(), view->companyName(),
            view->aboutVersionText(), view->copyrightText() }));

    // The focus ring: the block painted focused differs from unfocused.
    const QImage focused = text->grab().toImage();
    text->clearFocus();
    const QImage unfocused = text->grab().toImage();
    EXPECT_NE(focused, unfocused);
    text->setFocus();

    QTest::keyClick(text, Qt::Key_Escape);
    AppFixture::settle();
    EXPECT_TRUE(window.isNull());
}
