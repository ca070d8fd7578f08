#include "Quorvane/shell/LaunchRecovery.h"

#include "Quorvane/core/OriginalFileReplacement.h"
#include "platform/foundation/RecoveryJournal.h"

#include <thread>

namespace Quorvane
{

void startLaunchRecovery(const QString& folder)
{
    using platform::foundation::RecoveryJournal;
    RecoveryJournal& journal = RecoveryJournal::shared();
    journal.setFolder(folder.isEmpty() ? RecoveryJournal::standardFolder() : folder);
    // Not joined: a read stuck on a dead network mount must not keep the
    // program from quitting. The journal is never destroyed.
    std::thread([&journal] { OriginalReplacement::recoverInterrupted(journal); }).detach();
}

} // namespace Quorvane
