/*
 * Builds the Options card into the caller's vertical stack: a heading, then one check box for each
 * row of kToggles in table order, then an OutputDirectoryGroup. Each box is bound both ways to a
 * boolean of the model through a pointer-to-member getter and setter. A click calls the setter,
 * and a fieldChanged signal that names the box's own field reads the getter back into the box. A
 * new toggle only needs a table row, provided the model offers the matching field, getter and
 * setter.
 */
#include "Quorvane/controls/TextStyles.h"
#include "Quorvane/mainwindow/ContentView.h"
#include "Quorvane/mainwindow/MainWindowCards.h"
#include "Quorvane/mainwindow/OutputDirectoryGroup.h"

#include <QBoxLayout>
#include <QCheckBox>

// The Options card: how outputs are named and where they go.

namespace Quorvane
{

namespace
{

using Getter = bool (ContentView::*)() const;
using Setter = void (ContentView::*)(bool);

// One table row. `label` and `help` are decoded as UTF-8 and `objectName` as Latin-1, and `field`
// is compared with each fieldChanged signal so that a box re-reads only its own value.
struct Toggle {
    const char* label;
    const char* help;
    const char* objectName;
    ContentView::Field field;
    Getter get;
    Setter set;
};

// The row order here is the order of the boxes on the card.
const Toggle kToggles[] = {
    { "Include settings in filename",
        "Add conversion settings to the output filename for easy identification",
        "includeSettingsInFilename", ContentView::Field::includeSettingsInFilename,
        &ContentView::includeSettingsInFilename, &ContentView::setIncludeSettingsInFilename },
    { "Overwrite existing files",
        "Replace existing files with the same name in the output directory", "overwriteExisting",
        ContentView::Field::overwriteExisting, &ContentView::overwriteExisting,
        &ContentView::setOverwriteExisting },
    { "Create subfolder", "Create a subfolder for converted files to keep them organized",
        "createSubfolders", ContentView::Field::createSubfolders, &ContentView::createSubfolders,
        &ContentView::setCreateSubfolders },
    { "Use source file directory", "Save converted files in the same directory as the source files",
        "useSourceDirectory", ContentView::Field::useSourceDirectory,
        &ContentView::useSourceDirectory, &ContentView::setUseSourceDirectory },
};

QCheckBox* makeToggle(ContentView& model, const Toggle& toggle)
{
    auto* box = new QCheckBox(QString::fromUtf8(toggle.label));
    box->setObjectName(QString::fromLatin1(toggle.objectName));
    box->setAccessibleName(box->text());
    box->setToolTip(QString::fromUtf8(toggle.help));
    // Only this box's palette is changed: its Highlight role becomes the accent colour.
    QPalette tinted = box->palette();
    tinted.setColor(QPalette::Highlight, TextStyles::accentColor());
    box->setPalette(tinted);
    // The initial state is set before toggled is connected, so it writes nothing back to the
    // model.
    box->setChecked((model.*toggle.get)());
    QObject::connect(box, &QCheckBox::toggled, &model,
        [&model, set = toggle.set](bool on) { (model.*set)(on); });
    // setChecked emits toggled only when the state actually changes, so a re-read that matches the
    // box does not call the setter again.
    QObject::connect(
        &model, &ContentView::fieldChanged, box, [&model, box, toggle](ContentView::Field field) {
            if (field == toggle.field)
                box->setChecked((model.*toggle.get)());
        });
    return box;
}

} // namespace

void buildOptionsCard(ContentView& model, QBoxLayout* stack)
{
    stack->addWidget(makeCardHeading("Options"));

    auto* toggles = new QVBoxLayout;
    toggles->setSpacing(10);
    for (const Toggle& toggle : kToggles)
        toggles->addWidget(makeToggle(model, toggle));
    stack->addLayout(toggles);

    auto* directory = new OutputDirectoryGroup(model);
    directory->setObjectName(QStringLiteral("outputDirectoryGroup"));
    stack->addWidget(directory);
}

} // namespace Quorvane
