#include "Quorvane/shell/AboutView.h"
#include "Quorvane/shell/ApplicationIdentity.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Quorvane;
using platform::foundation::TestClock;

namespace
{

// The lambda captures its own copy of the map, so the source stays valid after the caller's map is
// gone.
AboutView::InfoSource infoOf(QVariantMap map)
{
    return [map] { return map; };
}

// Collects the texts of all QLabel children in findChildren order. Labels with empty text are
// skipped, so a label holding only a pixmap, such as the icon, drops out.
QStringList labelTexts(const QWidget& view)
{
    QStringList texts;
    for (QLabel* label : view.findChildren<QLabel*>()) {
        if (!label->text().isEmpty())
            texts << label->text();
    }
    return texts;
}

TEST(AboutViewTest, VersionText)
{
    TestClock clock;
    // The build is shown in parentheses only when it is non-empty text that differs exactly from
    // the short version. A value that is not a string counts as absent, so shortVersion 2 gives "v
    // (7)" and a build of 1.0 as a number is dropped.
    const struct {
        QVariantMap info;
        QString expected;
    } cases[] = {
        { { { "shortVersion", "1.0" }, { "build", "1.0" } }, "v1.0" },
        { { { "shortVersion", "1.2.0" }, { "build", "42" } }, "v1.2.0 (42)" },
        { { { "shortVersion", "1.2.0" }, { "build", "" } }, "v1.2.0" },
        { { { "shortVersion", "1.2.0" } }, "v1.2.0" }, { { { "build", "42" } }, "v (42)" },
        { {}, "v" }, { { { "shortVersion", 2 }, { "build", "7" } }, "v (7)" }, // not text: absent
        { { { "shortVersion", "1.0" }, { "build", 1.0 } }, "v1.0" },
        { { { "shortVersion", "1.0" }, { "build", "1.0 " } }, "v1.0 (1.0 )" }, // exact comparison
    };
    for (const auto& c : cases) {
        const AboutView view("Maker", "Description", infoOf(c.info), clock);
        EXPECT_EQ(view.aboutVersionText(), c.expected) << c.expected.toStdString();
    }
}

TEST(AboutViewTest, AppName)
{
    TestClock clock;
    // The display name wins when it is text, then the plain name. When neither is a string, the
    // fallback "Quorvane" is used.
    const struct {
        QVariantMap info;
        QString expected;
    } cases[] = {
        { { { "displayName", "Quorvane Studio" }, { "name", "quorvane" } }, "Quorvane Studio" },
        { { { "name", "quorvane" } }, "quorvane" },
        { { { "displayName", 5 }, { "name", "quorvane" } }, "quorvane" },
        { { { "displayName", QVariant() }, { "name", QStringList { "x" } } }, "Quorvane" },
        { {}, "Quorvane" },
    };
    for (const auto& c : cases) {
        const AboutView view("Maker", "Description", infoOf(c.info), clock);
        EXPECT_EQ(view.aboutAppName(), c.expected) << c.expected.toStdString();
    }
}

TEST(AboutViewTest, ShowsItsTextsAndTheYearOfTheClock)
{
    // The clock is set to noon local time on 30 December and converted to UTC. Advancing it three
    // days therefore crosses into the next year wherever the test runs.
    TestClock clock(QDateTime(QDate(2026, 12, 30), QTime(12, 0), Qt::LocalTime).toUTC());
    AboutView view("Quorvane Project", "Fast, professional audio and video conversion for Linux.",
        infoOf({ { "name", "Quorvane" }, { "shortVersion", "0.1.0" }, { "build", "7" } }), clock);
    view.show();
    EXPECT_EQ(labelTexts(view),
        (QStringList { "Quorvane", "Fast, professional audio and video conversion for Linux.",
            "Quorvane Project", "v0.1.0 (7)", "Copyright © 2026 Quorvane Project" }));
    EXPECT_EQ(view.width(), 360);

    // Drawn again in a new year, it shows the new year.
    clock.advance(3 * 24 * 3600);
    // Hiding and showing again is what makes the view read the clock anew; the year label is
    // expected to change only after this.
    view.hide();
    view.show();
    EXPECT_EQ(labelTexts(view).last(), "Copyright © 2027 Quorvane Project");
}

TEST(AboutViewTest, ApplicationInfoComesFromTheApplicationObject)
{
    // Saved so it can be restored at the end. The build comes from the "applicationBuild" property
    // on qApp rather than from a QCoreApplication setter.
    const QString oldVersion = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion("3.1");
    qApp->setProperty("applicationBuild", "99");
    const QVariantMap info = AboutView::applicationInfo();
    EXPECT_EQ(info.value("name"), QCoreApplication::applicationName());
    EXPECT_EQ(info.value("shortVersion"), "3.1");
    EXPECT_EQ(info.value("build"), "99");
    // Made without an info source or clock, the view reads applicationInfo, as its "v3.1 (99)"
    // text shows.
    AboutView view("Maker", "Description");
    EXPECT_EQ(view.aboutVersionText(), "v3.1 (99)");
    // Clearing the property and restoring the version keeps later tests from seeing these values.
    qApp->setProperty("applicationBuild", QVariant());
    QCoreApplication::setApplicationVersion(oldVersion);
}

// The running program names the version it was built as and shows its icon,
// built in, whether or not an icon theme has it installed.
TEST(AboutViewTest, ShowsTheBuiltVersionAndTheBuiltInIcon)
{
    // Saved because applyApplicationIdentity overwrites the name, version and window icon.
    const QString oldName = QCoreApplication::applicationName();
    const QString oldVersion = QCoreApplication::applicationVersion();
    const QIcon oldIcon = QApplication::windowIcon();
    applyApplicationIdentity();

    // The built version must be three dot-separated numbers, and the view must show it after a
    // "v".
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$"))
                    .match(applicationVersion())
                    .hasMatch())
        << applicationVersion().toStdString();
    // The icon must be present in the Qt resource system, so it does not depend on an installed
    // icon theme.
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/icons/quorvane.svg")));
    AboutView view("Maker", "Description");
    view.show();
    EXPECT_TRUE(labelTexts(view).contains(QStringLiteral("v") + applicationVersion()));

    // Takes the image from the last label that holds a pixmap.
    QImage icon;
    for (QLabel* label : view.findChildren<QLabel*>()) {
        if (!label->pixmap().isNull())
            icon = label->pixmap().toImage();
    }
    ASSERT_FALSE(icon.isNull());
    // A non-zero alpha at the centre pixel shows that something was drawn, not just a blank
    // transparent image.
    EXPECT_GT(qAlpha(icon.pixel(icon.width() / 2, icon.height() / 2)), 0);

    QApplication::setWindowIcon(oldIcon);
    QCoreApplication::setApplicationVersion(oldVersion);
    QCoreApplication::setApplicationName(oldName);
}

} // namespace
