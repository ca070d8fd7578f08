#pragma once

#include <QComboBox>
#include <QList>
#include <QString>

#include <optional>

namespace Quorvane
{

// A pop-up menu picker whose rows stand for values, identified by a key the
// card gives them. It holds no choice of its own: the card tells it which key
// is chosen (none: no row shown chosen), and it reports only the user's picks,
// never a rebuild of its rows or a change of the shown choice. Its accessible
// name is what it is for ("Codec"); assistive tools read it together with
// the choice (ControlAccessibility).
class MenuPicker : public QComboBox
{
    Q_OBJECT

public:
    struct Row {
        Row(QString text, int key, QString toolTip = {})
            : text(std::move(text))
            , key(key)
            , toolTip(std::move(toolTip))
        {
        }
        static Row separator()
        {
            Row row({}, 0);
            row.divider = true;
            return row;
        }

        QString text;
        int key = 0;
        bool divider = false;
        QString toolTip;
        bool operator==(const Row&) const = default;
    };

    explicit MenuPicker(const QString& accessibleName, QWidget* parent = nullptr);

    // Replaces the rows when they differ; the shown choice is set again by
    // the next setChosenKey.
    void setRows(const QList<Row>& rows);
    const QList<Row>& rows() const { return rows_; }
    void setChosenKey(std::optional<int> key);
    // The row texts as shown (dividers left out), for tests and screenshots.
    QStringList rowTexts() const;

signals:
    void picked(int key);

private:
    QList<Row> rows_;
};

} // namespace Quorvane
