#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

class QListView;

namespace Quorvane
{

// What the accessible rows need of the file list beyond what any list view
// offers: where a row's remove button lies (in viewport coordinates), whether
// the row wears the keyboard's focus ring, and the button's action. The list
// implements it: it knows these interfaces, and they know it only as a list
// view that offers this.
class AccessibleFileRows
{
public:
    virtual QRect removeButtonRect(int row) const = 0;
    virtual bool showsKeyboardFocus(int row) const = 0;
    virtual void removeRow(int row) = 0;

protected:
    ~AccessibleFileRows() = default;
};

// Lets screen readers see the file list as a person does: a list named
// "Files" whose rows are named by their file, each row holding a button
// "Remove <file name>" that can be pressed. Qt's own item-view interfaces
// expose no controls inside a row, so the list brings its own.
void installFileListAccessibility();

// Tells assistive tools that the list's rows changed, as the model reports
// it: each row that came is announced on its own, with its position (a
// "children-changed: add" on Linux), up to `announcedRowsLimit` rows of one
// change; the first row about to go is announced (Qt's Linux bridge drops
// that one); and after a change the rows from `first` on are dropped, which
// tells a tool that kept them that they are gone (a "children-changed:
// remove" for each). Qt's view sends a table change for each change too, but
// the Linux bridge passes those on to no one. Costs nothing while no
// assistive tool is listening.
enum class FileRowsChange { inserted, removing, removed, rearranged };
void announceFileRows(QListView* view, FileRowsChange change, int first, int last = -1);

// Beyond this many rows added at once, a tool learns of the rest from the
// list's row count: ten thousand signals would hold the bus for seconds.
inline constexpr int announcedRowsLimit = 200;

// Tells assistive tools that the current row has the focus, once the list
// has taken it: Qt names the list alone then ("Files, list with 4 items"),
// not the row that wears the ring; it names a row only when the current row
// changes. Nothing while the list has no focus or no current row.
void announceFocusedFileRow(QListView* view);

class FileListAccessible : public QAccessibleWidget
{
public:
    explicit FileListAccessible(QListView* view);
    ~FileListAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    // Drops the rows from `first` on: after a change they would stand for
    // other files (or none), and a tool that kept them would read stale
    // names. They are made anew when asked for.
    void forgetRowsFrom(int first);

private:
    QListView* view() const;

    // One interface per row position, made when first asked for: rows
    // belong to positions in the list, as the view draws them.
    mutable QHash<int, QAccessible::Id> rows_;
};

// A row: its name is the file name, its description the folder and size.
class FileRowAccessible : public QAccessibleInterface
{
public:
    FileRowAccessible(QListView* view, int row);
    ~FileRowAccessible() override;

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QString text(QAccessible::Text type) const override;
    void setText(QAccessible::Text, const QString&) override { }
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override;

    QListView* view() const { return view_; }
    int row() const { return row_; }

private:
    QPointer<QListView> view_;
    int row_;
    mutable QAccessible::Id removeButton_ = 0;
};

// The row's remove button, pressable whether or not it is drawn.
class FileRowRemoveAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    FileRowRemoveAccessible(QListView* view, int row);

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text type) const override;
    void setText(QAccessible::Text, const QString&) override { }
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<QListView> view_;
    int row_;
};

} // namespace Quorvane
