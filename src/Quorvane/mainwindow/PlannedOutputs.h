#pragma once

#include "ConversionEngine/settings/DeinterlacingSettings.h"
#include "Quorvane/core/ConversionSettings.h"
#include "platform/foundation/UserDefaults.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <utility>

namespace Quorvane
{

// Where the date in each output's name comes from.
class FilenameDates
{
public:
    // No date in any name.
    FilenameDates() = default;
    // The open metadata editor's values, handed to every file at Convert:
    // one date for all, or under "Keep Original Date" each file's own
    // (`originals`, by path; `now` where a file has none).
    static FilenameDates fromEditor(const QVariantMap& editorValues, bool keepOriginalDate,
        QHash<QString, std::optional<QDateTime>> originals, const QDateTime& now);
    // The entries earlier edits left in `defaults`, one per file name. Only
    // the keys are read here; an entry is read when its file is named.
    static FilenameDates fromStoredEntries(const platform::foundation::UserDefaults& defaults);

    std::optional<QDateTime> dateFor(const QString& inputPath) const;

private:
    bool fromEditor_ = false;
    std::optional<QDateTime> editorDate_;
    bool eachKeepsItsOwn_ = false;
    QHash<QString, std::optional<QDateTime>> originals_;
    QDateTime now_;
    std::optional<platform::foundation::UserDefaults> defaults_;
    QSet<QString> storedKeys_;
};

// Each output a batch would write, named as the batch names it, from a
// copy of the window's choices taken at Convert. Naming grows with the
// list, so it runs off the window's thread.
struct PlannedOutputs {
    QStringList files;
    ConversionSettings settings;
    FileOptions options;
    // The batch writes into each source's own folder, or into this one.
    bool useSourceDirectory = false;
    QString outputDirectory;
    std::optional<ConversionEngine::DeinterlacingSettings> deinterlacing;
    AudioLevelTarget levelTarget { AudioLevelTarget::none() };
    FilenameDates dates;

    // Each output path with its input, in list order.
    QList<std::pair<QString, QString>> outputsAndInputs() const;
    // True when an output would replace its own source: its path is the
    // input's, or the disk shows them as one file (links, differently
    // written folders, a folder that ignores case). May wait on the disk.
    bool anyReplacesItsInput() const;
};

} // namespace Quorvane
